// The layer's windows: the reads of GetWindowTextA and the set-up calls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plinth/platform/platform.h"

namespace plinth::platform {
namespace {

TEST(PlatformWindow, ReadCopiesAtMostOneByteLessThanTheSize) {
    // With maxCount 5, "hello" yields the four bytes "hell", a terminator and a count of 4; with
    // maxCount 1 only the terminator fits and the count is 0.
    struct Case {
        const char* text;
        int32_t maxCount;
        int32_t count;
        const char* copied;
    } cases[] = {
        {"hello", 32, 5, "hello"},
        {"hello", 6, 5, "hello"},
        {"hello", 5, 4, "hell"},
        {"hello", 1, 0, ""},
        {"", 8, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.maxCount));
        WindowHandle window = createWindow(c.text);
        ASSERT_NE(nullptr, window);
        char buffer[40];
        // Pre-filling with 'x' lets the checks see both that the terminating zero was written and
        // that buffer[maxCount] was not touched; the buffer is larger than every maxCount.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(c.count, getWindowText(window, buffer, c.maxCount));
        EXPECT_STREQ(c.copied, buffer);
        EXPECT_EQ('x', buffer[c.maxCount]);  // nothing written past maxCount
        destroyWindow(window);
    }
}

TEST(PlatformWindow, EmptyTextLeavesTheLastErrorAlone) {
    // A nullptr text gives a window whose text is empty.
    WindowHandle window = createWindow(nullptr);
    char buffer[8];
    // A 0 return for empty text does not touch the last error, so the 77 set here survives; a
    // caller must clear the last error first to tell an empty text from a failed read.
    setLastError(77);
    EXPECT_EQ(0, getWindowText(window, buffer, sizeof buffer));
    EXPECT_EQ(77u, getLastError());
    destroyWindow(window);
}

TEST(PlatformWindow, DestroyedAndMadeUpHandlesAreNoWindows) {
    WindowHandle window = createWindow("gone");
    ASSERT_NE(0, isWindow(window));
    EXPECT_EQ(1, destroyWindow(window));
    // A destroyed handle, null and an all-ones pointer must all be refused by every call.
    WindowHandle notWindows[] = {window, nullptr, reinterpret_cast<WindowHandle>(~uintptr_t{0})};
    for (WindowHandle handle : notWindows) {
        EXPECT_EQ(0, isWindow(handle));
        char buffer[8] = "x";
        // Clearing the last error first shows that ERROR_INVALID_WINDOW_HANDLE comes from this
        // read.
        setLastError(0);
        EXPECT_EQ(0, getWindowText(handle, buffer, sizeof buffer));
        EXPECT_EQ(ERROR_INVALID_WINDOW_HANDLE, getLastError());
        EXPECT_EQ(0, setWindowText(handle, "new"));
        EXPECT_EQ(0, destroyWindow(handle));
    }
}

TEST(PlatformWindow, SetTextReplacesTheTextAndRestartsTheReadCount) {
    WindowHandle window = createWindow("first");
    char buffer[16];
    getWindowText(window, buffer, 16);
    getWindowText(window, buffer, 4);
    // windowTextReads reports how many reads there were and the maxCount passed to the first and
    // to the last one.
    WindowTextReads reads = windowTextReads(window);
    EXPECT_EQ(2, reads.count);
    EXPECT_EQ(16, reads.firstSize);
    EXPECT_EQ(4, reads.lastSize);

    ASSERT_EQ(1, setWindowText(window, "second text"));
    // setWindowText resets the read count to 0, and "second text" then reads back as 11 bytes.
    EXPECT_EQ(0, windowTextReads(window).count);
    EXPECT_EQ(11, getWindowText(window, buffer, 16));
    EXPECT_STREQ("second text", buffer);
    destroyWindow(window);
}

TEST(PlatformWindow, ForcedReadFailureSetsItsCode) {
    WindowHandle window = createWindow("text");
    // failWindowTextReads makes later reads fail with the given code; passing 0 afterwards
    // restores normal reads, which return 4 for "text".
    ASSERT_EQ(1, failWindowTextReads(window, ERROR_ACCESS_DENIED));
    char buffer[16];
    setLastError(0);
    EXPECT_EQ(0, getWindowText(window, buffer, sizeof buffer));
    EXPECT_EQ(ERROR_ACCESS_DENIED, getLastError());
    ASSERT_EQ(1, failWindowTextReads(window, 0));
    EXPECT_EQ(4, getWindowText(window, buffer, sizeof buffer));
    destroyWindow(window);
}

}  // namespace
}  // namespace plinth::platform
