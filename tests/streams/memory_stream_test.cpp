/*
 * Tests the two memory stream types: memin reads a caller's byte range in place, and memout
 * collects writes in a growing block, optionally up to a limit. It pins down when each reports the
 * end, checks memin's line reading against a byte-at-a-time reference built on streamGetByte and
 * streamUngetByte, makes sure memStreamLength, memStreamData and the memory type's own callbacks
 * refuse other streams, and runs the opens and a growing write under failing allocations.
 */
#include "plinth/streams/memory_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plinth/streams/file_stream.h"
#include "tests/support/failing_allocator.h"
#include "tests/support/temp_dir.h"

namespace plinth {
namespace {

using test::FailingAllocator;
using test::forEachFailurePoint;

TEST(MemoryStream, MemInReadsToTheEndInTwoSteps) {
    const char bytes[] = "hello";
    Stream* in = memInOpen(bytes, 5);
    ASSERT_NE(nullptr, in);
    EXPECT_STREQ("memin", text(&in->name));
    char buffer[2];
    EXPECT_EQ(0, streamRead(in, buffer, 0));  // no bytes asked: not the end
    EXPECT_EQ(2, streamRead(in, buffer, 2));
    EXPECT_EQ(2, streamRead(in, buffer, 2));
    EXPECT_EQ(1, streamRead(in, buffer, 2));
    EXPECT_EQ('o', buffer[0]);
    // Unlike a file stream, the short read of one byte does not set the end; only the following
    // read of nothing does, and every read after that fails with -1.
    EXPECT_EQ(0, streamEof(in));
    EXPECT_EQ(0, streamRead(in, buffer, 2));
    EXPECT_EQ(1, streamEof(in));
    EXPECT_EQ(-1, streamRead(in, buffer, 2));
    EXPECT_EQ(0, streamFlush(in));
    EXPECT_EQ(-1, streamWrite(in, "x", 1));
    streamFree(in);
    EXPECT_STREQ("hello", bytes);

    Stream* empty = memInOpen("", 0);
    ASSERT_NE(nullptr, empty);
    // An empty source behaves the same way: the first read gives 0 and the second -1.
    EXPECT_EQ(0, streamRead(empty, buffer, 2));
    EXPECT_EQ(-1, streamRead(empty, buffer, 2));
    streamFree(empty);

    EXPECT_EQ(nullptr, memInOpen(nullptr, 3));
    EXPECT_EQ(nullptr, memInOpen("abc", -1));
}

TEST(MemoryStream, MemInReadsLinesWithoutCopying) {
    const char text[] = "one\ntwo";
    Stream* in = memInOpen(text, 7);
    EXPECT_EQ(7, memStreamLength(in));
    // The data pointer is the caller's own array, so lines are read from it without a copy.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(text), memStreamData(in));
    StringBuffer line;
    init(&line);
    EXPECT_STREQ("one", streamReadLineBuffer(in, &line));
    EXPECT_STREQ("two", streamReadLineBuffer(in, &line));
    EXPECT_EQ(nullptr, streamReadLineBuffer(in, &line));
    release(&line);
    streamFree(in);
}

// The line reading of the stream core, one byte at a time as documented.
int32_t readLineByteByByte(Stream* stream, char* buffer, int32_t size) {
    int32_t stored = 0;
    // At most size - 1 bytes are stored so the terminator fits; with size 1 nothing is read and
    // the call still returns 1.
    while (stored < size - 1) {
        int32_t byte = streamGetByte(stream);
        if (byte < 0) break;
        if (byte == 0) {
            // A 0 byte is pushed back and ends the line, so every later call meets it first,
            // stores nothing and returns 0; the input after it is never reached.
            streamUngetByte(stream, 0);
            break;
        }
        buffer[stored++] = static_cast<char>(byte);
        if (byte == '\n') break;
    }
    buffer[stored] = '\0';
    return stored > 0 || size == 1 ? 1 : 0;
}

// Memory streams hand lines over a run at a time; the outcome must be that of
// reading byte by byte: the same lines, the same 0 byte left pushed back, the
// same end.
TEST(MemoryStream, LinesComeOutAsIfReadByteByByte) {
    // The input mixes a CR LF ending, an empty line, a line longer than the small sizes, a 0 byte
    // in the middle and a last line without a line feed.
    const char bytes[] = "one\ntwo\r\n\nlong line here\nz\0after\nend";
    const std::string input(bytes, sizeof bytes - 1);
    for (int32_t size : {1, 2, 3, 5, 8, 64}) {
        SCOPED_TRACE(size);
        Stream* fast = memInOpen(input.data(), static_cast<int32_t>(input.size()));
        Stream* slow = memInOpen(input.data(), static_cast<int32_t>(input.size()));
        std::vector<char> a(static_cast<size_t>(size)), b(static_cast<size_t>(size));
        // Forty calls run well past the 0 byte, so the stuck state after it is compared as well.
        for (int call = 0; call < 40; ++call) {
            ASSERT_EQ(readLineByteByByte(slow, b.data(), size), streamReadLine(fast, a.data(), size));
            ASSERT_STREQ(b.data(), a.data());
            ASSERT_EQ(slow->pushbackCount, fast->pushbackCount);
            ASSERT_EQ(streamEof(slow), streamEof(fast));
        }
        streamFree(fast);
        streamFree(slow);
    }
    Stream* out = memOutOpen(-1);
    char buffer[8] = "x";
    EXPECT_EQ(0, streamReadLine(out, buffer, sizeof buffer));  // memout cannot be read
    // Even a failed line read leaves an empty string in the buffer.
    EXPECT_STREQ("", buffer);
    streamFree(out);
}

TEST(MemoryStream, MemOutCollectsWrites) {
    Stream* out = memOutOpen(-1);
    ASSERT_NE(nullptr, out);
    EXPECT_STREQ("memout", text(&out->name));
    EXPECT_EQ(nullptr, memStreamData(out));  // nothing written yet
    EXPECT_EQ(0, memStreamLength(out));
    EXPECT_EQ(2, streamWrite(out, "ab", 2));
    EXPECT_EQ(1, streamWriteString(out, "cd"));
    EXPECT_EQ(4, memStreamLength(out));
    EXPECT_EQ("abcd", std::string(reinterpret_cast<char*>(memStreamData(out)), 4));
    EXPECT_EQ(1, streamFlush(out));
    EXPECT_EQ(1, streamEof(out));
    char buffer[4];
    EXPECT_EQ(-1, streamRead(out, buffer, 4));
    // Closing keeps the collected bytes; they stay readable through the queries until the free.
    streamClose(out);
    EXPECT_EQ(4, memStreamLength(out));
    EXPECT_EQ("abcd", std::string(reinterpret_cast<char*>(memStreamData(out)), 4));
    streamFree(out);
}

TEST(MemoryStream, MemOutStopsAtItsLimit) {
    Stream* out = memOutOpen(10);
    // Ten bytes fit under the limit, so the 15-byte write is cut to 10; from then on every write
    // fails, and streamWriteString reports that as 0.
    EXPECT_EQ(10, streamWrite(out, "0123456789abcde", 15));
    EXPECT_EQ(-1, streamWrite(out, "f", 1));
    EXPECT_EQ(-1, streamWrite(out, "g", 1));
    EXPECT_EQ(0, streamWriteString(out, "h"));
    EXPECT_EQ(10, memStreamLength(out));
    EXPECT_EQ("0123456789", std::string(reinterpret_cast<char*>(memStreamData(out)), 10));
    streamFree(out);
}

TEST(MemoryStream, QueriesRejectOtherStreams) {
    test::TempDir dir;
    ASSERT_TRUE(test::writeFile(dir.file("f"), "x"));
    Stream* file = streamOpen(dir.file("f").c_str(), "rb", nullptr);
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(-1, memStreamLength(file));
    EXPECT_EQ(nullptr, memStreamData(file));
    EXPECT_EQ(-1, memStreamLength(nullptr));
    EXPECT_EQ(nullptr, memStreamData(nullptr));
    // The memory type's own operations refuse a stream of another type.
    char buffer[1];
    EXPECT_EQ(-1, memoryStreamType.read(file, buffer, 1));
    EXPECT_EQ(-1, memoryStreamType.write(file, "x", 1));
    EXPECT_EQ(0, memoryStreamType.flush(file));
    streamFree(file);
}

TEST(MemoryStream, OutOfMemoryLeavesNothingBehind) {
    // Under each failure point either open may come back null; streamFree takes null, so both are
    // freed either way and no block may stay live.
    forEachFailurePoint([](FailingAllocator& allocator) {
        Stream* in = memInOpen("abc", 3);
        Stream* out = memOutOpen(-1);
        if (allocator.failed()) {
            streamFree(in);
            streamFree(out);
        } else {
            ASSERT_NE(nullptr, in);
            ASSERT_NE(nullptr, out);
            streamFree(in);
            streamFree(out);
        }
        EXPECT_EQ(0, allocator.liveBlocks());
    });

    // A write that needs growth and cannot get it fails for good.
    Stream* out = memOutOpen(-1);
    EXPECT_EQ(1, streamPutChar(out, 'a'));
    {
        FailingAllocator allocator;
        allocator.failAt(1);
        // The second byte needs the block to grow; once that growth fails, the write fails again
        // with the allocator back to normal and the length stays 1.
        EXPECT_EQ(-1, streamWrite(out, "bc", 2));
    }
    EXPECT_EQ(-1, streamWrite(out, "bc", 2));
    EXPECT_EQ(1, memStreamLength(out));
    streamFree(out);
}

}  // namespace
}  // namespace plinth
