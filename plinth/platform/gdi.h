// Platform layer: memory device contexts, bitmaps and bit-block transfers,
// with the semantics of the Win32 drawing calls. Bitmaps are monochrome (one
// bit per pixel) or colour (32 bits per pixel); transfers between the two
// convert through the contexts' background and text colours as the real
// system does. The set-up calls let a test fill bitmaps, read their pixels
// and count the objects still alive.
// Part of plinth/platform/platform.h; include that header rather than this one.
#pragma once

#include <cstdint>

namespace plinth::platform {

struct DeviceContextObject;
struct BitmapObject;
using DeviceContext = DeviceContextObject*;
using Bitmap = BitmapObject*;

// An RGB colour value: 0x00BBGGRR.
using Colour = uint32_t;
constexpr Colour rgb(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<Colour>(red) | static_cast<Colour>(green) << 8 | static_cast<Colour>(blue) << 16;
}
inline constexpr Colour CLR_INVALID = 0xFFFFFFFF;

// The mapping mode in which one logical unit is one pixel, y growing downwards.
inline constexpr int32_t MM_TEXT = 1;

// Raster operations of bitBlt: destination = source, destination AND source,
// destination OR source, NOT source.
inline constexpr uint32_t SRCCOPY = 0x00CC0020;
inline constexpr uint32_t SRCAND = 0x008800C6;
inline constexpr uint32_t SRCPAINT = 0x00EE0086;
inline constexpr uint32_t NOTSRCCOPY = 0x00330008;

// What getObject tells about a bitmap.
struct BitmapInfo {
    int32_t type;        // always 0
    int32_t width;
    int32_t height;
    int32_t widthBytes;  // bytes per row, rounded up to an even number
    uint16_t planes;
    uint16_t bitsPerPixel;
    void* bits;          // null: the pixels are not addressable
};

struct Point {
    int32_t x;
    int32_t y;
};

// A memory device context whose surface is a 1 x 1 monochrome stock bitmap
// until another is selected; `dc` may be null. Null on failure.
DeviceContext createCompatibleDC(DeviceContext dc);
// Deselects the bitmap (which survives) and destroys the context; 0 for a
// handle that is not a device context.
int32_t deleteDC(DeviceContext dc);

// A bitmap with one plane and 1 or 32 bits per pixel. `bits`, when given,
// holds the rows top down, each widthBytes long: for 1 bit per pixel the most
// significant bit is the leftmost pixel and 1 is white; for 32 bits each pixel
// is the bytes blue, green, red, unused. Without bits the pixels are black.
// Null for any other format or size, last error 87.
Bitmap createBitmap(int32_t width, int32_t height, uint32_t planes, uint32_t bitsPerPixel,
                    const void* bits);
// A black bitmap of the format of the bitmap selected into `dc`; null on failure.
Bitmap createCompatibleBitmap(DeviceContext dc, int32_t width, int32_t height);
// 0 for a handle that is not a bitmap and for a bitmap still selected into a
// context (it stays alive); 1 for the stock bitmap, which is never destroyed.
int32_t deleteObject(Bitmap bitmap);
// Bytes written to *info (sizeof(BitmapInfo)), 0 for a non-bitmap.
int32_t getObject(Bitmap bitmap, BitmapInfo* info);

// Makes `bitmap` the surface of `dc` and returns the bitmap it replaces; null
// when either handle is invalid or the bitmap is selected into another context.
Bitmap selectObject(DeviceContext dc, Bitmap bitmap);
// The previous colour, CLR_INVALID for a non-context. A new context has a
// white background and black text.
Colour setBkColor(DeviceContext dc, Colour colour);
Colour setTextColor(DeviceContext dc, Colour colour);
// The mapping mode, 0 for a non-context.
int32_t getMapMode(DeviceContext dc);
// The previous mode; 0 for a non-context or a mode this layer lacks (it knows
// only MM_TEXT).
int32_t setMapMode(DeviceContext dc, int32_t mode);
// Converts device points to logical points in place; 0 for a non-context.
int32_t dpToLp(DeviceContext dc, Point* points, int32_t count);

// Combines the source rectangle at (sourceX, sourceY) of `source` into the
// destination rectangle at (x, y) of `destination` with `rop`, clipped to
// both surfaces. A colour source drawn onto a monochrome surface gives 1
// where its pixel is the source's background colour and 0 elsewhere; a
// monochrome source drawn onto colour gives the destination's text colour for
// 0 and its background colour for 1. 0 for an invalid context or operation.
int32_t bitBlt(DeviceContext destination, int32_t x, int32_t y, int32_t width, int32_t height,
               DeviceContext source, int32_t sourceX, int32_t sourceY, uint32_t rop);

// --- Set-up ---------------------------------------------------------------

// Sets one pixel; on a monochrome bitmap white sets the bit and every other
// colour clears it. 0 for a non-bitmap or a point outside it.
int32_t setBitmapPixel(Bitmap bitmap, int32_t x, int32_t y, Colour colour);
// The pixel's colour (black or white on a monochrome bitmap); CLR_INVALID for
// a non-bitmap or a point outside it.
Colour getBitmapPixel(Bitmap bitmap, int32_t x, int32_t y);
// Device contexts and bitmaps created and not yet deleted, stock objects aside.
int32_t liveGdiObjects();

}  // namespace plinth::platform
