#include "plinth/win32/window.h"

namespace plinth {

namespace {

// The first read size: the buffer's capacity rounded down to an even number
// of bytes, leaving room for the terminator; at least 32.
int32_t firstReadSize(const StringBuffer* buffer) {
    int32_t size = buffer->capacity > 0 ? 2 * ((buffer->capacity - 1) / 2) : 0;
    return size <= 32 ? 32 : size;
}

}  // namespace

const char* windowText(platform::WindowHandle window, StringBuffer* buffer) {
    if (buffer == nullptr || !platform::isWindow(window)) return nullptr;
    int32_t size = firstReadSize(buffer);
    for (;;) {
        clear(buffer);
        if (!reserve(buffer, size)) return nullptr;
        platform::setLastError(platform::ERROR_SUCCESS);
        int32_t count = platform::getWindowText(window, buffer->data, size);
        if (count == 0 && platform::getLastError() != platform::ERROR_SUCCESS) {
            clear(buffer);
            return nullptr;
        }
        buffer->length = static_cast<uint32_t>(count);
        // A text that fills the buffer up to its terminator may have been cut.
        if (count < size - 1) return text(buffer);
        if (size > INT32_MAX / 2) {
            clear(buffer);
            return nullptr;
        }
        size *= 2;
    }
}

namespace {

// A memory context and the monochrome or colour bitmap made for it, with the
// object it replaced so that it can be put back before the bitmap is deleted.
struct Scratch {
    platform::DeviceContext dc;
    platform::Bitmap bitmap;
    platform::Bitmap replaced;
};

void selectNew(Scratch* scratch, platform::Bitmap bitmap) {
    scratch->bitmap = bitmap;
    scratch->replaced = platform::selectObject(scratch->dc, bitmap);
}

void restoreAndDelete(Scratch* scratch) {
    platform::selectObject(scratch->dc, scratch->replaced);
    platform::deleteObject(scratch->bitmap);
}

}  // namespace

// The composition uses two masks made from the bitmap: `object` is white where
// the bitmap is transparent, `back` is its inverse. The destination's
// background is masked into `mem`, the bitmap's opaque pixels are painted over
// it, and the result reaches the destination in one transfer, so that it
// never shows a half-drawn state. `save` keeps the caller's pixels, because
// the bitmap itself is blackened on the way.
int32_t drawTransparentBitmap(platform::DeviceContext dc, platform::Bitmap bitmap, int32_t x,
                              int32_t y, platform::Colour transparent) {
    using namespace platform;
    Scratch back = {.dc = createCompatibleDC(dc), .bitmap = nullptr, .replaced = nullptr};
    Scratch object = {.dc = createCompatibleDC(dc), .bitmap = nullptr, .replaced = nullptr};
    Scratch mem = {.dc = createCompatibleDC(dc), .bitmap = nullptr, .replaced = nullptr};
    Scratch save = {.dc = createCompatibleDC(dc), .bitmap = nullptr, .replaced = nullptr};
    DeviceContext temp = createCompatibleDC(dc);

    selectObject(temp, bitmap);
    BitmapInfo info = {};
    getObject(bitmap, &info);
    Point size = {.x = info.width, .y = info.height};
    dpToLp(temp, &size, 1);

    selectNew(&back, createBitmap(size.x, size.y, 1, 1, nullptr));
    selectNew(&object, createBitmap(size.x, size.y, 1, 1, nullptr));
    selectNew(&mem, createCompatibleBitmap(dc, size.x, size.y));
    // `save` takes the bitmap's own format, not the destination's: a colour
    // bitmap kept in a monochrome copy could not be given back its pixels.
    selectNew(&save, createCompatibleBitmap(temp, size.x, size.y));
    setMapMode(temp, getMapMode(dc));

    bitBlt(save.dc, 0, 0, size.x, size.y, temp, 0, 0, SRCCOPY);
    Colour previous = setBkColor(temp, transparent);
    bitBlt(object.dc, 0, 0, size.x, size.y, temp, 0, 0, SRCCOPY);
    setBkColor(temp, previous);
    bitBlt(back.dc, 0, 0, size.x, size.y, object.dc, 0, 0, NOTSRCCOPY);
    bitBlt(mem.dc, 0, 0, size.x, size.y, dc, x, y, SRCCOPY);
    bitBlt(mem.dc, 0, 0, size.x, size.y, object.dc, 0, 0, SRCAND);
    bitBlt(temp, 0, 0, size.x, size.y, back.dc, 0, 0, SRCAND);
    bitBlt(mem.dc, 0, 0, size.x, size.y, temp, 0, 0, SRCPAINT);
    bitBlt(dc, x, y, size.x, size.y, mem.dc, 0, 0, SRCCOPY);
    bitBlt(temp, 0, 0, size.x, size.y, save.dc, 0, 0, SRCCOPY);

    restoreAndDelete(&back);
    restoreAndDelete(&object);
    restoreAndDelete(&mem);
    restoreAndDelete(&save);
    deleteDC(mem.dc);
    deleteDC(back.dc);
    deleteDC(object.dc);
    deleteDC(save.dc);
    // The caller's bitmap is still selected into temp: deleting the context
    // releases the bitmap without destroying it.
    return deleteDC(temp);
}

}  // namespace plinth
