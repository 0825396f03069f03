// The word-wrapping stream over a "memout" stream: the wrapping examples of
// its documentation verbatim, state carried across writes, measure-only mode,
// the filter life cycle and a failing inner stream.
#include "plinth/streams/wrap_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plinth/streams/memory_stream.h"
#include "tests/support/failing_allocator.h"

namespace plinth {
namespace {

// Copies what the memout stream holds into a string; a length of zero or less gives an empty
// string without touching memStreamData.
std::string collected(Stream* memout) {
    int32_t length = memStreamLength(memout);
    if (length <= 0) return "";
    return std::string(reinterpret_cast<const char*>(memStreamData(memout)), static_cast<size_t>(length));
}

// Lets tests read and set column and wrapFlags directly; it is only meaningful for a stream that
// wrapOpen returned.
WrapStream* asWrap(Stream* stream) { return reinterpret_cast<WrapStream*>(stream); }

// A wrap stream over a fresh memout stream; the fixture frees both.
class WrapTest : public ::testing::Test {
protected:
    // A failed ASSERT here returns from open only, not from the calling test. Each call replaces
    // inner_ and wrap_, so a caller that opens twice must free and clear wrap_ in between, as
    // WrapsAsDocumented does.
    void open(int32_t width, int32_t indentLevel = 0, int32_t indentWidth = 0, uint32_t flags = 0) {
        inner_ = memOutOpen(-1);
        ASSERT_NE(nullptr, inner_);
        wrap_ = wrapOpen(inner_, width, indentLevel, indentWidth, flags);
        ASSERT_NE(nullptr, wrap_);
    }
    // Only wrap_ is freed, because freeing the wrap stream also frees the inner stream unless it
    // was detached. Tests that free wrap_ themselves set it to nullptr first.
    void TearDown() override { streamFree(wrap_); }

    // Returns the wrap stream's own count, which tests compare with the caller's byte count rather
    // than with the bytes that reach the inner stream.
    int32_t write(const std::string& data) {
        return streamWrite(wrap_, data.data(), static_cast<int32_t>(data.size()));
    }
    std::string output() const { return collected(inner_); }

    Stream* inner_ = nullptr;
    Stream* wrap_ = nullptr;
};

// All writes of one case go, in order, to the same wrap stream, so column and flags carry from one
// write to the next. Expected is the whole memout content afterwards.
struct WrapCase {
    const char* name;
    int32_t width;
    int32_t indentLevel;
    int32_t indentWidth;
    std::vector<std::string> writes;
    const char* expected;
};

// Worked example from the indentation case: width 10, indentation 1*2. "the quick" is 9 columns,
// and " brown" would reach 15, so the blank becomes a line feed plus 2 blanks. "  brown" is then 7
// columns, and " fox" would make 11, which is more than 10, so it breaks again.
const WrapCase WRAP_CASES[] = {
    {"breaks between two words", 4, 0, 0, {"aaaa bbbb"}, "aaaa\nbbbb"},
    {"breaks at the last blank that fits", 10, 0, 0, {"the quick brown fox jumps"}, "the quick\nbrown fox\njumps"},
    {"a word that would pass the limit moves down", 10, 0, 0, {"hello world foo bar baz"}, "hello\nworld foo\nbar baz"},
    {"indents every line after a break", 10, 1, 2, {"the quick brown fox jumps"},
     "the quick\n  brown\n  fox\n  jumps"},
    {"a long word runs past the limit", 8, 0, 0, {"abcdefghijkl mn"}, "abcdefghijkl\nmn"},
    {"a line feed right after a wrap is swallowed", 4, 0, 0, {"aaaa \nbb"}, "aaaa\nbb"},
    {"writes beginning with a blank may break", 8, 0, 0, {"hello", " world", " again"}, "hello\nworld\nagain"},
    {"no break between writes without a blank", 8, 0, 0, {"hello", "world", " again"}, "helloworld\nagain"},
    {"a blank at the end of a write is no break point for the next", 8, 0, 0, {"hello ", "world ", "again"},
     "hello world\nagain"},
    {"a line of blanks ended by a line feed stays as it is", 10, 1, 2, {"a\n   \nb"}, "a\n   \n  b"},
    {"blanks that fill a line move to the next and are dropped", 2, 0, 0, {"   x"}, "\nx"},
    {"a second line feed after a wrap writes what is pending", 4, 0, 0, {"aaaa \n\nbb"}, "aaaa\n \n\nbb"},
    {"a carriage return ends a line like a line feed", 6, 0, 0, {"ab\rcd ef gh"}, "ab\rcd ef\ngh"},
    {"pieces that begin with a word never break", 10, 0, 0,
     {"t", "h", "e", " ", "q", "u", "i", "c", "k", " ", "b", "r", "o", "w", "n"}, "the quick brown"},
    {"a piece that begins with a blank breaks", 10, 0, 0, {"the quick", " brown"}, "the quick\nbrown"},
};

// Each case opens a fresh pair and frees it before the next. Clearing wrap_ keeps TearDown from
// freeing the last case's stream a second time.
TEST_F(WrapTest, WrapsAsDocumented) {
    for (const WrapCase& c : WRAP_CASES) {
        SCOPED_TRACE(c.name);
        open(c.width, c.indentLevel, c.indentWidth);
        for (const std::string& data : c.writes) EXPECT_EQ(static_cast<int32_t>(data.size()), write(data));
        EXPECT_EQ(c.expected, output());
        streamFree(wrap_);
        wrap_ = nullptr;
    }
}

// The wrap stream is placed mid-word at column 5: " x" ends at column 7, within 8. After the line
// feed, twelve y's exceed the width but have no blank before them on their line, so the output
// equals the input byte for byte.
TEST_F(WrapTest, NoBreakBeforeALongWordBegunOnAnEarlierLine) {
    open(8);
    asWrap(wrap_)->column = 5;
    asWrap(wrap_)->wrapFlags = WRAP_IN_WORD;
    std::string data = " x\nyyyyyyyyyyyy";
    EXPECT_EQ(static_cast<int32_t>(data.size()), write(data));
    EXPECT_EQ(data, output());
}

// With WRAP_LINE_START the first line is treated as just begun. Its three leading blanks are
// replaced by the 2*1 indentation, and column 6 is those 2 columns plus the 4 of "ab c".
TEST_F(WrapTest, LineStartOnOpeningIndentsTheFirstLine) {
    open(10, 2, 1, WRAP_LINE_START);
    EXPECT_EQ(7, write("   ab c"));
    EXPECT_EQ("  ab c", output());
    EXPECT_EQ(6, asWrap(wrap_)->column);
}

// With width 0 the bytes pass through unchanged and the preset column 7 is not advanced by the 19
// bytes written.
TEST_F(WrapTest, WidthZeroPassesTextUnchanged) {
    open(0);
    asWrap(wrap_)->column = 7;
    EXPECT_EQ(19, write("  no wrapping here "));
    EXPECT_EQ("  no wrapping here ", output());
    EXPECT_EQ(7, asWrap(wrap_)->column);
}

// Measure-only still writes "abc" unchanged but tracks column 3 and the in-word state. Once the
// flag is cleared, " def" reaches column 7 and " ghijk" would reach 13, more than 8, so that blank
// becomes the break.
TEST_F(WrapTest, MeasureOnlyCountsTheColumnForLaterWrapping) {
    open(8, 0, 0, WRAP_MEASURE_ONLY);
    EXPECT_EQ(3, write("abc"));
    EXPECT_EQ("abc", output());
    EXPECT_EQ(3, asWrap(wrap_)->column);
    EXPECT_EQ(WRAP_MEASURE_ONLY | WRAP_IN_WORD, asWrap(wrap_)->wrapFlags);

    asWrap(wrap_)->wrapFlags &= ~WRAP_MEASURE_ONLY;
    EXPECT_EQ(10, write(" def ghijk"));
    EXPECT_EQ("abc def\nghijk", output());
}

// The line feed resets the column, and the two blanks then count, so "  de" ends at column 4.
// After "x\n " the single blank leaves column 1 with the line-start state rather than in-word.
TEST_F(WrapTest, MeasureOnlyFollowsLineBreaksAndBlanks) {
    open(8, 0, 0, WRAP_MEASURE_ONLY);
    EXPECT_EQ(8, write("abc\n  de"));
    EXPECT_EQ(4, asWrap(wrap_)->column);
    EXPECT_EQ(WRAP_MEASURE_ONLY | WRAP_IN_WORD, asWrap(wrap_)->wrapFlags);
    EXPECT_EQ(3, write("x\n "));
    EXPECT_EQ(1, asWrap(wrap_)->column);
    EXPECT_EQ(WRAP_MEASURE_ONLY | WRAP_LINE_START, asWrap(wrap_)->wrapFlags);
}

// Blanks measured at the start of a line leave it at the limit with nothing
// visible yet; the first visible byte is still written.
TEST_F(WrapTest, AVisibleByteAfterMeasuredBlanksIsNotLost) {
    // Width 2 with three measured blanks leaves column 3, past the limit, with nothing visible on
    // the line. The "x" must still follow with no break inserted.
    open(2, 0, 0, WRAP_MEASURE_ONLY | WRAP_LINE_START);
    EXPECT_EQ(3, write("   "));
    asWrap(wrap_)->wrapFlags &= ~WRAP_MEASURE_ONLY;
    EXPECT_EQ(1, write("x"));
    EXPECT_EQ("   x", output());
}

// After the first break, "  br" is 2 indentation columns plus 2 letters, giving column 4. The
// unfinished word keeps WRAP_IN_WORD, so "own" continues it.
TEST_F(WrapTest, ColumnAndStateCarryAcrossWrites) {
    open(10, 1, 2);
    EXPECT_EQ(12, write("the quick br"));
    EXPECT_EQ(4, asWrap(wrap_)->column);  // the indentation counts
    EXPECT_EQ(WRAP_IN_WORD, asWrap(wrap_)->wrapFlags);
    EXPECT_EQ(13, write("own fox jumps"));
    EXPECT_EQ("the quick\n  brown\n  fox\n  jumps", output());
}

// These calls pass straight through: the memout stream's read gives -1, its flush and end test
// give 1, and the type's inner function returns the stream handed to wrapOpen.
TEST_F(WrapTest, ReadsFlushAndEndTestGoToTheInnerStream) {
    open(10);
    char byte;
    EXPECT_EQ(-1, streamRead(wrap_, &byte, 1));  // a memout stream refuses reads
    EXPECT_EQ(1, streamFlush(wrap_));
    EXPECT_EQ(1, streamEof(wrap_));
    EXPECT_EQ(inner_, wrapStreamType.inner(wrap_));
}

// The fixture pointers are set by hand, so TearDown still frees the pair. The end test gives 0
// after a full 3-byte read and 1 only after a read has returned 0.
TEST_F(WrapTest, ReadsComeFromTheInnerStream) {
    const char text[] = "abc";
    inner_ = memInOpen(text, 3);
    wrap_ = wrapOpen(inner_, 2, 0, 0, 0);
    char buffer[4] = {};
    EXPECT_EQ(3, streamRead(wrap_, buffer, 3));
    EXPECT_STREQ("abc", buffer);
    EXPECT_EQ(0, streamEof(wrap_));
    EXPECT_EQ(0, streamRead(wrap_, buffer, 3));
    EXPECT_EQ(1, streamEof(wrap_));
}

// Detaching before freeing leaves the memout open with "hello" kept, so the test must free inner_
// itself.
TEST_F(WrapTest, DetachedInnerStreamSurvivesTheWrapStream) {
    open(10);
    EXPECT_EQ(5, write("hello"));
    streamDetach(wrap_);
    streamFree(wrap_);
    wrap_ = nullptr;
    EXPECT_EQ(6, streamWrite(inner_, " world", 6));
    EXPECT_EQ("hello world", collected(inner_));
    streamFree(inner_);
}

// The failing allocator acts only inside the block, so the inner stream is opened and freed
// normally. liveBlocks 0 shows that the refused wrapOpen left nothing allocated.
TEST(WrapOpen, RefusesANullInnerStreamAndOutOfMemory) {
    EXPECT_EQ(nullptr, wrapOpen(nullptr, 10, 0, 0, 0));
    Stream* inner = memOutOpen(-1);
    ASSERT_NE(nullptr, inner);
    {
        test::FailingAllocator allocator;
        allocator.failAt(1, true);
        EXPECT_EQ(nullptr, wrapOpen(inner, 10, 0, 0, 0));
        EXPECT_EQ(0, allocator.liveBlocks());
    }
    streamFree(inner);
}

// Each wrap operation checks the stream's type and returns its refusal value on a memout. The
// length still being 0 after free shows that the memout was left intact.
TEST(WrapStreamTypeOperations, RefuseOtherStreams) {
    Stream* memout = memOutOpen(-1);
    ASSERT_NE(nullptr, memout);
    EXPECT_EQ(-1, wrapStreamType.write(memout, "x", 1));
    EXPECT_EQ(-1, wrapStreamType.read(memout, nullptr, 1));
    EXPECT_EQ(0, wrapStreamType.reopen(memout, "name", "w"));
    EXPECT_EQ(1, wrapStreamType.flush(memout));
    EXPECT_EQ(1, wrapStreamType.eof(memout));
    EXPECT_EQ(nullptr, wrapStreamType.inner(memout));
    wrapStreamType.free(memout);  // does nothing to a stream of another type
    EXPECT_EQ(0, memStreamLength(memout));
    streamFree(memout);
}

// --- A failing inner stream -------------------------------------------------------

// An inner stream that takes `budget` bytes in all and then fails every write.
struct LimitedStream {
    // This must stay the first member so that the Stream* handed to limitedWrite can be cast back
    // to LimitedStream*.
    Stream stream;
    int32_t budget;
    std::string* sink;
};

// Takes min(count, budget) and reports it, so writes can come up short. For example, with budget
// 10, "the quick" takes 9, the line feed takes 1, and the next write gets -1.
int32_t limitedWrite(Stream* stream, const void* data, int32_t count) {
    auto* limited = reinterpret_cast<LimitedStream*>(stream);
    if (limited->budget <= 0) return -1;
    int32_t taken = count < limited->budget ? count : limited->budget;
    limited->sink->append(static_cast<const char*>(data), static_cast<size_t>(taken));
    limited->budget -= taken;
    return taken;
}

// Used for both close and free: the LimitedStream lives on the test's stack and owns nothing.
void limitedNothing(Stream*) {}

const StreamType LIMITED_TYPE = {
    .open = nullptr,
    .reopen = nullptr,
    .read = nullptr,
    .write = limitedWrite,
    .flush = nullptr,
    .eof = nullptr,
    .inner = nullptr,
    .detach = nullptr,
    .close = limitedNothing,
    .free = limitedNothing,
};

// Budget 13 traced: 9 bytes of "the quick", the line feed, and two indentation blanks use 12.
// "brown" then gets 1 byte, a short write, so the count stops at 12, the line feed not being
// counted.
TEST(WrapStreamFailure, ReturnsWhatWasPutOutOrMinusOne) {
    struct Case {
        int32_t budget;
        int32_t expected;
        const char* output;
    };
    // "the quick brown" at width 10, indentation 2: "the quick", "\n", " ",
    // " ", "brown" reach the inner stream; the line feed is not counted. A
    // short write stops the write as a failed one does.
    const Case cases[] = {
        {0, -1, ""},
        {5, 5, "the q"},
        {9, 9, "the quick"},
        {10, 9, "the quick\n"},
        {11, 10, "the quick\n "},
        {13, 12, "the quick\n  b"},
        {100, 15, "the quick\n  brown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.budget);
        std::string sink;
        LimitedStream inner{};
        ASSERT_EQ(1, streamInit(&inner.stream, "limited", 0, &LIMITED_TYPE));
        inner.budget = c.budget;
        inner.sink = &sink;
        Stream* wrap = wrapOpen(&inner.stream, 10, 1, 2, 0);
        ASSERT_NE(nullptr, wrap);
        EXPECT_EQ(c.expected, streamWrite(wrap, "the quick brown", 15));
        EXPECT_EQ(c.output, sink);
        // Detaching first keeps freeing the wrap stream away from the stack-held inner stream,
        // which is then freed through its no-op free.
        streamDetach(wrap);
        streamFree(wrap);
        streamFree(&inner.stream);
    }
}

}  // namespace
}  // namespace plinth
