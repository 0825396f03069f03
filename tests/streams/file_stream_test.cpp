/*
 * Exercises the file stream type through the generic stream calls: opening by path, short reads
 * and the end flag, writing and flushing, an error that outlasts the call that raised it,
 * reopening onto another file with its two ways of failing, closing before freeing, and allocation
 * failures inside open. Every test creates its files in a TempDir and checks them with writeFile
 * and readFile, so nothing depends on files outside it.
 */
#include "plinth/streams/file_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/failing_allocator.h"
#include "tests/support/temp_dir.h"

namespace plinth {
namespace {

using test::FailingAllocator;
using test::readFile;
using test::TempDir;
using test::writeFile;

TEST(FileStream, MissingFileDoesNotOpen) {
    TempDir dir;
    // A null type and fileStreamType fail alike for a missing path; the other tests open with a
    // null type and then treat the result as a FileStream.
    EXPECT_EQ(nullptr, streamOpen(dir.file("missing").c_str(), "rt", nullptr));
    EXPECT_EQ(nullptr, streamOpen(dir.file("missing").c_str(), "rt", &fileStreamType));
}

TEST(FileStream, ShortReadMeetsTheEnd) {
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file("three"), "abc"));
    Stream* stream = streamOpen(dir.file("three").c_str(), "rb", nullptr);
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ(dir.file("three"), text(&stream->name));
    char buffer[2];
    EXPECT_EQ(2, streamRead(stream, buffer, 2));
    // After two of the three bytes the end flag is still 0; it becomes 1 only once the second read
    // comes up short with one byte, and a read after that returns 0 rather than -1.
    EXPECT_EQ(0, streamEof(stream));
    EXPECT_EQ(1, streamRead(stream, buffer, 2));
    EXPECT_EQ('c', buffer[0]);
    EXPECT_EQ(1, streamEof(stream));
    EXPECT_EQ(0, streamRead(stream, buffer, 2));
    streamFree(stream);
}

TEST(FileStream, WritesAndFlushesToTheFile) {
    TempDir dir;
    Stream* stream = streamOpen(dir.file("out").c_str(), "wb", nullptr);
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ(1, streamWriteString(stream, "line\n"));
    EXPECT_EQ(1, streamPutChar(stream, 'x'));
    EXPECT_EQ(1, streamFlush(stream));
    EXPECT_EQ("line\nx", readFile(dir.file("out")));
    streamFree(stream);
}

TEST(FileStream, AnErrorStaysForEveryLaterTransfer) {
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file("in"), "abc"));
    Stream* stream = streamOpen(dir.file("in").c_str(), "rb", nullptr);
    char buffer[2];
    // The file is open for reading only, so the write fails; the later read fails too, which shows
    // the error stays on the stream, and the file keeps its bytes.
    EXPECT_EQ(-1, streamWrite(stream, "x", 1));
    EXPECT_EQ(-1, streamRead(stream, buffer, 2));
    EXPECT_EQ(-1, streamWrite(stream, "x", 1));
    streamFree(stream);
    EXPECT_EQ("abc", readFile(dir.file("in")));
}

TEST(FileStream, ReopenTakesTheNewFileAndName) {
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file("a"), "first"));
    ASSERT_TRUE(writeFile(dir.file("b"), "second"));
    Stream* stream = streamOpen(dir.file("a").c_str(), "rb", nullptr);
    ASSERT_EQ(1, streamReopen(stream, dir.file("b").c_str(), "rb"));
    EXPECT_EQ(dir.file("b"), text(&stream->name));
    char buffer[6];
    EXPECT_EQ(6, streamRead(stream, buffer, 6));
    EXPECT_EQ("second", std::string(buffer, 6));

    // A failed reopen loses the file: the stream stays open but does nothing.
    EXPECT_EQ(0, streamReopen(stream, dir.file("missing").c_str(), "rb"));
    // The stream keeps STREAM_OPEN with a null file, so every call still reaches the type and each
    // one refuses: transfers give -1, flush 0, eof 1, and even a reopen of an existing file fails.
    EXPECT_EQ(nullptr, reinterpret_cast<FileStream*>(stream)->file);
    EXPECT_NE(0u, stream->flags & STREAM_OPEN);
    EXPECT_EQ(-1, streamRead(stream, buffer, 1));
    EXPECT_EQ(-1, streamWrite(stream, "x", 1));
    EXPECT_EQ(0, streamFlush(stream));
    EXPECT_EQ(1, streamEof(stream));
    EXPECT_EQ(0, streamReopen(stream, dir.file("a").c_str(), "rb"));
    streamFree(stream);
}

TEST(FileStream, ReopenWhoseNameCannotBeStoredClosesTheStream) {
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file("a"), "first"));
    std::string longName = dir.file(std::string(200, 'n'));
    ASSERT_TRUE(writeFile(longName, "second"));
    Stream* stream = streamOpen(dir.file("a").c_str(), "rb", nullptr);
    {
        FailingAllocator allocator;
        // The 200-character name needs an allocation to be stored; failing it makes this reopen
        // clear STREAM_OPEN as well as the file, unlike the missing-file case.
        allocator.failAt(1);
        EXPECT_EQ(0, streamReopen(stream, longName.c_str(), "rb"));
    }
    EXPECT_EQ(0u, stream->flags & STREAM_OPEN);
    EXPECT_EQ(nullptr, reinterpret_cast<FileStream*>(stream)->file);
    streamFree(stream);
}

TEST(FileStream, CloseThenFreeClosesOnce) {
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file("a"), "abc"));
    Stream* stream = streamOpen(dir.file("a").c_str(), "rb", nullptr);
    streamClose(stream);
    // Close leaves a null file behind, so the free that follows finds nothing to close.
    EXPECT_EQ(nullptr, reinterpret_cast<FileStream*>(stream)->file);
    EXPECT_EQ(1, streamEof(stream));
    streamFree(stream);  // a second fclose would be caught by the sanitizer build
}

TEST(FileStream, OutOfMemoryClosesTheFile) {
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file("a"), "abc"));
    for (int32_t n = 1; n <= 2; ++n) {
        FailingAllocator allocator;
        allocator.failAt(n);  // the record, then the name
        EXPECT_EQ(nullptr, streamOpen(dir.file("a").c_str(), "rb", nullptr));
        // No live blocks means a record allocated before a failed name was released again.
        EXPECT_EQ(0, allocator.liveBlocks());
    }
}

}  // namespace
}  // namespace plinth
