/*
 * Tests the stream core against a StreamType made of scripted callbacks that record what the core
 * asks of them. Scripted allocates one ScriptStream, points its record fields at its own members
 * and frees it at the end unless the test already did; scriptOpen makes bare records for
 * streamOpen and counts their closes and frees in globals. The tests follow the pushback of up to
 * four bytes, reads that use pushback before the type, write results, line reading into a buffer
 * or a StringBuffer, streamReadIntoRing, closed and null streams, filters with an inner stream,
 * and cleanup when open fails.
 */
#include "plinth/streams/stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plinth/core/memory.h"
#include "tests/support/failing_allocator.h"

namespace plinth {
namespace {

using test::FailingAllocator;

// A stream type driven by the test: it reads from a script in chunks of at
// most `chunk` bytes, records each read's count, takes writes up to a limit,
// and, as a filter, may hold an inner stream.
struct ScriptStream {
    // Must stay the first member: script() turns the Stream* given to each callback back into the
    // record.
    Stream stream;
    const std::string* input;
    size_t position;
    int32_t chunk;
    bool ended;
    std::vector<int32_t>* readCounts;
    std::string* written;
    int32_t writeRoom;  // bytes the next writes may still take; -1 makes them fail
    int32_t* closes;
    int32_t* frees;
    Stream* inner;
};

ScriptStream* script(Stream* stream) { return reinterpret_cast<ScriptStream*>(stream); }

int32_t scriptRead(Stream* stream, void* buffer, int32_t count) {
    ScriptStream* s = script(stream);
    // Every count is logged, 0 included, so tests can see which calls the core passed on.
    if (s->readCounts != nullptr) s->readCounts->push_back(count);
    size_t left = s->input->size() - s->position;
    auto n = static_cast<int32_t>(std::min<size_t>({left, static_cast<size_t>(count),
                                                    static_cast<size_t>(s->chunk)}));
    std::memcpy(buffer, s->input->data() + s->position, static_cast<size_t>(n));
    s->position += static_cast<size_t>(n);
    // Only a request for bytes that gets none marks the end, so a read of 0 never does.
    if (n == 0 && count > 0) s->ended = true;
    return n;
}

int32_t scriptWrite(Stream* stream, const void* bytes, int32_t count) {
    ScriptStream* s = script(stream);
    if (s->writeRoom < 0) return -1;
    // A write takes at most writeRoom bytes, which gives partial and zero writes on demand.
    int32_t n = std::min(count, s->writeRoom);
    s->written->append(static_cast<const char*>(bytes), static_cast<size_t>(n));
    s->writeRoom -= n;
    return n;
}

int32_t scriptFlush(Stream*) { return 1; }
int32_t scriptEof(Stream* stream) { return script(stream)->ended ? 1 : 0; }
Stream* scriptInner(Stream* stream) { return script(stream)->inner; }
void scriptDetach(Stream* stream) { script(stream)->inner = nullptr; }
void scriptClose(Stream* stream) {
    ++*script(stream)->closes;
    streamFree(script(stream)->inner);  // a filter closes what it works on
    script(stream)->inner = nullptr;
}
void scriptFree(Stream* stream) {
    ++*script(stream)->frees;
    // The record itself is freed here, so nothing may touch the stream after its free.
    memFree(stream);
}

// These are globals because open gets no context; scriptOpen's records log their closes and frees
// here.
std::string* openedInput;  // what scriptOpen gives the streams it makes
int32_t openCloses, openFrees;

Stream* scriptOpen(const char*, const char*);

constexpr StreamType scriptType = {
    .open = scriptOpen,
    .reopen = nullptr,
    .read = scriptRead,
    .write = scriptWrite,
    .flush = scriptFlush,
    .eof = scriptEof,
    .inner = scriptInner,
    .detach = scriptDetach,
    .close = scriptClose,
    .free = scriptFree,
};

Stream* scriptOpen(const char*, const char*) {
    auto* s = static_cast<ScriptStream*>(memAlloc(sizeof(ScriptStream)));
    if (s == nullptr) return nullptr;
    // Zeroing leaves readCounts null, so reads through an opened record are not logged.
    std::memset(s, 0, sizeof *s);
    s->input = openedInput;
    s->chunk = 1 << 30;
    s->closes = &openCloses;
    s->frees = &openFrees;
    return &s->stream;
}

// Owns one script stream with its records, freed at the end of the test.
struct Scripted {
    // A nonzero filter makes streamInit set the stream up as a filter. The record points at this
    // object's members, so a Scripted must stay where it was made.
    explicit Scripted(std::string text, int32_t filter = 0) : input(std::move(text)) {
        auto* s = static_cast<ScriptStream*>(memAlloc(sizeof(ScriptStream)));
        std::memset(s, 0, sizeof *s);
        *s = {.stream = {},
              .input = &input,
              .position = 0,
              .chunk = 1 << 30,
              .ended = false,
              .readCounts = &readCounts,
              .written = &written,
              .writeRoom = 1 << 30,
              .closes = &closes,
              .frees = &frees,
              .inner = nullptr};
        EXPECT_EQ(1, streamInit(&s->stream, "script", filter, &scriptType));
        stream = &s->stream;
    }
    ~Scripted() {
        // A test that freed the stream itself has already bumped frees, and freeing again here
        // would free the record twice.
        if (frees == 0) streamFree(stream);
    }
    ScriptStream* record() { return script(stream); }

    std::string input;
    std::vector<int32_t> readCounts;
    std::string written;
    int32_t closes = 0;
    int32_t frees = 0;
    Stream* stream = nullptr;
};

std::string readAll(Stream* stream) {
    std::string out;
    int32_t byte;
    while ((byte = streamGetByte(stream)) >= 0) out += static_cast<char>(byte);
    return out;
}

TEST(Stream, InitSetsFlagsAndName) {
    Scripted plain("");
    EXPECT_EQ(STREAM_READABLE | STREAM_WRITABLE | STREAM_OPEN, plain.stream->flags);
    EXPECT_STREQ("script", text(&plain.stream->name));
    EXPECT_EQ(3u, streamMode(plain.stream));
    Scripted filter("", 1);
    EXPECT_EQ(0x30003u, filter.stream->flags);
}

TEST(Stream, UngetKeepsTheLastFourAndReadsThemInOrder) {
    Scripted s("xyz");
    // Only the last four of six bytes fit; they are read back in the order given, before the
    // input.
    EXPECT_EQ(4, streamUnget(s.stream, "abcdef", 6));
    EXPECT_EQ("cdefxyz", readAll(s.stream));

    Scripted t("z");
    EXPECT_EQ(1, streamUngetByte(t.stream, 'a'));
    // Each single byte goes in front of what was pushed before, so b comes out before a.
    EXPECT_EQ(1, streamUngetByte(t.stream, 'b'));
    EXPECT_EQ("baz", readAll(t.stream));
    EXPECT_EQ(0, streamUnget(t.stream, "a", 0));
    EXPECT_EQ(0, streamUnget(nullptr, "a", 1));
}

TEST(Stream, ReadServesPushbackThenTheType) {
    Scripted s("rest");
    streamUnget(s.stream, "ab", 2);
    char buffer[8] = {};
    // Two bytes come from pushback, so the type is asked for the other three.
    EXPECT_EQ(5, streamRead(s.stream, buffer, 5));
    EXPECT_STREQ("abres", buffer);

    // At the end, pushed-back bytes come back without asking the type.
    Scripted ended("");
    ended.record()->ended = true;
    streamUnget(ended.stream, "ab", 2);
    EXPECT_EQ(2, streamRead(ended.stream, buffer, 8));
    EXPECT_TRUE(ended.readCounts.empty());

    // Count 0 goes to the type even with bytes pushed back; negative fails.
    EXPECT_EQ(0, streamRead(s.stream, buffer, 0));
    streamUnget(s.stream, "q", 1);
    EXPECT_EQ(0, streamRead(s.stream, buffer, 0));
    // The type saw the 3 from above and both zero-count reads, the second of which leaves q pushed
    // back.
    EXPECT_EQ((std::vector<int32_t>{3, 0, 0}), s.readCounts);
    // A negative count fails and consumes nothing, so q is still there.
    EXPECT_EQ(-1, streamRead(s.stream, buffer, -1));
    EXPECT_EQ('q', streamGetByte(s.stream));
}

TEST(Stream, WritesReportWholePartialOrNothing) {
    Scripted s("");
    EXPECT_EQ(1, streamWriteString(s.stream, ""));
    EXPECT_EQ(1, streamPutChar(s.stream, 0));
    EXPECT_EQ(1, streamPutChar(s.stream, 0x141));  // low 8 bits: 'A'
    EXPECT_EQ(1, streamWriteString(s.stream, "bc"));
    EXPECT_EQ(2, streamWrite(s.stream, "de", 2));
    EXPECT_EQ("Abcde", s.written);
    EXPECT_EQ(std::vector<int32_t>{}, s.readCounts);

    s.record()->writeRoom = 2;
    // Room for two makes streamWriteString return the partial count; with nothing taken or an
    // error it returns 0, while streamWrite reports the error as -1.
    EXPECT_EQ(2, streamWriteString(s.stream, "fgh"));
    EXPECT_EQ(0, streamWriteString(s.stream, "i"));  // nothing taken
    s.record()->writeRoom = -1;
    EXPECT_EQ(0, streamWriteString(s.stream, "j"));  // an error
    EXPECT_EQ(-1, streamWrite(s.stream, "j", 1));
    EXPECT_EQ(0, streamWriteString(s.stream, nullptr));
    EXPECT_EQ("Abcdefg", s.written);
}

TEST(Stream, ReadLineStopsAtLineFeedSizeOrZeroByte) {
    char buffer[8];
    Scripted s("ab\ncd");
    // Size 1 has room only for the terminator, so the call succeeds with an empty string and
    // consumes nothing; size 2 takes one byte.
    EXPECT_EQ(1, streamReadLine(s.stream, buffer, 1));
    EXPECT_STREQ("", buffer);
    EXPECT_EQ(1, streamReadLine(s.stream, buffer, 2));
    EXPECT_STREQ("a", buffer);
    EXPECT_EQ(1, streamReadLine(s.stream, buffer, sizeof buffer));
    EXPECT_STREQ("b\n", buffer);
    EXPECT_EQ(1, streamReadLine(s.stream, buffer, sizeof buffer));
    EXPECT_STREQ("cd", buffer);
    EXPECT_EQ(0, streamReadLine(s.stream, buffer, sizeof buffer));
    EXPECT_EQ(0, streamReadLine(s.stream, nullptr, 8));
    EXPECT_EQ(0, streamReadLine(s.stream, buffer, 0));

    Scripted zero(std::string("ab\0cd", 5));
    EXPECT_EQ(1, streamReadLine(zero.stream, buffer, sizeof buffer));
    EXPECT_STREQ("ab", buffer);
    for (int i = 0; i < 3; ++i) {
        // The 0 byte ends the first line and is left unread, so every later call stops on it at
        // once and returns 0.
        EXPECT_EQ(0, streamReadLine(zero.stream, buffer, sizeof buffer));
        EXPECT_STREQ("", buffer);
    }
}

TEST(Stream, ReadLineBufferStripsLineBreaks) {
    Scripted s("x\r\n\r\nabcd");
    StringBuffer line;
    init(&line);
    const char* empty = text(&line);
    EXPECT_STREQ("x", streamReadLineBuffer(s.stream, &line));
    // The empty line between two CR LF endings returns the buffer's shared empty text, the same
    // pointer as before any read.
    EXPECT_EQ(empty, streamReadLineBuffer(s.stream, &line));  // the shared empty string
    EXPECT_STREQ("abcd", streamReadLineBuffer(s.stream, &line));
    EXPECT_EQ(nullptr, streamReadLineBuffer(s.stream, &line));
    release(&line);
}

TEST(Stream, ReadLineBufferGrowsForLongLines) {
    std::string longLine(10000, 'q');
    longLine[5000] = '\r';  // a carriage return inside a line is kept
    Scripted s(longLine + "\nend");
    char storage[16];
    StringBuffer line;
    // The line starts in 16 bytes of caller storage and must grow to hold 10000.
    initWithStorage(&line, storage, sizeof storage);
    EXPECT_EQ(longLine, streamReadLineBuffer(s.stream, &line));
    EXPECT_STREQ("end", streamReadLineBuffer(s.stream, &line));
    release(&line);
}

TEST(Stream, ReadLineBufferOutOfMemoryKeepsThePartRead) {
    Scripted s(std::string(200, 'a') + "\n");
    char storage[16];
    StringBuffer line;
    initWithStorage(&line, storage, sizeof storage);
    {
        FailingAllocator allocator;
        allocator.failAt(1);
        EXPECT_EQ(nullptr, streamReadLineBuffer(s.stream, &line));
        // The first allocation is the growth past the caller's 16 bytes, so the 15 bytes that fit
        // stay in the buffer and the call returns null without a leak.
        EXPECT_EQ(std::string(15, 'a'), text(&line));
        EXPECT_EQ(0, allocator.liveBlocks());
    }
    // The next call starts a fresh line from where reading stopped, giving the other 185 bytes.
    EXPECT_EQ(std::string(185, 'a'), streamReadLineBuffer(s.stream, &line));
    release(&line);
}

TEST(Stream, ReadIntoRingMovesChunksOfAtMost1024) {
    std::string data(3000, 'd');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    Scripted s(data);
    RingBuffer ring;
    ringInit(&ring);
    EXPECT_EQ(0, streamReadIntoRing(s.stream, &ring, 0));
    EXPECT_EQ(2 * 1024 + 952, streamReadIntoRing(s.stream, &ring, 2 * 1024 + 952));
    // The count of 0 reaches the type; larger counts go in pieces of at most 1024: 1024, 1024 and
    // the 952 left.
    EXPECT_EQ((std::vector<int32_t>{0, 1024, 1024, 952}), s.readCounts);
    EXPECT_EQ(0, std::memcmp(ringMakeContiguous(&ring), data.data(), 3000));
    ringRelease(&ring);

    // All of a stream that delivers in odd pieces, then nothing more.
    Scripted all(data);
    all.record()->chunk = 700;
    ringInit(&ring);
    // A count of -1 reads until the type returns nothing, here from pieces of 700; a second call
    // then finds no more.
    EXPECT_EQ(3000, streamReadIntoRing(all.stream, &ring, -1));
    EXPECT_EQ(0, std::memcmp(ringMakeContiguous(&ring), data.data(), 3000));
    EXPECT_EQ(0, streamReadIntoRing(all.stream, &ring, -1));
    ringRelease(&ring);
}

TEST(Stream, ReadIntoRingStopsAtTheLimitOrWhenGrowthFails) {
    Scripted s(std::string(5000, 'x'));
    RingBuffer ring;
    ringInit(&ring);
    ring.maxSize = 1500;
    // The ring limit of 1500 ends the read even though 3500 bytes remain.
    EXPECT_EQ(1500, streamReadIntoRing(s.stream, &ring, -1));
    EXPECT_EQ(1500, ringCount(&ring));
    ringRelease(&ring);

    ringInit(&ring);
    FailingAllocator allocator;
    allocator.failAt(1);
    // With the first ring allocation failing, nothing is read and the ring keeps no storage.
    EXPECT_EQ(0, streamReadIntoRing(s.stream, &ring, -1));
    EXPECT_EQ(nullptr, ring.data);
    EXPECT_EQ(0, allocator.liveBlocks());
}

TEST(Stream, ClosedOrNullStreamsRefuseEverything) {
    Scripted s("abc");
    char buffer[4];
    streamUnget(s.stream, "z", 1);
    streamClose(s.stream);
    streamClose(s.stream);
    // A second close does nothing; the first one dropped the pushed-back byte.
    EXPECT_EQ(1, s.closes);
    EXPECT_EQ(0, s.stream->pushbackCount);
    EXPECT_EQ(1, streamEof(s.stream));
    EXPECT_EQ(-1, streamRead(s.stream, buffer, 1));
    EXPECT_EQ(-1, streamWrite(s.stream, "a", 1));
    EXPECT_EQ(0, streamWriteString(s.stream, "a"));
    EXPECT_EQ(0, streamFlush(s.stream));
    EXPECT_EQ(-1, streamGetByte(s.stream));
    EXPECT_EQ(0, streamUngetByte(s.stream, 'a'));
    streamFree(s.stream);
    EXPECT_EQ(1, s.closes);  // freeing does not close a second time
    EXPECT_EQ(1, s.frees);

    // A null stream reads as being at its end and fails every other call; close, detach and free
    // ignore it.
    EXPECT_EQ(1, streamEof(nullptr));
    EXPECT_EQ(-1, streamRead(nullptr, buffer, 1));
    EXPECT_EQ(0, streamFlush(nullptr));
    EXPECT_EQ(0, streamReopen(nullptr, "a", "r"));
    streamClose(nullptr);
    streamDetach(nullptr);
    streamFree(nullptr);
}

TEST(Stream, DetachedFilterLeavesItsInnerStreamOpen) {
    Scripted inner("inner");
    Scripted filter("", 1);
    filter.record()->inner = inner.stream;
    streamDetach(filter.stream);
    // Detach clears both STREAM_OPEN and STREAM_FILTER, so freeing the filter leaves the inner
    // stream unclosed and still readable.
    EXPECT_EQ(0u, filter.stream->flags & (STREAM_OPEN | STREAM_FILTER));
    streamFree(filter.stream);
    EXPECT_EQ(0, inner.closes);
    EXPECT_EQ("inner", readAll(inner.stream));

    // Detach does nothing to a stream that is not a filter.
    streamDetach(inner.stream);
    EXPECT_NE(0u, inner.stream->flags & STREAM_OPEN);

    // An attached filter takes its inner stream along.
    Scripted attached("", 1);
    Scripted second("");
    attached.record()->inner = second.stream;
    // Freeing the attached filter runs its close, which frees the inner stream; second's
    // destructor then sees frees set and skips its own free.
    streamFree(attached.stream);
    EXPECT_EQ(1, second.frees);
}

TEST(Stream, OpenSetsUpTheRecordOrReleasesIt) {
    std::string input = "opened";
    openedInput = &input;
    openCloses = openFrees = 0;
    Stream* stream = streamOpen("the name", "r", &scriptType);
    ASSERT_NE(nullptr, stream);
    // streamOpen stores the name it was given on the record the type made.
    EXPECT_STREQ("the name", text(&stream->name));
    EXPECT_EQ("opened", readAll(stream));
    streamFree(stream);

    constexpr StreamType cannotOpen = {};
    // A type with no open callback gives no stream.
    EXPECT_EQ(nullptr, streamOpen("x", "r", &cannotOpen));

    // The record comes first, then the name: failing the name releases the record.
    FailingAllocator allocator;
    allocator.failAt(2);
    openCloses = openFrees = 0;
    EXPECT_EQ(nullptr, streamOpen("the name", "r", &scriptType));
    // The record is closed and freed through the type, once each.
    EXPECT_EQ(1, openCloses);
    EXPECT_EQ(1, openFrees);
    EXPECT_EQ(0, allocator.liveBlocks());
}

TEST(Stream, ReopenNeedsTheSlotAndAnOpenStream) {
    Scripted s("");
    EXPECT_EQ(0, streamReopen(s.stream, "other", "r"));
    // The failed reopen leaves the name as it was.
    EXPECT_STREQ("script", text(&s.stream->name));
}

}  // namespace
}  // namespace plinth
