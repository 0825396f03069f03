// The layer's raster model: bitmaps, memory contexts, selection and the
// transfers with their colour <-> monochrome conversions.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "plinth/platform/platform.h"

namespace plinth::platform {
namespace {

// Colours shared by the cases. The expectations below show that a monochrome bitmap reads back
// only WHITE for a 1 bit and BLACK for a 0 bit.
constexpr Colour WHITE = rgb(255, 255, 255);
constexpr Colour BLACK = rgb(0, 0, 0);
constexpr Colour RED = rgb(255, 0, 0);
constexpr Colour TEAL = rgb(0, 128, 128);

// A memory context with a fresh bitmap of its own selected, deleted with it.
struct Canvas {
    // The memory context through which every transfer, colour setting and selection in the tests
    // is made.
    DeviceContext dc;
    // The bitmap this canvas created and selected. fill and pixels read and write it directly by
    // handle rather than through the context.
    Bitmap bitmap;
    // The bitmap selectObject handed back when bitmap went in. It is kept so the destructor can
    // put it back.
    Bitmap stock;

    // Members initialise in declaration order, so dc exists before selectObject uses it.
    // Reordering the fields would hand selectObject an uninitialised context.
    Canvas(int32_t width, int32_t height, uint32_t bitsPerPixel)
        : dc(createCompatibleDC(nullptr)),
          bitmap(createBitmap(width, height, 1, bitsPerPixel, nullptr)),
          stock(selectObject(dc, bitmap)) {}
    // Swapping the stock bitmap back in comes first. deleteObject on a bitmap still selected into
    // a context returns 0 and leaves it alive (see ABitmapLivesInOneContextAtATime), so deleting
    // first would leak it.
    ~Canvas() {
        selectObject(dc, stock);
        deleteObject(bitmap);
        deleteDC(dc);
    }
    // Writes the list row-major: entry i goes to (i % width, i / width), so with width 3 entry 4
    // lands at (1, 1). A list shorter than the bitmap leaves later pixels as they were, which the
    // SRCAND step of the monochrome-to-colour test relies on.
    void fill(const std::vector<Colour>& pixels, int32_t width) {
        for (size_t i = 0; i < pixels.size(); ++i)
            setBitmapPixel(bitmap, static_cast<int32_t>(i) % width, static_cast<int32_t>(i) / width,
                           pixels[i]);
    }
    // Reads a width x height block row by row in the same order fill writes, so a result compares
    // directly with a fill-style vector.
    std::vector<Colour> pixels(int32_t width, int32_t height) const {
        std::vector<Colour> out;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) out.push_back(getBitmapPixel(bitmap, x, y));
        return out;
    }
};

TEST(PlatformGdi, CreateBitmapTakesOnePlaneOfOneOr32Bits) {
    // The strides show monochrome rows padded to an even byte count: 17 pixels need 3 bytes but
    // get 4, while 16 pixels get exactly 2. Colour rows take 4 bytes a pixel, so 3 wide gives 12.
    // Refused: 8 bits, two planes, zero width, negative height and a 65536 x 65536 request.
    struct Case {
        int32_t width, height;
        uint32_t planes, bitsPerPixel;
        int32_t widthBytes;  // 0: creation fails
    } cases[] = {
        {17, 2, 1, 1, 4}, {16, 1, 1, 1, 2}, {3, 2, 1, 32, 12},
        {3, 2, 1, 8, 0},  {3, 2, 2, 1, 0},  {0, 2, 1, 32, 0}, {3, -1, 1, 32, 0},
        {1 << 16, 1 << 16, 1, 32, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.planes << "/"
                                        << c.bitsPerPixel);
        // Cleared first so the ERROR_INVALID_PARAMETER check proves that this call set the error,
        // not an earlier one.
        setLastError(0);
        Bitmap bitmap = createBitmap(c.width, c.height, c.planes, c.bitsPerPixel, nullptr);
        if (c.widthBytes == 0) {
            EXPECT_EQ(nullptr, bitmap);
            EXPECT_EQ(ERROR_INVALID_PARAMETER, getLastError());
            continue;
        }
        ASSERT_NE(nullptr, bitmap);
        BitmapInfo info = {};
        // getObject returns the number of bytes it filled, expected to be the whole BitmapInfo.
        EXPECT_EQ(static_cast<int32_t>(sizeof info), getObject(bitmap, &info));
        EXPECT_EQ(c.width, info.width);
        EXPECT_EQ(c.height, info.height);
        EXPECT_EQ(c.widthBytes, info.widthBytes);
        EXPECT_EQ(1, info.planes);
        EXPECT_EQ(c.bitsPerPixel, info.bitsPerPixel);
        // A bitmap created without initial bits reads as black, checked here at its far corner.
        EXPECT_EQ(BLACK, getBitmapPixel(bitmap, c.width - 1, c.height - 1));
        EXPECT_EQ(1, deleteObject(bitmap));
    }
}

// Each row takes two bytes, the stride the previous test expects for a monochrome row of at most
// 16 pixels. Only the first 10 bits of each row are read.
TEST(PlatformGdi, CreateBitmapReadsRowsOfBits) {
    // 10 x 2 monochrome: rows of 2 bytes, most significant bit leftmost.
    const unsigned char mono[] = {0xA0, 0x40, 0xFF, 0xC0};
    Bitmap bitmap = createBitmap(10, 2, 1, 1, mono);
    const char* expected[] = {"1010000001", "1111111111"};
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 10; ++x)
            EXPECT_EQ(expected[y][x] == '1' ? WHITE : BLACK, getBitmapPixel(bitmap, x, y))
                << x << "," << y;
    deleteObject(bitmap);

    // 2 x 1 colour: blue, green, red, unused.
    const unsigned char colour[] = {0x30, 0x20, 0x10, 0xFF, 0x80, 0x80, 0x00, 0x00};
    bitmap = createBitmap(2, 1, 1, 32, colour);
    // The fourth byte is 0xFF in the first pixel and 0 in the second, and neither shows in the
    // colours read back.
    EXPECT_EQ(rgb(0x10, 0x20, 0x30), getBitmapPixel(bitmap, 0, 0));
    EXPECT_EQ(TEAL, getBitmapPixel(bitmap, 1, 0));
    // A read just past the right edge returns CLR_INVALID rather than running into another row.
    EXPECT_EQ(CLR_INVALID, getBitmapPixel(bitmap, 2, 0));
    deleteObject(bitmap);
}

TEST(PlatformGdi, NewContextDrawsOnAOnePixelMonochromeStockBitmap) {
    DeviceContext dc = createCompatibleDC(nullptr);
    ASSERT_NE(nullptr, dc);
    EXPECT_EQ(MM_TEXT, getMapMode(dc));
    // Before anything is selected, the context holds a 1 x 1 monochrome stock bitmap, so a
    // compatible bitmap comes out at 1 bit per pixel.
    Bitmap mono = createCompatibleBitmap(dc, 4, 4);
    BitmapInfo info = {};
    getObject(mono, &info);
    EXPECT_EQ(1, info.bitsPerPixel);

    Bitmap colour = createBitmap(2, 2, 1, 32, nullptr);
    Bitmap stock = selectObject(dc, colour);
    getObject(stock, &info);
    EXPECT_EQ(1, info.width);
    EXPECT_EQ(1, info.height);
    EXPECT_EQ(1, info.bitsPerPixel);
    // With the 32-bit bitmap selected, a compatible bitmap follows it to 32 bits. Compatibility
    // tracks the currently selected bitmap, not the context.
    Bitmap compatible = createCompatibleBitmap(dc, 4, 4);
    getObject(compatible, &info);
    EXPECT_EQ(32, info.bitsPerPixel);
    EXPECT_EQ(1, deleteObject(stock));  // harmless: stock objects are never destroyed

    // Putting the stock bitmap back returns colour, and only after that can colour be deleted.
    EXPECT_EQ(colour, selectObject(dc, stock));
    for (Bitmap bitmap : {mono, colour, compatible}) EXPECT_EQ(1, deleteObject(bitmap));
    EXPECT_EQ(1, deleteDC(dc));
}

TEST(PlatformGdi, ABitmapLivesInOneContextAtATime) {
    // liveGdiObjects counts contexts and bitmaps together. Two contexts and one bitmap raise it by
    // exactly 3, so the stock bitmaps the contexts start with add nothing.
    int32_t start = liveGdiObjects();
    DeviceContext first = createCompatibleDC(nullptr);
    // A memory context may be created from another memory context.
    DeviceContext second = createCompatibleDC(first);
    Bitmap bitmap = createBitmap(2, 2, 1, 32, nullptr);
    EXPECT_EQ(start + 3, liveGdiObjects());

    Bitmap stock = selectObject(first, bitmap);
    ASSERT_NE(nullptr, stock);
    // A bitmap selected into first is refused by second, and the refusal returns null.
    EXPECT_EQ(nullptr, selectObject(second, bitmap));
    EXPECT_EQ(0, deleteObject(bitmap));  // still selected: stays alive
    // Re-selecting a bitmap into the context that already holds it succeeds and returns that same
    // bitmap as the previous selection.
    EXPECT_EQ(bitmap, selectObject(first, bitmap));

    EXPECT_EQ(1, deleteDC(first));  // deselects without destroying
    // Deleting first released the bitmap, so second can take it, and second's own stock bitmap
    // comes back.
    EXPECT_EQ(stock, selectObject(second, bitmap));
    EXPECT_EQ(bitmap, selectObject(second, stock));
    EXPECT_EQ(1, deleteObject(bitmap));
    EXPECT_EQ(1, deleteDC(second));
    // The count returns to its start once the bitmap and both contexts are gone.
    EXPECT_EQ(start, liveGdiObjects());

    // Every call on a deleted handle fails with its own empty result: 0, null, CLR_INVALID, or
    // mapping mode 0.
    EXPECT_EQ(0, deleteDC(first));
    EXPECT_EQ(0, deleteObject(bitmap));
    EXPECT_EQ(nullptr, selectObject(first, stock));
    EXPECT_EQ(nullptr, createCompatibleDC(first));
    EXPECT_EQ(CLR_INVALID, setBkColor(first, RED));
    EXPECT_EQ(0, getMapMode(first));
}

TEST(PlatformGdi, ColoursAndMappingModeReturnWhatTheyReplace) {
    Canvas canvas(1, 1, 32);
    // A new context starts with a white background and black text, and each setter returns the
    // value it replaces.
    EXPECT_EQ(WHITE, setBkColor(canvas.dc, RED));
    EXPECT_EQ(RED, setBkColor(canvas.dc, TEAL));
    EXPECT_EQ(BLACK, setTextColor(canvas.dc, RED));
    EXPECT_EQ(RED, setTextColor(canvas.dc, BLACK));
    EXPECT_EQ(MM_TEXT, setMapMode(canvas.dc, MM_TEXT));
    // MM_TEXT is the only mapping mode accepted. Mode 2 is refused with 0 and MM_TEXT stays in
    // place.
    EXPECT_EQ(0, setMapMode(canvas.dc, 2));
    EXPECT_EQ(MM_TEXT, getMapMode(canvas.dc));
    Point points[] = {{7, -3}, {0, 12}};
    // Under MM_TEXT, device and logical coordinates coincide, so dpToLp leaves points unchanged,
    // negative ones included.
    EXPECT_EQ(1, dpToLp(canvas.dc, points, 2));
    EXPECT_EQ(7, points[0].x);
    EXPECT_EQ(-3, points[0].y);
    EXPECT_EQ(12, points[1].y);
}

TEST(PlatformGdi, RasterOperationsCombineBitwise) {
    const Colour target = rgb(0xF0, 0x0F, 0x55);
    const Colour source = rgb(0x3C, 0x3C, 0xFF);
    // Worked for SRCAND: per channel, 0xF0 & 0x3C = 0x30, 0x0F & 0x3C = 0x0C and 0x55 & 0xFF =
    // 0x55. SRCPAINT ORs the same pairs to 0xFC, 0x3F, 0xFF. NOTSRCCOPY ignores the target and
    // inverts the source, 0x3C to 0xC3 and 0xFF to 0x00.
    struct Case {
        uint32_t rop;
        Colour colour;     // colour onto colour
        Colour mono[4];    // monochrome onto monochrome: (target, source) = 00 01 10 11
    } cases[] = {
        {SRCCOPY, source, {BLACK, WHITE, BLACK, WHITE}},
        {SRCAND, rgb(0x30, 0x0C, 0x55), {BLACK, BLACK, BLACK, WHITE}},
        {SRCPAINT, rgb(0xFC, 0x3F, 0xFF), {BLACK, WHITE, WHITE, WHITE}},
        {NOTSRCCOPY, rgb(0xC3, 0xC3, 0x00), {WHITE, BLACK, WHITE, BLACK}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rop);
        // Fresh canvases for each case, so one operation's result never becomes the next case's
        // target.
        Canvas to(1, 1, 32), from(1, 1, 32);
        to.fill({target}, 1);
        from.fill({source}, 1);
        EXPECT_EQ(1, bitBlt(to.dc, 0, 0, 1, 1, from.dc, 0, 0, c.rop));
        EXPECT_EQ(c.colour, getBitmapPixel(to.bitmap, 0, 0));

        Canvas monoTo(4, 1, 1), monoFrom(4, 1, 1);
        // Target bits 0011 and source bits 0101 give the pairs 00, 01, 10, 11 in that order,
        // matching the four columns of mono.
        monoTo.fill({BLACK, BLACK, WHITE, WHITE}, 4);
        monoFrom.fill({BLACK, WHITE, BLACK, WHITE}, 4);
        EXPECT_EQ(1, bitBlt(monoTo.dc, 0, 0, 4, 1, monoFrom.dc, 0, 0, c.rop));
        EXPECT_EQ(std::vector<Colour>(c.mono, c.mono + 4), monoTo.pixels(4, 1));
    }
    Canvas a(1, 1, 32), b(1, 1, 32);
    // Cleared so the ERROR_INVALID_PARAMETER seen next comes from the unmodelled operation.
    setLastError(0);
    EXPECT_EQ(0, bitBlt(a.dc, 0, 0, 1, 1, b.dc, 0, 0, 0x00660046));  // SRCINVERT: not modelled
    EXPECT_EQ(ERROR_INVALID_PARAMETER, getLastError());
    // A null source context also makes the transfer fail with 0.
    EXPECT_EQ(0, bitBlt(a.dc, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
}

TEST(PlatformGdi, ColourToMonochromeMarksTheSourceBackgroundColour) {
    Canvas colour(3, 1, 32), mono(3, 1, 1);
    colour.fill({RED, TEAL, WHITE}, 3);
    // Only the source's background colour decides. Pixels equal to TEAL become white, and every
    // other colour, white included, becomes black.
    setBkColor(colour.dc, TEAL);
    setBkColor(mono.dc, RED);  // the destination's colours play no part
    setTextColor(mono.dc, WHITE);
    bitBlt(mono.dc, 0, 0, 3, 1, colour.dc, 0, 0, SRCCOPY);
    EXPECT_EQ((std::vector<Colour>{BLACK, WHITE, BLACK}), mono.pixels(3, 1));
}

TEST(PlatformGdi, MonochromeToColourUsesTheDestinationTextAndBackground) {
    Canvas mono(2, 1, 1), colour(3, 1, 32);
    mono.fill({BLACK, WHITE}, 2);
    setTextColor(mono.dc, RED);  // the source's colours play no part
    setBkColor(mono.dc, RED);
    setTextColor(colour.dc, TEAL);
    setBkColor(colour.dc, rgb(1, 2, 3));
    colour.fill({WHITE, WHITE, WHITE}, 3);
    // A 0 (black) source pixel takes the destination's text colour and a 1 (white) pixel its
    // background. The third pixel lies outside the 2-wide transfer and stays white.
    bitBlt(colour.dc, 0, 0, 2, 1, mono.dc, 0, 0, SRCCOPY);
    EXPECT_EQ((std::vector<Colour>{TEAL, rgb(1, 2, 3), WHITE}), colour.pixels(3, 1));

    // Only the first two pixels are refilled. AND with teal gives 0xFF & 0, 0xFF & 0x80, 0x0F &
    // 0x80, that is (0, 0x80, 0). AND with rgb(1, 2, 3) keeps 1, 2, 3 because 0x0F & 3 = 3.
    colour.fill({rgb(0xFF, 0xFF, 0x0F), rgb(0xFF, 0xFF, 0x0F)}, 2);
    bitBlt(colour.dc, 0, 0, 2, 1, mono.dc, 0, 0, SRCAND);
    EXPECT_EQ(rgb(0, 0x80, 0x00), getBitmapPixel(colour.bitmap, 0, 0));  // AND teal
    EXPECT_EQ(rgb(1, 2, 3), getBitmapPixel(colour.bitmap, 1, 0));
}

// The rectangle is cut to what lies inside both bitmaps, and each call still returns 1. Zero or
// negative width writes nothing.
TEST(PlatformGdi, TransfersAreClippedToBothSurfaces) {
    // Source 3 x 2 with pixels 1..6; destination 4 x 3 of black.
    struct Case {
        // Destination corner, size and source corner. expected is the whole 4 x 3 destination
        // row-major, with 0 for untouched pixels.
        int32_t x, y, width, height, sourceX, sourceY;
        std::vector<Colour> expected;
    } cases[] = {
        {1, 1, 3, 2, 0, 0, {0, 0, 0, 0, 0, 1, 2, 3, 0, 4, 5, 6}},
        {2, 0, 3, 2, 0, 0, {0, 0, 1, 2, 0, 0, 4, 5, 0, 0, 0, 0}},       // past the right edge
        {-1, -1, 3, 2, 0, 0, {5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},     // before the origin
        {0, 0, 4, 3, 1, 1, {5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},       // source runs out
        {0, 0, 2, 2, -1, 0, {0, 1, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0}},      // source starts outside
        {0, 0, 0, 2, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},       // empty
        {0, 0, -2, 2, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // Worked: at (-1, -1) only source pixels 5 and 6 (row 1, columns 1 and 2) fall inside, landing
    // at (0, 0) and (1, 0). With source x of -1, destination column 0 is skipped and source column
    // 0 (1 and 4) lands in column 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height
                                        << " from " << c.sourceX << "," << c.sourceY);
        Canvas source(3, 2, 32), destination(4, 3, 32);
        // Small integers used as colours make each source pixel recognisable wherever it lands.
        source.fill({1, 2, 3, 4, 5, 6}, 3);
        EXPECT_EQ(1, bitBlt(destination.dc, c.x, c.y, c.width, c.height, source.dc, c.sourceX,
                            c.sourceY, SRCCOPY));
        EXPECT_EQ(c.expected, destination.pixels(4, 3));
    }
}

// Source and destination are the same context. Every case reads the original pixels whichever way
// it moves: shifting row 1 2 3 4 right by one gives 1 1 2 3, not the 1 1 1 1 a plain left-to-right
// copy would give.
TEST(PlatformGdi, OverlappingTransferWithinOneBitmapActsLikeAMove) {
    struct Case {
        int32_t x, y, sourceX, sourceY;
        std::vector<Colour> expected;
    } cases[] = {
        {1, 0, 0, 0, {1, 1, 2, 3, 5, 5, 6, 7, 9, 9, 10, 11}},
        {0, 0, 1, 0, {2, 3, 4, 4, 6, 7, 8, 8, 10, 11, 12, 12}},
        {0, 1, 0, 0, {1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8}},
        {0, 0, 0, 1, {5, 6, 7, 8, 9, 10, 11, 12, 9, 10, 11, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sourceX << "," << c.sourceY << " -> " << c.x << ","
                                        << c.y);
        Canvas canvas(4, 3, 32);
        canvas.fill({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 4);
        // The copy shrinks by the larger offset so both rectangles stay inside the 4 x 3 bitmap. A
        // one-column shift copies 3 x 3.
        int32_t width = 4 - (c.x > c.sourceX ? c.x : c.sourceX);
        int32_t height = 3 - (c.y > c.sourceY ? c.y : c.sourceY);
        bitBlt(canvas.dc, c.x, c.y, width, height, canvas.dc, c.sourceX, c.sourceY, SRCCOPY);
        EXPECT_EQ(c.expected, canvas.pixels(4, 3));
    }
}

}  // namespace
}  // namespace plinth::platform
