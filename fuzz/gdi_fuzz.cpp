// The raster model under arbitrary transfers: any coordinates and extents,
// including those near the limits of 32 bits, stay within the surfaces;
// drawTransparentBitmap leaves the caller's bitmap as it was and deletes
// every object it created.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "plinth/platform/platform.h"
#include "plinth/win32/window.h"
#include "fuzz/fuzz_support.h"

using namespace plinth::platform;

namespace {

struct Input : plinth::fuzz::InputReader {
    int32_t coordinate() {
        // The first byte picks a band: case 0 gives -4 to 11, case 1 gives INT32_MAX - 7 to
        // INT32_MAX, case 2 gives INT32_MIN to INT32_MIN + 7, and otherwise four bytes are read
        // most significant first, so 0x80, 0, 0, 1 gives INT32_MIN + 1.
        switch (byte() % 4) {
            case 0: return static_cast<int32_t>(byte() % 16) - 4;
            case 1: return INT32_MAX - byte() % 8;
            case 2: return INT32_MIN + byte() % 8;
            default: {
                uint32_t value = 0;
                for (int i = 0; i < 4; ++i) value = value << 8 | byte();
                return static_cast<int32_t>(value);
            }
        }
    }
};

Colour colourFrom(Input* in) {
    uint8_t pick = in->byte();
    // A pick below 128 uses one byte; a higher pick reads three more bytes.
    return pick < 128 ? rgb(pick, 0, 255) : rgb(in->byte(), in->byte(), in->byte());
}

Bitmap bitmapFrom(Input* in) {
    // Bitmaps are 1 to 8 pixels on each side, with 1 or 32 bits per pixel, and every pixel is
    // filled in row order.
    int32_t width = 1 + in->byte() % 8;
    int32_t height = 1 + in->byte() % 8;
    Bitmap bitmap = createBitmap(width, height, 1, in->byte() % 2 == 0 ? 1 : 32, nullptr);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) setBitmapPixel(bitmap, x, y, colourFrom(in));
    return bitmap;
}

bool samePixels(Bitmap a, Bitmap b) {
    BitmapInfo info = {};
    // Only a's size is read, so b must be at least as large; the copies made by copyOf have the
    // same size.
    getObject(a, &info);
    for (int32_t y = 0; y < info.height; ++y)
        for (int32_t x = 0; x < info.width; ++x)
            if (getBitmapPixel(a, x, y) != getBitmapPixel(b, x, y)) return false;
    return true;
}

// The pixel-by-pixel snapshot lets the test see whether drawTransparentBitmap touched the caller's
// bitmap.
Bitmap copyOf(Bitmap bitmap) {
    BitmapInfo info = {};
    getObject(bitmap, &info);
    Bitmap copy = createBitmap(info.width, info.height, 1, info.bitsPerPixel, nullptr);
    for (int32_t y = 0; y < info.height; ++y)
        for (int32_t x = 0; x < info.width; ++x) setBitmapPixel(copy, x, y, getBitmapPixel(bitmap, x, y));
    return copy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in = {{data, size}};
    // The starting count of live objects; every object made below must be gone by the final check.
    int32_t objects = liveGdiObjects();
    const uint32_t rops[] = {SRCCOPY, SRCAND, SRCPAINT, NOTSRCCOPY, 0x00660046};
    DeviceContext dcs[3];
    Bitmap bitmaps[3];
    Bitmap stocks[3];
    for (int i = 0; i < 3; ++i) {
        dcs[i] = createCompatibleDC(nullptr);
        bitmaps[i] = bitmapFrom(&in);
        // The stock bitmap is kept so it can be selected back before bitmaps[i] is deleted.
        stocks[i] = selectObject(dcs[i], bitmaps[i]);
    }
    // At most 16 steps run, and they stop early once the input is used up.
    for (int step = 0; step < 16 && in.size > 0; ++step) {
        DeviceContext dc = dcs[in.byte() % 3];
        switch (in.byte() % 4) {
            case 0: {
                // The source may be the same context as the destination, and extents may be
                // negative or huge.
                DeviceContext source = dcs[in.byte() % 3];
                int32_t x = in.coordinate(), y = in.coordinate();
                int32_t width = in.coordinate(), height = in.coordinate();
                int32_t sourceX = in.coordinate(), sourceY = in.coordinate();
                bitBlt(dc, x, y, width, height, source, sourceX, sourceY, rops[in.byte() % 5]);
                break;
            }
            case 1: setBkColor(dc, colourFrom(&in)); break;
            case 2: setTextColor(dc, colourFrom(&in)); break;
            default: {
                Bitmap picture = bitmapFrom(&in);
                Bitmap before = copyOf(picture);
                int32_t x = in.coordinate(), y = in.coordinate();
                plinth::drawTransparentBitmap(dc, picture, x, y, colourFrom(&in));
                if (!samePixels(picture, before)) std::abort();
                if (deleteObject(picture) != 1) std::abort();  // selected nowhere any more
                deleteObject(before);
                break;
            }
        }
    }
    for (int i = 0; i < 3; ++i) {
        // Putting the stock bitmap back frees bitmaps[i] from the context, so the deletion that
        // follows is not refused.
        selectObject(dcs[i], stocks[i]);
        deleteObject(bitmaps[i]);
        deleteDC(dcs[i]);
    }
    if (liveGdiObjects() != objects) std::abort();
    return 0;
}
