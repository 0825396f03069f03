// windowText and drawTransparentBitmap, through the layer's windows and its
// raster model.
#include "plinth/win32/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/failing_allocator.h"

namespace plinth {
namespace {

using namespace platform;

// A window that is destroyed with the test.
struct TestWindow {
    // Created from the given text and destroyed in the destructor, so every case gets a fresh
    // window.
    WindowHandle handle;
    explicit TestWindow(const std::string& text) : handle(createWindow(text.c_str())) {}
    ~TestWindow() { destroyWindow(handle); }
};

TEST(WindowText, ReadSizeStartsAtTheCapacityAndDoublesUntilTheTextFits) {
    struct Case {
        const char* name;
        size_t textLength;
        uint32_t storage;  // bytes of caller storage, 0 for none
        // With no storage the first read asks for 32 bytes; text that fills the read size minus
        // one is read again at double the size, e.g. 31 bytes read at 32, then at 64.
        int32_t reads, firstSize, lastSize;
    } cases[] = {
        {"31 bytes fill 32 and are read again", 31, 0, 2, 32, 64},
        {"30 bytes fit 32", 30, 0, 1, 32, 32},
        {"empty", 0, 0, 1, 32, 32},
        {"128 bytes of capacity start at 126", 10, 128, 1, 126, 126},
        {"124 bytes fit 126", 124, 128, 1, 126, 126},
        {"125 bytes fill 126 and are read again", 125, 128, 2, 126, 252},
        {"small storage starts at 32", 31, 16, 2, 32, 64},
        {"one byte of storage", 5, 1, 1, 32, 32},
        {"long text doubles twice", 100, 0, 3, 32, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string expected;
        for (size_t i = 0; i < c.textLength; ++i) expected += static_cast<char>('a' + i % 26);
        TestWindow window(expected);
        // One extra byte keeps storage.data() usable when the case has no storage.
        std::vector<char> storage(c.storage + 1);
        StringBuffer buffer;
        initWithStorage(&buffer, storage.data(), c.storage);
        // Old content must not survive in the result.
        append(&buffer, "old content");

        const char* result = windowText(window.handle, &buffer);
        ASSERT_NE(nullptr, result);
        EXPECT_EQ(expected, result);
        EXPECT_EQ(c.textLength, length(&buffer));
        // The window records how many reads were made and the sizes of the first and last.
        WindowTextReads reads = windowTextReads(window.handle);
        EXPECT_EQ(c.reads, reads.count);
        EXPECT_EQ(c.firstSize, reads.firstSize);
        EXPECT_EQ(c.lastSize, reads.lastSize);
        release(&buffer);
    }
}

TEST(WindowText, EmptyTextIsTheSharedEmptyString) {
    TestWindow window("");
    StringBuffer buffer;
    init(&buffer);
    // Empty text returns the same pointer that text(nullptr) returns, not the buffer's own
    // storage.
    EXPECT_EQ(text(nullptr), windowText(window.handle, &buffer));
    release(&buffer);
}

TEST(WindowText, FailuresReturnNullWithTheBufferEmpty) {
    TestWindow window("some text");
    WindowHandle gone = createWindow("gone");
    destroyWindow(gone);
    StringBuffer buffer;
    init(&buffer);
    // A null buffer, a destroyed window and a null handle each give null.
    EXPECT_EQ(nullptr, windowText(window.handle, nullptr));
    EXPECT_EQ(nullptr, windowText(gone, &buffer));
    EXPECT_EQ(nullptr, windowText(nullptr, &buffer));

    assign(&buffer, "before");
    // Every later read of this window fails with the given code, so the earlier "before" must be
    // discarded.
    failWindowTextReads(window.handle, ERROR_ACCESS_DENIED);
    EXPECT_EQ(nullptr, windowText(window.handle, &buffer));
    EXPECT_EQ(0u, length(&buffer));
    EXPECT_STREQ("", text(&buffer));
    release(&buffer);
}

TEST(WindowText, FailedGrowthReturnsNullWithTheBufferEmpty) {
    TestWindow window(std::string(300, 'w'));
    // The body runs once for each allocation that can be made to fail, and the number of failing
    // runs is returned.
    int32_t failures = test::forEachFailurePoint([&](test::FailingAllocator& allocator) {
        char storage[64];
        StringBuffer buffer;
        initWithStorage(&buffer, storage, sizeof storage);
        // 64 bytes of stack storage cannot hold 300 bytes, so the text needs owned blocks and
        // further doublings.
        append(&buffer, "kept until the text is read");
        const char* result = windowText(window.handle, &buffer);
        // A failed allocation gives null and discards the previous content as well.
        if (allocator.failed()) {
            EXPECT_EQ(nullptr, result);
            EXPECT_EQ(0u, length(&buffer));
        } else {
            EXPECT_EQ(std::string(300, 'w'), result);
        }
        release(&buffer);
        // Whether or not an allocation failed, release leaves no block alive.
        EXPECT_EQ(0, allocator.liveBlocks());
    });
    EXPECT_GE(failures, 2);  // the first owned block and a later doubling
}

// --- drawTransparentBitmap ---------------------------------------------------

constexpr Colour KEY = rgb(255, 0, 255);
// A and B differ from KEY and from the black and white used as C and D.
constexpr Colour A = rgb(10, 20, 30);
constexpr Colour B = rgb(200, 100, 50);
constexpr Colour C = rgb(255, 255, 255);  // white, as the masks' own colour
constexpr Colour D = rgb(0, 0, 0);        // black, as the masks' other colour

// A colour destination of 5 x 4 pixels, each a different colour, selected
// into a memory context.
struct Destination {
    static constexpr int32_t WIDTH = 5;
    static constexpr int32_t HEIGHT = 4;
    DeviceContext dc = createCompatibleDC(nullptr);
    Bitmap bitmap = createBitmap(WIDTH, HEIGHT, 1, 32, nullptr);
    // Members are initialized in declaration order, so the bitmap exists before it is selected;
    // the previously selected object is kept to be restored.
    Bitmap stock = selectObject(dc, bitmap);

    Destination() {
        for (int32_t y = 0; y < HEIGHT; ++y)
            for (int32_t x = 0; x < WIDTH; ++x) setBitmapPixel(bitmap, x, y, original(x, y));
    }
    ~Destination() {
        // The bitmap is deselected before it is deleted, and the context is deleted last.
        selectObject(dc, stock);
        deleteObject(bitmap);
        deleteDC(dc);
    }
    static Colour original(int32_t x, int32_t y) {
        // Each pixel gets its own colour, e.g. (2, 3) is rgb(33, 50, 99); blue 99 keeps them all
        // apart from A to D.
        return rgb(static_cast<uint8_t>(16 * x + 1), static_cast<uint8_t>(16 * y + 2), 99);
    }
    std::vector<Colour> pixels() const {
        std::vector<Colour> out;
        for (int32_t y = 0; y < HEIGHT; ++y)
            for (int32_t x = 0; x < WIDTH; ++x) out.push_back(getBitmapPixel(bitmap, x, y));
        return out;
    }
};

Bitmap sourceBitmap(const std::vector<Colour>& pixels, int32_t width) {
    // Pixels are in row-major order: six pixels at width 3 make 2 rows, and pixel i goes to (i %
    // width, i / width).
    auto height = static_cast<int32_t>(pixels.size()) / width;
    Bitmap bitmap = createBitmap(width, height, 1, 32, nullptr);
    for (size_t i = 0; i < pixels.size(); ++i)
        setBitmapPixel(bitmap, static_cast<int32_t>(i) % width, static_cast<int32_t>(i) / width,
                       pixels[i]);
    return bitmap;
}

std::vector<Colour> bitmapPixels(Bitmap bitmap, int32_t width, int32_t height) {
    std::vector<Colour> out;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) out.push_back(getBitmapPixel(bitmap, x, y));
    return out;
}

TEST(TransparentBitmap, DrawsEveryPixelButTheTransparentOnes) {
    // '.' keeps the destination's pixel; a letter is that colour.
    struct Case {
        const char* name;
        std::vector<Colour> source;  // 3 x 2
        Colour transparent;
        int32_t x, y;
        const char* expected;  // 5 x 4
    } cases[] = {
        {"some transparent", {A, KEY, B, KEY, C, D}, KEY, 1, 1,
         ".....  .A.B.  ..CD.  ....."},
        {"none transparent", {A, B, C, D, A, B}, KEY, 2, 0,
         "..ABC  ..DAB  .....  ....."},
        {"all transparent", {KEY, KEY, KEY, KEY, KEY, KEY}, KEY, 1, 1,
         ".....  .....  .....  ....."},
        {"white transparent", {C, A, C, D, C, B}, C, 0, 2,
         ".....  .....  .A...  D.B.."},
        {"black transparent", {D, A, D, C, D, D}, D, 0, 0,
         ".A...  C....  .....  ....."},
        {"cut by the right and bottom edges", {A, B, KEY, C, KEY, D}, KEY, 3, 3,
         ".....  .....  .....  ...AB"},
        {"cut by the left and top edges", {A, B, KEY, C, KEY, D}, KEY, -1, -1,
         ".D...  .....  .....  ....."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted before the destination and the source are created, which adds the context and
        // two bitmaps.
        int32_t objects = liveGdiObjects();
        Destination destination;
        Bitmap bitmap = sourceBitmap(c.source, 3);

        EXPECT_NE(0, drawTransparentBitmap(destination.dc, bitmap, c.x, c.y, c.transparent));

        std::vector<Colour> expected;
        const Colour letters[] = {A, B, C, D};
        int32_t index = 0;
        // Spaces only separate rows and are not counted, so index gives x = index % 5 and y =
        // index / 5.
        for (const char* p = c.expected; *p != '\0'; ++p) {
            if (*p == ' ') continue;
            expected.push_back(*p == '.' ? Destination::original(index % 5, index / 5)
                                         : letters[*p - 'A']);
            ++index;
        }
        EXPECT_EQ(expected, destination.pixels());
        EXPECT_EQ(c.source, bitmapPixels(bitmap, 3, 2));  // the caller's bitmap is unchanged
        // The three are the destination's context and bitmap plus the source bitmap.
        EXPECT_EQ(objects + 3, liveGdiObjects());         // only the test's own objects remain
        EXPECT_EQ(1, deleteObject(bitmap));               // and it is selected nowhere
    }
}

// A monochrome bitmap reaches the destination through the function's own
// colour contexts, whose colours are black and white, so the destination's
// text and background colours play no part.
TEST(TransparentBitmap, MonochromeBitmapDrawsItsBlackPixels) {
    Destination destination;
    setTextColor(destination.dc, A);
    setBkColor(destination.dc, B);
    // 3 x 1: white, black, white; white is transparent.
    const unsigned char bits[] = {0xA0, 0x00};
    // A one-bit-per-pixel source, read back below as white, black, white.
    Bitmap bitmap = createBitmap(3, 1, 1, 1, bits);
    // Drawn at (1, 0): x = 1 and x = 3 receive white and keep their pixels, while x = 2 receives
    // black even though the text colour is A and the background colour is B.
    EXPECT_NE(0, drawTransparentBitmap(destination.dc, bitmap, 1, 0, C));
    std::vector<Colour> pixels = destination.pixels();
    EXPECT_EQ(Destination::original(1, 0), pixels[1]);
    EXPECT_EQ(D, pixels[2]);
    EXPECT_EQ(Destination::original(3, 0), pixels[3]);
    EXPECT_EQ((std::vector<Colour>{C, D, C}), bitmapPixels(bitmap, 3, 1));
    deleteObject(bitmap);
}

TEST(TransparentBitmap, ColourBitmapOntoMonochromeKeepsTheCallersPixels) {
    DeviceContext dc = createCompatibleDC(nullptr);
    Bitmap mono = createBitmap(4, 2, 1, 1, nullptr);
    Bitmap stock = selectObject(dc, mono);
    const std::vector<Colour> pixels = {A, KEY, C, KEY, B, D};
    Bitmap bitmap = sourceBitmap(pixels, 3);
    // Counted after the test's own objects exist, so any object the call leaves behind changes the
    // count.
    int32_t objects = liveGdiObjects();

    EXPECT_NE(0, drawTransparentBitmap(dc, bitmap, 1, 0, KEY));
    EXPECT_EQ(pixels, bitmapPixels(bitmap, 3, 2));
    EXPECT_EQ(objects, liveGdiObjects());
    // Opaque pixels reach the monochrome surface as black, white stays white.
    EXPECT_EQ((std::vector<Colour>{D, D, D, C, D, D, D, D}), bitmapPixels(mono, 4, 2));

    // The monochrome bitmap is deselected before it is deleted.
    selectObject(dc, stock);
    deleteObject(mono);
    deleteObject(bitmap);
    deleteDC(dc);
}

}  // namespace
}  // namespace plinth
