// The "zip" stream over memory streams: round trips in every format, zlib's
// own functions and the gzip program as oracles in both directions, the gzip
// header and trailer, pass-through, flushing, truncated input and the
// allocation failures of each direction.
#include "plinth/streams/zip_stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

#include "plinth/streams/memory_stream.h"
#include "tests/support/failing_allocator.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace plinth {
namespace {

using test::FailingAllocator;

// Same helper as for the wrap tests: an empty string for a length of zero or less.
std::string collected(Stream* memout) {
    int32_t length = memStreamLength(memout);
    if (length <= 0) return "";
    return std::string(reinterpret_cast<const char*>(memStreamData(memout)), static_cast<size_t>(length));
}

// Text that compresses the way real files do: words from a small vocabulary
// with random gaps, so both literals and matches occur.
std::string sampleText(size_t length, uint32_t seed = 1) {
    // Each word is followed by one byte from ' ' + 0..2. A fixed seed gives the same text every
    // run, and resize cuts the last word at exactly length bytes.
    static const char* const WORDS[] = {"stream", "ring", "buffer", "zip", "deflate", "the", "of", "plinth",
                                        "inflate", "header", "trailer", "42", "\n", ", "};
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < length) {
        text += WORDS[random() % (sizeof WORDS / sizeof WORDS[0])];
        text += static_cast<char>(' ' + random() % 3);
    }
    text.resize(length);
    return text;
}

// Compresses through a zip stream over a memout stream, in writes of `piece`
// bytes, and finishes.
std::string compress(const std::string& data, int32_t options, size_t piece = 1 << 20) {
    // With the default piece every test input goes in one write. Every write must report its full
    // count and zipFinish must return 1. The bytes are collected before streamFree, which frees
    // the memout along with the zip stream.
    Stream* memout = memOutOpen(-1);
    Stream* zip = zipOpen(memout, options | ZIP_COMPRESS);
    EXPECT_NE(nullptr, zip);
    for (size_t at = 0; at < data.size(); at += piece) {
        int32_t count = static_cast<int32_t>(std::min(piece, data.size() - at));
        EXPECT_EQ(count, streamWrite(zip, data.data() + at, count));
    }
    EXPECT_EQ(1, zipFinish(zip));
    std::string result = collected(memout);
    streamFree(zip);
    return result;
}

struct Expanded {
    std::string data;
    // Any positive result stays inside the read loop, so only 0 or -1 can end up here.
    int32_t last;  // the result of the read that ended the loop: 0 or -1
};

// Reads a zip stream over a memin stream in reads of `piece` bytes until a
// read returns 0 or -1.
Expanded expand(const std::string& compressed, int32_t options, int32_t piece = 65536) {
    // The loop ends at the first read of 0 or less. A stream that reports its end once and then -1
    // therefore shows last 0 here.
    Stream* memin = memInOpen(compressed.data(), static_cast<int32_t>(compressed.size()));
    Stream* zip = zipOpen(memin, options | ZIP_DECOMPRESS);
    EXPECT_NE(nullptr, zip);
    Expanded result{"", 0};
    std::string buffer(static_cast<size_t>(piece), '\0');
    int32_t got;
    while ((got = streamRead(zip, buffer.data(), piece)) > 0) result.data.append(buffer.data(), static_cast<size_t>(got));
    result.last = got;
    streamFree(zip);
    return result;
}

// The buffer is one byte larger than expected, so output of exactly the expected size fits and a
// longer result is not cut silently to the right length.
std::string zlibUncompress(const std::string& compressed, size_t expectedLength) {
    std::string out(expectedLength + 1, '\0');
    uLongf length = out.size();
    int result = uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                            reinterpret_cast<const Bytef*>(compressed.data()), compressed.size());
    EXPECT_EQ(Z_OK, result);
    out.resize(length);
    return out;
}

// Raw deflate or zlib data made by zlib itself.
std::string zlibDeflate(const std::string& data, int windowBits) {
    // Window bits 15 give zlib-wrapped data and -15 give raw deflate. deflateBound sizes the
    // buffer so that a single Z_FINISH call must return Z_STREAM_END.
    z_stream z{};
    EXPECT_EQ(Z_OK, deflateInit2(&z, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY));
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(Z_STREAM_END, deflate(&z, Z_FINISH));
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Low byte first. For example, 0x01020304 becomes the bytes 04 03 02 01.
std::string littleEndian32(uint32_t value) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(value >> (8 * i));
    return bytes;
}

// The eight-byte gzip trailer: the CRC-32 of the data and then its length modulo 2^32, both
// little-endian.
std::string gzipTrailer(const std::string& data) {
    uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()),
                                               static_cast<uInt>(data.size())));
    return littleEndian32(crc) + littleEndian32(static_cast<uint32_t>(data.size()));
}

// What the gzip program reads and writes: the header, raw deflate data, the trailer.
constexpr int32_t GZIP_MEMBER = ZIP_GZIP | ZIP_RAW;

// Compared verbatim with what compress writes for GZIP_MEMBER, and prepended to zlib's raw deflate
// in the reading tests.
const std::string GZIP_HEADER("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x0b", 10);

// --- Round trips --------------------------------------------------------------------

TEST(ZipStream, RoundTripsEveryFormat) {
    const std::string data = sampleText(100000);
    // Each format must shrink the sample below half its size, expand back exactly, and end with a
    // read of 0.
    for (int32_t format : {0, ZIP_RAW, ZIP_GZIP, ZIP_GZIP | ZIP_RAW}) {
        SCOPED_TRACE(format);
        std::string compressed = compress(data, format);
        EXPECT_LT(compressed.size(), data.size() / 2);
        Expanded expanded = expand(compressed, format);
        EXPECT_EQ(data, expanded.data);
        EXPECT_EQ(0, expanded.last);
    }
}

TEST(ZipStream, OneByteWritesAndReads) {
    const std::string data = sampleText(3000, 7);
    for (int32_t format : {0, ZIP_GZIP}) {
        // Writing one byte at a time must give the same compressed bytes as a single write, so the
        // output does not depend on write boundaries.
        std::string compressed = compress(data, format, 1);
        EXPECT_EQ(compressed, compress(data, format));
        Expanded expanded = expand(compressed, format, 1);
        EXPECT_EQ(data, expanded.data);
        EXPECT_EQ(0, expanded.last);
    }
}

TEST(ZipStream, ZlibFormatIsReadByUncompressAndReportsTheEndOnce) {
    const std::string data = sampleText(50000, 2);
    std::string compressed = compress(data, 0);
    ASSERT_FALSE(compressed.empty());
    EXPECT_EQ(0x78, static_cast<unsigned char>(compressed[0]));
    EXPECT_EQ(data, zlibUncompress(compressed, data.size()));

    Stream* zip = zipOpen(memInOpen(compressed.data(), static_cast<int32_t>(compressed.size())), ZIP_DECOMPRESS);
    std::string buffer(data.size() + 10, '\0');
    // A read larger than the data returns all of it. The next read reports the end with 0, and
    // every read after that fails with -1.
    EXPECT_EQ(static_cast<int32_t>(data.size()), streamRead(zip, buffer.data(), static_cast<int32_t>(buffer.size())));
    EXPECT_EQ(0, streamRead(zip, buffer.data(), 10));
    EXPECT_EQ(-1, streamRead(zip, buffer.data(), 10));
    streamFree(zip);
}

TEST(ZipStream, ReadsWhatZlibWrites) {
    const std::string data = sampleText(40000, 3);
    // The zip stream must accept zlib-wrapped, raw and gzip-framed data that zlib itself produced.
    EXPECT_EQ(data, expand(zlibDeflate(data, 15), 0).data);
    EXPECT_EQ(data, expand(zlibDeflate(data, -15), ZIP_RAW).data);
    EXPECT_EQ(data, expand(GZIP_HEADER + zlibDeflate(data, -15) + gzipTrailer(data), GZIP_MEMBER).data);
}

TEST(ZipStream, NothingWrittenProducesNothing) {
    for (int32_t format : {0, ZIP_GZIP}) {
        // With no bytes written, finishing produces no header or trailer at all, and reading an
        // empty input yields nothing.
        EXPECT_EQ("", compress("", format));
        Expanded expanded = expand("", format);
        EXPECT_EQ("", expanded.data);
    }
    // An empty zlib input ends at once.
    EXPECT_EQ(0, expand("", 0).last);
}

TEST(ZipStream, GzipRawHeaderIsTheTenDocumentedBytes) {
    const std::string data = sampleText(5000, 4);
    std::string compressed = compress(data, GZIP_MEMBER);
    ASSERT_GT(compressed.size(), 18u);
    EXPECT_EQ(GZIP_HEADER, compressed.substr(0, 10));
    // Raw deflate follows directly, then the trailer.
    std::string body = compressed.substr(10, compressed.size() - 18);
    z_stream z{};
    ASSERT_EQ(Z_OK, inflateInit2(&z, -15));
    std::string out(data.size() + 1, '\0');
    z.next_in = reinterpret_cast<Bytef*>(body.data());
    z.avail_in = static_cast<uInt>(body.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(Z_STREAM_END, inflate(&z, Z_FINISH));
    EXPECT_EQ(0u, z.avail_in);
    out.resize(z.total_out);
    inflateEnd(&z);
    EXPECT_EQ(data, out);
    EXPECT_EQ(gzipTrailer(data), compressed.substr(compressed.size() - 8));
}

// --- The gzip header and trailer on input ------------------------------------------

struct HeaderCase {
    const char* name;
    std::string header;
    bool accepted;
};

TEST(ZipStream, GzipHeadersAreCheckedAndSkipped) {
    const std::string data = "header cases share one body";
    const std::string body = zlibDeflate(data, -15) + gzipTrailer(data);
    // Each accepted header is followed by the same raw deflate body and trailer; only the cut
    // cases are fed alone.
    const HeaderCase cases[] = {
        {"plain", GZIP_HEADER, true},
        {"second magic byte", std::string("\x1f\x8c\x08\x00\0\0\0\0\0\x0b", 10), false},
        {"first magic byte", std::string("\x1e\x8b\x08\x00\0\0\0\0\0\x0b", 10), false},
        {"method 7", std::string("\x1f\x8b\x07\x00\0\0\0\0\0\x0b", 10), false},
        {"reserved flag 0x20", std::string("\x1f\x8b\x08\x20\0\0\0\0\0\x0b", 10), false},
        {"reserved flag 0x80", std::string("\x1f\x8b\x08\x80\0\0\0\0\0\x0b", 10), false},
        {"file name", std::string("\x1f\x8b\x08\x08\0\0\0\0\0\x03name.txt\0", 19), true},
        {"comment and name", std::string("\x1f\x8b\x08\x18\0\0\0\0\0\x03n\0c\0", 14), true},
        {"extra field", std::string("\x1f\x8b\x08\x04\0\0\0\0\0\x03\x03\0abc", 15), true},
        {"header crc", std::string("\x1f\x8b\x08\x02\0\0\0\0\0\x03\x12\x34", 12), true},
        {"cut within the header", std::string("\x1f\x8b\x08", 3), false},
        {"cut within the name", std::string("\x1f\x8b\x08\x08\0\0\0\0\0\x03na", 12), false},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cut-name case is 12 bytes long, so the size test alone would miss it. It ends inside
        // a name that is never terminated.
        bool cut = c.header.size() < 10 || c.name == std::string("cut within the name");
        std::string input = cut ? c.header : c.header + body;
        Stream* zip = zipOpen(memInOpen(input.data(), static_cast<int32_t>(input.size())), ZIP_DECOMPRESS | GZIP_MEMBER);
        char buffer[64];
        // One 64-byte read is enough, since the 27-byte body expands in full.
        int32_t got = streamRead(zip, buffer, sizeof buffer);
        if (c.accepted) {
            // A failed read returns -1 and must not become a negative string length.
            EXPECT_EQ(data, std::string(buffer, static_cast<size_t>(got > 0 ? got : 0)));
            EXPECT_EQ(0, streamRead(zip, buffer, sizeof buffer));
        } else {
            EXPECT_EQ(-1, got);
            EXPECT_EQ(-1, streamRead(zip, buffer, sizeof buffer));
        }
        streamFree(zip);
    }
}

TEST(ZipStream, GzipTrailerIsCheckedWhenPresent) {
    const std::string data = sampleText(20000, 5);
    const std::string member = compress(data, GZIP_MEMBER);
    const std::string withoutTrailer = member.substr(0, member.size() - 8);
    std::string badCrc = member;
    // Flips the lowest bit of the first CRC byte. The next change flips the lowest bit of the last
    // length byte.
    badCrc[member.size() - 8] ^= 1;
    std::string badLength = member;
    badLength[member.size() - 1] ^= 1;
    const std::string shortTrailer = member.substr(0, member.size() - 3);

    Expanded whole = expand(member, GZIP_MEMBER);
    EXPECT_EQ(data, whole.data);
    EXPECT_EQ(0, whole.last);
    // A member with no trailer at all is accepted with a clean end. Only a trailer that is present
    // but wrong or short is an error.
    Expanded bare = expand(withoutTrailer, GZIP_MEMBER);
    EXPECT_EQ(data, bare.data);
    EXPECT_EQ(0, bare.last);
    for (const std::string& bad : {badCrc, badLength, shortTrailer}) {
        Expanded expanded = expand(bad, GZIP_MEMBER);
        EXPECT_EQ(data, expanded.data);  // what was expanded is delivered,
        EXPECT_EQ(-1, expanded.last);    // and the end is never reported
    }
}

// --- Pass-through and flushing ----------------------------------------------------------

TEST(ZipStream, DirectionsLeftOffPassBytesThrough) {
    const std::string raw = "not compressed at all";
    // A direction not requested passes bytes through: this zip stream compresses on write, so
    // reads return the memin bytes unchanged, and the stream after it decompresses on read, so
    // writes go straight out.
    Stream* zip = zipOpen(memInOpen(raw.data(), static_cast<int32_t>(raw.size())), ZIP_COMPRESS);
    char buffer[64];
    EXPECT_EQ(static_cast<int32_t>(raw.size()), streamRead(zip, buffer, sizeof buffer));
    EXPECT_EQ(raw, std::string(buffer, raw.size()));
    EXPECT_EQ(0, streamRead(zip, buffer, sizeof buffer));
    streamFree(zip);

    Stream* memout = memOutOpen(-1);
    zip = zipOpen(memout, ZIP_DECOMPRESS);
    EXPECT_EQ(static_cast<int32_t>(raw.size()), streamWrite(zip, raw.data(), static_cast<int32_t>(raw.size())));
    EXPECT_EQ(raw, collected(memout));
    streamFree(zip);
}

TEST(ZipStream, FinishTwiceAndWriteAfterFinish) {
    Stream* memout = memOutOpen(-1);
    Stream* zip = zipOpen(memout, ZIP_COMPRESS);
    EXPECT_EQ(5, streamWrite(zip, "hello", 5));
    EXPECT_EQ(1, zipFinish(zip));
    std::string finished = collected(memout);
    EXPECT_EQ("hello", zlibUncompress(finished, 5));
    // A second finish returns 0 and a later write fails with -1, and neither adds to the memout.
    // zipFinish also returns 0 for a stream of another type and for null.
    EXPECT_EQ(0, zipFinish(zip));
    EXPECT_EQ(-1, streamWrite(zip, "more", 4));
    EXPECT_EQ(finished, collected(memout));
    EXPECT_EQ(0, zipFinish(memout));
    EXPECT_EQ(0, zipFinish(nullptr));
    streamFree(zip);
}

TEST(ZipStream, FlushMakesEverythingWrittenSoFarExpandable) {
    Stream* memout = memOutOpen(-1);
    Stream* zip = zipOpen(memout, ZIP_COMPRESS);
    // Flushing before anything was written puts no bytes out at all.
    EXPECT_EQ(1, streamFlush(zip));
    EXPECT_EQ(0, memStreamLength(memout));

    const std::string first = sampleText(30000, 6);
    EXPECT_EQ(static_cast<int32_t>(first.size()), streamWrite(zip, first.data(), static_cast<int32_t>(first.size())));
    EXPECT_EQ(1, streamFlush(zip));
    EXPECT_EQ(1, streamFlush(zip));  // a flush right after another is no error
    std::string prefix = collected(memout);

    z_stream z{};
    ASSERT_EQ(Z_OK, inflateInit(&z));
    std::string out(first.size() + 100, '\0');
    z.next_in = reinterpret_cast<Bytef*>(prefix.data());
    z.avail_in = static_cast<uInt>(prefix.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    // Z_OK rather than Z_STREAM_END: the flushed prefix expands to everything written so far even
    // though the compressed stream is not finished.
    EXPECT_EQ(Z_OK, inflate(&z, Z_SYNC_FLUSH));
    out.resize(z.total_out);
    inflateEnd(&z);
    EXPECT_EQ(first, out);

    EXPECT_EQ(5, streamWrite(zip, "tail.", 5));
    EXPECT_EQ(1, zipFinish(zip));
    EXPECT_EQ(1, streamFlush(zip));  // nothing left to push out after the end
    EXPECT_EQ(first + "tail.", zlibUncompress(collected(memout), first.size() + 5));
    streamFree(zip);
}

// --- Reading edge cases ----------------------------------------------------------------

TEST(ZipStream, AReadOfZeroBytesMarksTheEnd) {
    std::string compressed = compress("abc", 0);
    Stream* zip = zipOpen(memInOpen(compressed.data(), static_cast<int32_t>(compressed.size())), ZIP_DECOMPRESS);
    char buffer[8];
    // A zero-byte read is itself taken as the end report, so the next read fails even though data
    // remained.
    EXPECT_EQ(0, streamRead(zip, buffer, 0));
    EXPECT_EQ(-1, streamRead(zip, buffer, sizeof buffer));
    streamFree(zip);
}

TEST(ZipStream, TruncatedInputDeliversWhatExpandsThenFails) {
    const std::string data = sampleText(200000, 8);
    std::string compressed = compress(data, 0);
    std::string cut = compressed.substr(0, compressed.size() / 2);

    // Reads large enough to meet the end while producing bytes: no 0 at all.
    Expanded big = expand(cut, 0, 1 << 20);
    EXPECT_GT(big.data.size(), 0u);
    EXPECT_EQ(data.substr(0, big.data.size()), big.data);
    EXPECT_EQ(-1, big.last);

    // Input that ends where nothing can be expanded: the read that meets the
    // end returns 0 once, and every read after it -1.
    Stream* zip = zipOpen(memInOpen(compressed.data(), 2), ZIP_DECOMPRESS);
    char buffer[100];
    EXPECT_EQ(0, streamRead(zip, buffer, sizeof buffer));
    EXPECT_EQ(-1, streamRead(zip, buffer, sizeof buffer));
    streamFree(zip);
}

TEST(ZipStream, OnlyTheFirstCompressedStreamIsRead) {
    // Two complete zlib streams are concatenated; reading stops with a clean end after the first.
    std::string twice = compress("first", 0) + compress("second", 0);
    Expanded expanded = expand(twice, 0);
    EXPECT_EQ("first", expanded.data);
    EXPECT_EQ(0, expanded.last);
}

TEST(ZipStream, GarbageIsAReadError) {
    // Input that cannot be expanded fails on the first read, with nothing delivered.
    Expanded expanded = expand("this is not compressed data", 0);
    EXPECT_EQ("", expanded.data);
    EXPECT_EQ(-1, expanded.last);
}

// --- Life cycle ----------------------------------------------------------------------------

TEST(ZipStream, DetachFinishesAndLeavesTheInnerStreamOpen) {
    Stream* memout = memOutOpen(-1);
    Stream* zip = zipOpen(memout, ZIP_COMPRESS | ZIP_GZIP);
    EXPECT_EQ(4, streamWrite(zip, "kept", 4));
    EXPECT_EQ(memout, zipStreamType.inner(zip));
    // Detaching finishes the gzip data into the memout and leaves the memout open, so "!" lands
    // after the trailer and has to be stripped before expanding.
    streamDetach(zip);
    streamFree(zip);
    EXPECT_EQ(1, streamWriteString(memout, "!"));
    std::string bytes = collected(memout);
    EXPECT_EQ("kept", expand(bytes.substr(0, bytes.size() - 1), ZIP_GZIP).data);
    EXPECT_EQ('!', bytes.back());
    streamFree(memout);
}

TEST(ZipStream, FreeingCompletesTheDataAndFreesTheInnerStream) {
    FailingAllocator allocator;
    // liveBlocks 0 after one free shows that freeing the zip stream also freed the memout opened
    // inline and whatever zipOpen allocated, with both directions set.
    Stream* zip = zipOpen(memOutOpen(-1), ZIP_COMPRESS | ZIP_DECOMPRESS);
    ASSERT_NE(nullptr, zip);
    EXPECT_EQ(3, streamWrite(zip, "abc", 3));
    streamFree(zip);
    EXPECT_EQ(0, allocator.liveBlocks());
}

TEST(ZipOpen, RefusesANullInnerStream) { EXPECT_EQ(nullptr, zipOpen(nullptr, ZIP_COMPRESS)); }

// --- Allocation failures ----------------------------------------------------------------

TEST(ZipStream, OutOfMemoryInEachDirectionIsAnErrorAndLeaksNothing) {
    const std::string data = sampleText(10000, 9);
    const std::string compressed = compress(data, ZIP_GZIP);
    // Whatever allocation fails, every opened stream must be freed with nothing left live. If
    // opening fails, the memout or zip may be null.
    test::forEachFailurePoint([&](FailingAllocator& allocator) {
        Stream* memout = memOutOpen(-1);
        Stream* zip = memout == nullptr ? nullptr : zipOpen(memout, ZIP_COMPRESS | ZIP_GZIP);
        if (zip == nullptr) {
            streamFree(memout);
            EXPECT_EQ(0, allocator.liveBlocks());
            return;
        }
        int32_t written = streamWrite(zip, data.data(), static_cast<int32_t>(data.size()));
        zipFinish(zip);
        // After a failure, either the write reports -1 or the output differs from the compression
        // made without failures.
        if (allocator.failed())
            EXPECT_TRUE(written == -1 || collected(memout) != compressed);
        else
            EXPECT_EQ(compressed, collected(memout));
        streamFree(zip);
        EXPECT_EQ(0, allocator.liveBlocks());
    });
    test::forEachFailurePoint([&](FailingAllocator& allocator) {
        Stream* memin = memInOpen(compressed.data(), static_cast<int32_t>(compressed.size()));
        Stream* zip = memin == nullptr ? nullptr : zipOpen(memin, ZIP_DECOMPRESS | ZIP_GZIP);
        if (zip == nullptr) {
            streamFree(memin);
            EXPECT_EQ(0, allocator.liveBlocks());
            return;
        }
        // One byte more than the data, so a single read can return all of it.
        std::string buffer(data.size() + 1, '\0');
        int32_t got = streamRead(zip, buffer.data(), static_cast<int32_t>(buffer.size()));
        if (allocator.failed()) {
            // A read that hit an allocation failure returns -1, and the stream stays failed
            // afterwards.
            EXPECT_EQ(-1, got);
            EXPECT_EQ(-1, streamRead(zip, buffer.data(), 1));
        } else {
            EXPECT_EQ(static_cast<int32_t>(data.size()), got);
        }
        streamFree(zip);
        EXPECT_EQ(0, allocator.liveBlocks());
    });
}

TEST(ZipStream, AFullInnerStreamIsAWriteError) {
    std::mt19937 random(10);
    std::string data(1000, '\0');
    // Random bytes barely compress, so the compressed output exceeds the 100 bytes the memout
    // accepts.
    for (char& byte : data) byte = static_cast<char>(random());  // does not compress
    Stream* memout = memOutOpen(100);
    Stream* zip = zipOpen(memout, ZIP_COMPRESS);
    // Compressed bytes reach the inner stream only in blocks of 16384, on
    // flush or on finish.
    EXPECT_EQ(1000, streamWrite(zip, data.data(), 1000));
    EXPECT_EQ(0, memStreamLength(memout));
    // The flush fails with 0 once the memout stops at 100 bytes. Writes fail with -1 from then on,
    // while zipFinish still returns 1.
    EXPECT_EQ(0, streamFlush(zip));
    EXPECT_EQ(100, memStreamLength(memout));
    EXPECT_EQ(-1, streamWrite(zip, data.data(), 100));
    EXPECT_EQ(1, zipFinish(zip));  // finishing still counts as done
    streamFree(zip);
}

// --- The gzip program as an oracle ---------------------------------------------------------

TEST(ZipStream, GzipProgramReadsOurOutputAndWeReadItsOutput) {
    // Each length uses itself as the seed. "gzip -nc" stores no name, while plain "-c" stores the
    // file name, which exercises header skipping on input.
    if (!test::haveProgram("gzip")) GTEST_SKIP() << "gzip is not installed";
    test::TempDir dir;
    for (size_t length : {1u, 1000u, 70000u}) {
        SCOPED_TRACE(length);
        const std::string data = sampleText(length, static_cast<uint32_t>(length));
        ASSERT_TRUE(test::writeFile(dir.file("ours.gz"), compress(data, GZIP_MEMBER)));
        test::ProcessResult expandedByGzip = test::runShell("gzip -dc " + dir.file("ours.gz"));
        ASSERT_EQ(0, expandedByGzip.exitCode);
        EXPECT_EQ(data, expandedByGzip.out);

        ASSERT_TRUE(test::writeFile(dir.file("theirs"), data));
        test::ProcessResult gzipped = test::runShell("gzip -nc " + dir.file("theirs"));
        ASSERT_EQ(0, gzipped.exitCode);
        Expanded expanded = expand(gzipped.out, GZIP_MEMBER);
        EXPECT_EQ(data, expanded.data);
        EXPECT_EQ(0, expanded.last);
        // With a file name in the header too.
        test::ProcessResult named = test::runShell("gzip -c " + dir.file("theirs"));
        ASSERT_EQ(0, named.exitCode);
        EXPECT_EQ(data, expand(named.out, GZIP_MEMBER).data);
    }
}

}  // namespace
}  // namespace plinth
