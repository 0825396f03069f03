// The raster model: device contexts and bitmaps are records in the layer's own
// tables. Every pixel is kept as one 32-bit word, a colour value (0x00BBGGRR)
// on colour bitmaps and 0 or 1 on monochrome ones, so that the transfers are
// plain loops and the conversions between the two are one function.
#include "plinth/platform/platform.h"
#include "plinth/platform/posix/record_table.h"

#include <cstdlib>
#include <cstring>

namespace plinth::platform {

namespace {

// WHITE is the only colour that setBitmapPixel stores as 1 on a monochrome bitmap; every other
// colour is stored as 0.
constexpr Colour WHITE = 0x00FFFFFF;
constexpr Colour BLACK = 0;
// Clears the top byte of a Colour, so that values with bits above 0x00FFFFFF compare and store as
// plain colours.
constexpr uint32_t COLOUR_BITS = 0x00FFFFFF;
// Large enough for any dialog picture, small enough that sizes cannot wrap.
constexpr int64_t MAX_PIXELS = int64_t{1} << 26;

// One bitmap record; its table handle is also the Bitmap value handed out through asBitmap.
struct Surface {
    uintptr_t handle;
    int32_t width;
    int32_t height;
    uint16_t bitsPerPixel;     // 1 or 32
    bool stock;                // shared by every new context, never destroyed
    uintptr_t selectedIn;      // the context that has it selected, 0 for none
    uint32_t* pixels;          // width * height words, row by row, top down
};

// One device context record; surface holds the handle of the selected surface, not a pointer,
// because records move when a table changes.
struct Context {
    uintptr_t handle;
    uintptr_t surface;
    // In a transfer from colour to monochrome, the source context's background becomes 1; from
    // monochrome to colour, a 1 becomes the destination context's background.
    Colour background;
    Colour foreground;
    // setMapMode refuses every mode but MM_TEXT, so no other value is stored here.
    int32_t mapMode;
};

// Both tables share one mutex: a transfer reads both at once.
pthread_mutex_t gdiMutex = PTHREAD_MUTEX_INITIALIZER;
posix::RecordTable<Surface> surfaces;
posix::RecordTable<Context> contexts;
// Handle of the shared 1×1 monochrome surface; 0 until stock() first creates it.
uintptr_t stockSurface;

// A null, stale or made-up handle gives null, because find rejects 0 and handles are never reused.
Surface* findSurface(Bitmap bitmap) { return surfaces.find(reinterpret_cast<uintptr_t>(bitmap)); }
Context* findContext(DeviceContext dc) { return contexts.find(reinterpret_cast<uintptr_t>(dc)); }
Bitmap asBitmap(uintptr_t handle) { return reinterpret_cast<Bitmap>(handle); }

// NOTSRCCOPY inverts within this mask, so on a monochrome target ~1 gives 0 and ~0 gives 1, not
// 0xFFFFFFFE.
uint32_t pixelMask(const Surface* surface) { return surface->bitsPerPixel == 1 ? 1 : COLOUR_BITS; }

// Rows are padded to whole 16-bit words: width 10 at 1 bit gives (10+15)/16*2 = 2 bytes, and width
// 3 at 32 bits gives (96+15)/16*2 = 12.
int32_t rowBytes(int32_t width, uint16_t bitsPerPixel) {
    return static_cast<int32_t>((int64_t{width} * bitsPerPixel + 15) / 16 * 2);
}

// A black surface; null for an unsupported format or size or without memory.
Surface* addSurface(int32_t width, int32_t height, uint32_t bitsPerPixel) {
    // The product is taken in 64 bits after both sides are known to be positive, so it cannot wrap
    // or go negative.
    if (width <= 0 || height <= 0 || int64_t{width} * height > MAX_PIXELS) return nullptr;
    if (bitsPerPixel != 1 && bitsPerPixel != 32) return nullptr;
    size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // calloc zeroes the words, so a new colour surface is black and a new monochrome one is all 0.
    auto* pixels = static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t)));
    if (pixels == nullptr) return nullptr;
    // The record is zeroed by add, so stock is false and selectedIn is 0; if add fails, the pixels
    // are freed.
    Surface* surface = surfaces.add();
    if (surface == nullptr) {
        std::free(pixels);
        return nullptr;
    }
    surface->width = width;
    surface->height = height;
    surface->bitsPerPixel = static_cast<uint16_t>(bitsPerPixel);
    surface->pixels = pixels;
    return surface;
}

// Fills a surface from rows laid out as createBitmap documents.
void loadPixels(Surface* surface, const unsigned char* bits) {
    // Source rows are rowBytes apart; a monochrome row is read most significant bit first, and a
    // colour pixel as 4 bytes blue, green, red, with the fourth byte ignored.
    int32_t stride = rowBytes(surface->width, surface->bitsPerPixel);
    for (int32_t y = 0; y < surface->height; ++y) {
        const unsigned char* row = bits + static_cast<size_t>(y) * static_cast<size_t>(stride);
        uint32_t* out = surface->pixels + static_cast<size_t>(y) * static_cast<size_t>(surface->width);
        for (int32_t x = 0; x < surface->width; ++x) {
            if (surface->bitsPerPixel == 1) {
                // For example, x = 10 reads byte 1 and shifts it right by 7 - 2 = 5.
                out[x] = (row[x / 8] >> (7 - x % 8)) & 1u;
            } else {
                const unsigned char* pixel = row + 4 * x;
                out[x] = rgb(pixel[2], pixel[1], pixel[0]);
            }
        }
    }
}

// Created on first use, then the same handle is returned each time; 0 when creation fails, which
// makes createCompatibleDC fail.
uintptr_t stock() {
    if (stockSurface == 0) {
        Surface* surface = addSurface(1, 1, 1);
        if (surface == nullptr) return 0;
        // stock makes deleteObject report success without freeing it and lets any number of
        // contexts select it at once.
        surface->stock = true;
        stockSurface = surface->handle;
    }
    return stockSurface;
}

// Gives null outside the surface; bitBlt dereferences the result directly and relies on clipSpan
// to keep both coordinates inside.
uint32_t* pixelAt(Surface* surface, int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= surface->width || y >= surface->height) return nullptr;
    return surface->pixels + static_cast<size_t>(y) * static_cast<size_t>(surface->width) +
           static_cast<size_t>(x);
}

// A source pixel in the destination's format.
uint32_t convertPixel(uint32_t pixel, const Surface* from, const Context* source,
                      const Surface* to, const Context* destination) {
    // With the defaults (white background, black text), a white colour pixel becomes 1, and that 1
    // becomes white again on the way back.
    if (from->bitsPerPixel == to->bitsPerPixel) return pixel;
    if (to->bitsPerPixel == 1) return pixel == (source->background & COLOUR_BITS) ? 1 : 0;
    return (pixel != 0 ? destination->background : destination->foreground) & COLOUR_BITS;
}

// SRCAND and SRCPAINT work bitwise on the stored words, which for 0 and 1 is logical and/or; the
// default branch is reached only by SRCCOPY, because bitBlt rejects other codes first.
uint32_t combine(uint32_t target, uint32_t pixel, uint32_t rop, uint32_t mask) {
    switch (rop) {
        case SRCAND: return target & pixel;
        case SRCPAINT: return target | pixel;
        case NOTSRCCOPY: return ~pixel & mask;
        default: return pixel;  // SRCCOPY
    }
}

bool knownRop(uint32_t rop) {
    return rop == SRCCOPY || rop == SRCAND || rop == SRCPAINT || rop == NOTSRCCOPY;
}

// One axis of a transfer: the destination span [first, end) that lies inside
// the requested extent and both surfaces.
struct Span {
    int64_t first;
    int64_t end;
};

// Example: at 5, extent 10, sourceAt 2, destination 12, source 6 gives shift 3, first 5, end
// min(15, 12, 9) = 9, so destination 5..8 reads source 2..5. A negative extent gives end below
// first, an empty span.
Span clipSpan(int32_t at, int32_t extent, int32_t sourceAt, int32_t destinationSize,
              int32_t sourceSize) {
    int64_t shift = int64_t{at} - sourceAt;  // destination coordinate of source 0
    int64_t first = at;
    int64_t end = int64_t{at} + extent;
    if (first < 0) first = 0;
    if (first < shift) first = shift;
    if (end > destinationSize) end = destinationSize;
    if (end > shift + sourceSize) end = shift + sourceSize;
    return {first, end};
}

}  // namespace

// A given dc must be a live context, but nothing is taken from it; the new context starts on the
// stock surface with white background, black text and MM_TEXT.
DeviceContext createCompatibleDC(DeviceContext dc) {
    posix::TableLock lock(&gdiMutex);
    if (dc != nullptr && findContext(dc) == nullptr) return nullptr;
    uintptr_t surface = stock();
    if (surface == 0) return nullptr;
    Context* context = contexts.add();
    if (context == nullptr) return nullptr;
    context->surface = surface;
    context->background = WHITE;
    context->foreground = BLACK;
    context->mapMode = MM_TEXT;
    return reinterpret_cast<DeviceContext>(context->handle);
}

// Clears the selected surface's claim so it can be deleted or selected elsewhere; the surface
// itself stays.
int32_t deleteDC(DeviceContext dc) {
    posix::TableLock lock(&gdiMutex);
    Context* context = findContext(dc);
    if (context == nullptr) return 0;
    Surface* surface = surfaces.find(context->surface);
    if (surface != nullptr && !surface->stock) surface->selectedIn = 0;
    contexts.remove(context);
    return 1;
}

// Fails with ERROR_INVALID_PARAMETER when planes is not 1 or the format or size is refused; with
// bits, height rows of rowBytes each are read.
Bitmap createBitmap(int32_t width, int32_t height, uint32_t planes, uint32_t bitsPerPixel,
                    const void* bits) {
    posix::TableLock lock(&gdiMutex);
    Surface* surface = planes == 1 ? addSurface(width, height, bitsPerPixel) : nullptr;
    if (surface == nullptr) {
        setLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (bits != nullptr) loadPixels(surface, static_cast<const unsigned char*>(bits));
    return asBitmap(surface->handle);
}

// The new surface takes the depth of the context's selected surface, so a fresh context, still on
// the stock surface, makes monochrome bitmaps.
Bitmap createCompatibleBitmap(DeviceContext dc, int32_t width, int32_t height) {
    posix::TableLock lock(&gdiMutex);
    Context* context = findContext(dc);
    if (context == nullptr) return nullptr;
    Surface* selected = surfaces.find(context->surface);
    if (selected == nullptr) return nullptr;
    Surface* surface = addSurface(width, height, selected->bitsPerPixel);
    return surface == nullptr ? nullptr : asBitmap(surface->handle);
}

// Refused while the surface is selected into a context; the stock surface reports success and
// stays.
int32_t deleteObject(Bitmap bitmap) {
    posix::TableLock lock(&gdiMutex);
    Surface* surface = findSurface(bitmap);
    if (surface == nullptr || surface->selectedIn != 0) return 0;
    if (surface->stock) return 1;
    std::free(surface->pixels);
    surfaces.remove(surface);
    return 1;
}

// widthBytes is the padded row size from rowBytes, and bits is always null; returns the number of
// bytes written.
int32_t getObject(Bitmap bitmap, BitmapInfo* info) {
    posix::TableLock lock(&gdiMutex);
    Surface* surface = findSurface(bitmap);
    if (surface == nullptr || info == nullptr) return 0;
    *info = {.type = 0,
             .width = surface->width,
             .height = surface->height,
             .widthBytes = rowBytes(surface->width, surface->bitsPerPixel),
             .planes = 1,
             .bitsPerPixel = surface->bitsPerPixel,
             .bits = nullptr};
    return static_cast<int32_t>(sizeof *info);
}

// A non-stock surface may be selected in one context at a time. The old claim is cleared before
// the new one is set, so selecting the same bitmap again leaves it claimed by this context.
Bitmap selectObject(DeviceContext dc, Bitmap bitmap) {
    posix::TableLock lock(&gdiMutex);
    Context* context = findContext(dc);
    Surface* surface = findSurface(bitmap);
    if (context == nullptr || surface == nullptr) return nullptr;
    if (!surface->stock && surface->selectedIn != 0 && surface->selectedIn != context->handle)
        return nullptr;
    uintptr_t previous = context->surface;
    Surface* replaced = surfaces.find(previous);
    if (replaced != nullptr && !replaced->stock) replaced->selectedIn = 0;
    if (!surface->stock) surface->selectedIn = context->handle;
    context->surface = surface->handle;
    return asBitmap(previous);
}

// The colour is stored whole; the transfers mask it with COLOUR_BITS when they use it.
Colour setBkColor(DeviceContext dc, Colour colour) {
    posix::TableLock lock(&gdiMutex);
    Context* context = findContext(dc);
    if (context == nullptr) return CLR_INVALID;
    Colour previous = context->background;
    context->background = colour;
    return previous;
}

Colour setTextColor(DeviceContext dc, Colour colour) {
    posix::TableLock lock(&gdiMutex);
    Context* context = findContext(dc);
    if (context == nullptr) return CLR_INVALID;
    Colour previous = context->foreground;
    context->foreground = colour;
    return previous;
}

int32_t getMapMode(DeviceContext dc) {
    posix::TableLock lock(&gdiMutex);
    Context* context = findContext(dc);
    return context == nullptr ? 0 : context->mapMode;
}

// Returns the previous mode, or 0 when the context is unknown or the mode is not MM_TEXT.
int32_t setMapMode(DeviceContext dc, int32_t mode) {
    posix::TableLock lock(&gdiMutex);
    Context* context = findContext(dc);
    if (context == nullptr || mode != MM_TEXT) return 0;
    int32_t previous = context->mapMode;
    context->mapMode = mode;
    return previous;
}

// The points are left as they are; the result is 1 only for a live context and a count that is
// zero or has an array behind it.
int32_t dpToLp(DeviceContext dc, Point* points, int32_t count) {
    posix::TableLock lock(&gdiMutex);
    // In MM_TEXT with the origins at 0, the only mode here, a device point is
    // its own logical point.
    return findContext(dc) != nullptr && count >= 0 && (points != nullptr || count == 0);
}

int32_t bitBlt(DeviceContext destination, int32_t x, int32_t y, int32_t width, int32_t height,
               DeviceContext source, int32_t sourceX, int32_t sourceY, uint32_t rop) {
    // Only an unknown rop sets the last error; every other failure returns 0 without setting it.
    if (!knownRop(rop)) {
        setLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    posix::TableLock lock(&gdiMutex);
    Context* target = findContext(destination);
    Context* origin = findContext(source);
    if (target == nullptr || origin == nullptr) return 0;
    Surface* to = surfaces.find(target->surface);
    Surface* from = surfaces.find(origin->surface);
    if (to == nullptr || from == nullptr) return 0;
    // Pixels outside either surface are skipped rather than refused, so a transfer clipped to
    // nothing still returns 1.
    Span columns = clipSpan(x, width, sourceX, to->width, from->width);
    Span rows = clipSpan(y, height, sourceY, to->height, from->height);
    // Adding these shifts to a destination coordinate gives its source coordinate.
    int64_t shiftX = int64_t{sourceX} - x;
    int64_t shiftY = int64_t{sourceY} - y;
    // Within one surface, walk away from the source like memmove does.
    bool backwardsY = to == from && shiftY < 0;
    bool backwardsX = to == from && shiftX < 0;
    // The target's mask keeps a NOTSRCCOPY result inside the target's format.
    uint32_t mask = pixelMask(to);
    for (int64_t r = rows.first; r < rows.end; ++r) {
        int64_t row = backwardsY ? rows.end - 1 - (r - rows.first) : r;
        for (int64_t c = columns.first; c < columns.end; ++c) {
            int64_t column = backwardsX ? columns.end - 1 - (c - columns.first) : c;
            uint32_t* out = pixelAt(to, static_cast<int32_t>(column), static_cast<int32_t>(row));
            uint32_t pixel = *pixelAt(from, static_cast<int32_t>(column + shiftX),
                                      static_cast<int32_t>(row + shiftY));
            *out = combine(*out, convertPixel(pixel, from, origin, to, target), rop, mask);
        }
    }
    return 1;
}

// Writes the bitmap directly, without a context; after masking, only white stores 1 on a
// monochrome bitmap.
int32_t setBitmapPixel(Bitmap bitmap, int32_t x, int32_t y, Colour colour) {
    posix::TableLock lock(&gdiMutex);
    Surface* surface = findSurface(bitmap);
    uint32_t* pixel = surface == nullptr ? nullptr : pixelAt(surface, x, y);
    if (pixel == nullptr) return 0;
    colour &= COLOUR_BITS;
    *pixel = surface->bitsPerPixel == 1 ? (colour == WHITE ? 1 : 0) : colour;
    return 1;
}

// A monochrome pixel reads back as WHITE or BLACK; a coordinate outside the bitmap gives
// CLR_INVALID.
Colour getBitmapPixel(Bitmap bitmap, int32_t x, int32_t y) {
    posix::TableLock lock(&gdiMutex);
    Surface* surface = findSurface(bitmap);
    uint32_t* pixel = surface == nullptr ? nullptr : pixelAt(surface, x, y);
    if (pixel == nullptr) return CLR_INVALID;
    if (surface->bitsPerPixel == 1) return *pixel != 0 ? WHITE : BLACK;
    return *pixel;
}

// Counts every surface and context except the stock surface, once that exists.
int32_t liveGdiObjects() {
    posix::TableLock lock(&gdiMutex);
    uint32_t count = surfaces.count + contexts.count - (stockSurface != 0 ? 1 : 0);
    return static_cast<int32_t>(count);
}

}  // namespace plinth::platform
