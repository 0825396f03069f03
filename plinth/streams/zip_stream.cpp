#include "plinth/streams/zip_stream.h"

#include <zlib.h>

#include <cstddef>
#include <cstring>

#include "plinth/core/memory.h"
#include "plinth/streams/ring_buffer.h"

namespace plinth {

namespace {

// Bits of ZipStream::zipFlags: the options, then the state of each direction.
constexpr uint32_t DECOMPRESS = 0x1;
constexpr uint32_t COMPRESS = 0x2;
constexpr uint32_t GZIP = 0x4;
constexpr uint32_t RAW = 0x8;
constexpr uint32_t FINISHED = 0x10;      // the compressed data is complete; writes fail
constexpr uint32_t END_REPORTED = 0x20;  // a read returned 0; later reads return -1
constexpr uint32_t INNER_ENDED = 0x40;   // a read of the inner stream returned 0
constexpr uint32_t COMPLETE = 0x80;      // inflate reached the end of the compressed data
constexpr uint32_t READ_ERROR = 0x100;
constexpr uint32_t WRITE_ERROR = 0x200;

constexpr int32_t BUFFER_SIZE = 16384;
constexpr int COMPRESSION_LEVEL = 9;
constexpr int MEMORY_LEVEL = 8;
constexpr int WINDOW_BITS = 15;

// The gzip member header written before the compressed data: deflate, no
// flags, no modification time, no extra flags, operating system 11.
constexpr unsigned char GZIP_HEADER[10] = {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0B};
constexpr int32_t GZIP_TRAILER_SIZE = 8;
// Header flag bits.
constexpr int GZIP_HEADER_CRC = 0x02;
constexpr int GZIP_EXTRA = 0x04;
constexpr int GZIP_NAME = 0x08;
constexpr int GZIP_COMMENT = 0x10;
constexpr int GZIP_RESERVED = 0xE0;

struct ZipStream {
    Stream stream;  // must be first: a ZipStream* is a Stream*
    Stream* inner;  // null after detaching or closing
    int32_t bufferSize;
    z_stream* inflater;  // null until the first decompressing read
    z_stream* deflater;  // null until the first compressing write
    unsigned char* inputBuffer;   // compressed input, allocated with inflater
    unsigned char* outputBuffer;  // compressed output not yet written, allocated with deflater
    uint32_t zipFlags;
    // CRC-32 and length (mod 2^32) of the uncompressed data of a gzip member,
    // in each direction.
    uint32_t readCrc;
    uint32_t readLength;
    uint32_t writeCrc;
    uint32_t writeLength;
};

static_assert(offsetof(ZipStream, stream) == 0, "a ZipStream must begin with its Stream");

ZipStream* asZip(Stream* stream) {
    return stream != nullptr && stream->type == &zipStreamType ? reinterpret_cast<ZipStream*>(stream)
                                                               : nullptr;
}

bool has(const ZipStream* zip, uint32_t flag) { return (zip->zipFlags & flag) != 0; }

// zlib's working memory comes from the library's allocator.
voidpf zipAlloc(voidpf, uInt items, uInt size) {
    uint64_t bytes = static_cast<uint64_t>(items) * size;
    if (bytes == 0 || bytes > INT32_MAX) return Z_NULL;
    return memAlloc(static_cast<int32_t>(bytes));
}

void zipFree(voidpf, voidpf block) { memFree(block); }

// A zero-filled z_stream with the allocation hooks, or null.
z_stream* newZStream() {
    auto* z = static_cast<z_stream*>(memAlloc(sizeof(z_stream)));
    if (z == nullptr) return nullptr;
    std::memset(z, 0, sizeof *z);
    z->zalloc = zipAlloc;
    z->zfree = zipFree;
    z->opaque = Z_NULL;
    return z;
}

int windowBits(const ZipStream* zip) { return has(zip, RAW) ? -WINDOW_BITS : WINDOW_BITS; }

void addToChecksum(uint32_t* crc, uint32_t* length, const unsigned char* bytes, uint32_t count) {
    if (count == 0) return;
    *crc = static_cast<uint32_t>(crc32(*crc, bytes, count));
    *length += count;
}

// --- Reading --------------------------------------------------------------------

// The next byte of compressed input, refilling the input buffer from the inner
// stream when it is empty; -1 (with inner ended or read error set) when no
// byte comes.
int zipNextInputByte(ZipStream* zip) {
    z_stream* z = zip->inflater;
    if (z->avail_in == 0) {
        if (has(zip, INNER_ENDED | READ_ERROR)) return -1;
        int32_t got = streamRead(zip->inner, zip->inputBuffer, zip->bufferSize);
        if (got <= 0) {
            zip->zipFlags |= got == 0 ? INNER_ENDED : READ_ERROR;
            return -1;
        }
        z->next_in = zip->inputBuffer;
        z->avail_in = static_cast<uInt>(got);
    }
    --z->avail_in;
    return *z->next_in++;
}

// Skips `count` bytes of input, stopping early when no byte comes.
void zipSkipInput(ZipStream* zip, int32_t count) {
    while (count-- > 0 && zipNextInputByte(zip) >= 0) continue;
}

// Skips a zero-terminated field, terminator included.
void zipSkipZeroTerminated(ZipStream* zip) {
    while (zipNextInputByte(zip) > 0) continue;
}

// Consumes a gzip member header from the input; 0 when it is missing or
// malformed or the input ends within it.
int32_t zipReadGzipHeader(ZipStream* zip) {
    if (zipNextInputByte(zip) != 0x1F || zipNextInputByte(zip) != 0x8B) return 0;
    if (zipNextInputByte(zip) != Z_DEFLATED) return 0;
    int flags = zipNextInputByte(zip);
    if (flags < 0 || (flags & GZIP_RESERVED) != 0) return 0;
    zipSkipInput(zip, 6);  // modification time, extra flags, operating system
    if (flags & GZIP_EXTRA) {
        int low = zipNextInputByte(zip);
        int high = zipNextInputByte(zip);
        if (low >= 0 && high >= 0) zipSkipInput(zip, low | (high << 8));
    }
    if (flags & GZIP_NAME) zipSkipZeroTerminated(zip);
    if (flags & GZIP_COMMENT) zipSkipZeroTerminated(zip);
    if (flags & GZIP_HEADER_CRC) zipSkipInput(zip, 2);
    return !has(zip, INNER_ENDED | READ_ERROR);
}

// Checks the trailer that may follow a gzip member's compressed data. Input
// that ends right after the compressed data is accepted; a short trailer or a
// CRC-32 or length that differs from the data delivered is a read error.
void zipCheckGzipTrailer(ZipStream* zip) {
    unsigned char trailer[GZIP_TRAILER_SIZE];
    int32_t got = 0;
    for (int byte; got < GZIP_TRAILER_SIZE && (byte = zipNextInputByte(zip)) >= 0;)
        trailer[got++] = static_cast<unsigned char>(byte);
    if (got == 0) return;
    if (got < GZIP_TRAILER_SIZE || loadLittle32(trailer) != zip->readCrc ||
        loadLittle32(trailer + 4) != zip->readLength)
        zip->zipFlags |= READ_ERROR;
}

void zipEndInflate(ZipStream* zip) {
    if (zip->inflater != nullptr) {
        inflateEnd(zip->inflater);
        memFree(zip->inflater);
    }
    memFree(zip->inputBuffer);
    zip->inflater = nullptr;
    zip->inputBuffer = nullptr;
}

int32_t zipStartInflate(ZipStream* zip) {
    zip->inputBuffer = static_cast<unsigned char*>(memAlloc(zip->bufferSize));
    z_stream* z = zip->inputBuffer == nullptr ? nullptr : newZStream();
    bool started = z != nullptr && inflateInit2(z, windowBits(zip)) == Z_OK;
    if (!started && z != nullptr) memFree(z);
    if (started) {
        z->next_in = zip->inputBuffer;
        z->avail_in = 0;
        zip->inflater = z;
        zip->readCrc = static_cast<uint32_t>(crc32(0, Z_NULL, 0));
        zip->readLength = 0;
        if (!has(zip, GZIP) || zipReadGzipHeader(zip)) return 1;
    }
    zipEndInflate(zip);
    zip->zipFlags |= READ_ERROR;
    return 0;
}

int32_t zipRead(Stream* stream, void* buffer, int32_t count) {
    ZipStream* zip = asZip(stream);
    if (zip == nullptr) return -1;
    if (!has(zip, DECOMPRESS)) {
        int32_t got = streamRead(zip->inner, buffer, count);
        if (got == 0) zip->zipFlags |= INNER_ENDED | END_REPORTED;
        if (got < 0) zip->zipFlags |= READ_ERROR;
        return got;
    }
    if (has(zip, READ_ERROR | END_REPORTED)) return -1;
    if (has(zip, COMPLETE)) {
        zip->zipFlags |= END_REPORTED;
        return 0;
    }
    if (zip->inner == nullptr || !(streamMode(zip->inner) & STREAM_READABLE)) {
        zip->zipFlags |= READ_ERROR;
        return -1;
    }
    if (zip->inflater == nullptr && !zipStartInflate(zip)) return -1;

    z_stream* z = zip->inflater;
    z->next_out = static_cast<Bytef*>(buffer);
    z->avail_out = static_cast<uInt>(count);
    while (z->avail_out > 0 && !has(zip, READ_ERROR | COMPLETE)) {
        if (z->avail_in == 0 && !has(zip, INNER_ENDED)) {
            int32_t got = streamRead(zip->inner, zip->inputBuffer, zip->bufferSize);
            if (got < 0) {
                zip->zipFlags |= READ_ERROR;
                break;
            }
            if (got == 0) zip->zipFlags |= INNER_ENDED;
            z->next_in = zip->inputBuffer;
            z->avail_in = static_cast<uInt>(got);
        }
        Bytef* start = z->next_out;
        int result = inflate(z, Z_NO_FLUSH);
        if (has(zip, GZIP))
            addToChecksum(&zip->readCrc, &zip->readLength, start, static_cast<uint32_t>(z->next_out - start));
        if (result == Z_STREAM_END) {
            inflateReset(z);
            zip->zipFlags |= COMPLETE;
            if (has(zip, GZIP)) zipCheckGzipTrailer(zip);
        } else if (result != Z_OK) {
            zip->zipFlags |= READ_ERROR;
        }
    }

    int32_t produced = count - static_cast<int32_t>(z->avail_out);
    if (produced > 0) return produced;
    // A complete member with a bad trailer: no end is reported, only the error.
    if (has(zip, COMPLETE) && has(zip, READ_ERROR)) return -1;
    if (has(zip, INNER_ENDED) || !has(zip, READ_ERROR)) {
        zip->zipFlags |= END_REPORTED;
        return 0;
    }
    return -1;
}

// --- Writing --------------------------------------------------------------------

// Writes `count` bytes of the output buffer to the inner stream and empties
// it; 0 (with the write error set) when the inner stream takes fewer.
int32_t zipWriteOutput(ZipStream* zip, int32_t count) {
    if (streamWrite(zip->inner, zip->outputBuffer, count) != count) {
        zip->zipFlags |= WRITE_ERROR;
        return 0;
    }
    zip->deflater->next_out = zip->outputBuffer;
    zip->deflater->avail_out = static_cast<uInt>(zip->bufferSize);
    return 1;
}

void zipEndDeflate(ZipStream* zip) {
    if (zip->deflater != nullptr) {
        deflateEnd(zip->deflater);
        memFree(zip->deflater);
    }
    memFree(zip->outputBuffer);
    zip->deflater = nullptr;
    zip->outputBuffer = nullptr;
}

int32_t zipStartDeflate(ZipStream* zip) {
    zip->outputBuffer = static_cast<unsigned char*>(memAlloc(zip->bufferSize));
    z_stream* z = zip->outputBuffer == nullptr ? nullptr : newZStream();
    bool started = z != nullptr && deflateInit2(z, COMPRESSION_LEVEL, Z_DEFLATED, windowBits(zip), MEMORY_LEVEL,
                                                Z_DEFAULT_STRATEGY) == Z_OK;
    if (!started && z != nullptr) memFree(z);
    if (started) {
        zip->deflater = z;
        zip->writeCrc = static_cast<uint32_t>(crc32(0, Z_NULL, 0));
        zip->writeLength = 0;
        bool headerWritten = true;
        if (has(zip, GZIP)) {
            headerWritten = streamWrite(zip->inner, GZIP_HEADER, sizeof GZIP_HEADER) == sizeof GZIP_HEADER;
            if (headerWritten) streamFlush(zip->inner);
        }
        if (headerWritten) {
            z->next_out = zip->outputBuffer;
            z->avail_out = static_cast<uInt>(zip->bufferSize);
            return 1;
        }
    }
    zipEndDeflate(zip);
    zip->zipFlags |= WRITE_ERROR;
    return 0;
}

int32_t zipWriteGzipTrailer(ZipStream* zip) {
    unsigned char trailer[GZIP_TRAILER_SIZE];
    storeLittle32(trailer, zip->writeCrc);
    storeLittle32(trailer + 4, zip->writeLength);
    if (streamWrite(zip->inner, trailer, GZIP_TRAILER_SIZE) != GZIP_TRAILER_SIZE) {
        zip->zipFlags |= WRITE_ERROR;
        return 0;
    }
    return 1;
}

// Drives deflate with `mode` (Z_SYNC_FLUSH or Z_FINISH) until all of its
// output has reached the inner stream, which is then flushed. 1 when the flush
// reached its aim; 1 with nothing written when nothing was ever compressed.
int32_t zipDeflateFlush(ZipStream* zip, int mode) {
    z_stream* z = zip->deflater;
    if (z == nullptr) return 1;
    z->avail_in = 0;
    bool done = false;
    int result = Z_OK;
    for (;;) {
        int32_t pending = zip->bufferSize - static_cast<int32_t>(z->avail_out);
        if (pending > 0 && !zipWriteOutput(zip, pending)) return 0;
        if (done) break;
        result = deflate(z, mode);
        if (pending == 0 && result == Z_BUF_ERROR) result = Z_OK;  // a flush right after another
        done = z->avail_out > 0 || result == Z_STREAM_END;
        if (result != Z_OK && result != Z_STREAM_END) break;
    }
    if (result == Z_STREAM_END && has(zip, GZIP) && !zipWriteGzipTrailer(zip)) return 0;
    if (!streamFlush(zip->inner)) return 0;
    return mode == Z_FINISH ? result == Z_STREAM_END : result == Z_OK || result == Z_STREAM_END;
}

int32_t zipWrite(Stream* stream, const void* data, int32_t count) {
    ZipStream* zip = asZip(stream);
    if (zip == nullptr) return -1;
    if (!has(zip, COMPRESS)) {
        int32_t written = streamWrite(zip->inner, data, count);
        if (written < 0) zip->zipFlags |= WRITE_ERROR;
        return written;
    }
    if (has(zip, WRITE_ERROR | FINISHED)) return -1;
    if (zip->inner == nullptr || !(streamMode(zip->inner) & STREAM_WRITABLE)) {
        zip->zipFlags |= WRITE_ERROR;
        return -1;
    }
    if (zip->deflater == nullptr && !zipStartDeflate(zip)) return -1;

    z_stream* z = zip->deflater;
    // zlib's interface is not const-correct; it never writes the input.
    z->next_in = static_cast<Bytef*>(const_cast<void*>(data));
    z->avail_in = static_cast<uInt>(count);
    while (z->avail_in > 0) {
        if (z->avail_out == 0 && !zipWriteOutput(zip, zip->bufferSize)) return -1;
        if (deflate(z, Z_NO_FLUSH) != Z_OK) break;
    }
    int32_t consumed = count - static_cast<int32_t>(z->avail_in);
    if (has(zip, GZIP))
        addToChecksum(&zip->writeCrc, &zip->writeLength, static_cast<const unsigned char*>(data),
                      static_cast<uint32_t>(consumed));
    return consumed;
}

// Completes compressed data that was started and not yet finished.
void zipFinishStarted(ZipStream* zip) {
    if (zip->deflater != nullptr && !has(zip, FINISHED)) {
        zipDeflateFlush(zip, Z_FINISH);
        zip->zipFlags |= FINISHED;
    }
}

// Completes the compressed data, forgets the inner stream without closing it
// and releases the zlib state of both directions.
void zipRelease(ZipStream* zip) {
    if (zip->inner != nullptr) {
        zipFinishStarted(zip);
        zip->inner = nullptr;
    }
    zipEndInflate(zip);
    zipEndDeflate(zip);
}

// --- Other type operations ------------------------------------------------------

int32_t zipFlush(Stream* stream) {
    ZipStream* zip = asZip(stream);
    if (zip == nullptr) return 0;
    // After the end of the compressed data nothing is left to push out; what
    // matters is whether all of it arrived.
    if (has(zip, FINISHED))
        return !has(zip, WRITE_ERROR) && (zip->deflater == nullptr || streamFlush(zip->inner));
    return zipDeflateFlush(zip, Z_SYNC_FLUSH);
}

int32_t zipEof(Stream* stream) {
    ZipStream* zip = asZip(stream);
    return zip == nullptr ? 1 : streamEof(zip->inner);
}

Stream* zipInner(Stream* stream) {
    ZipStream* zip = asZip(stream);
    return zip == nullptr ? nullptr : zip->inner;
}

void zipDetach(Stream* stream) {
    if (ZipStream* zip = asZip(stream)) zipRelease(zip);
}

void zipClose(Stream* stream) {
    ZipStream* zip = asZip(stream);
    if (zip == nullptr) return;
    if (zip->inner != nullptr) {
        zipFinishStarted(zip);
        streamFree(zip->inner);
        zip->inner = nullptr;
    }
    zipRelease(zip);
}

void zipFreeRecord(Stream* stream) {
    if (ZipStream* zip = asZip(stream)) memFree(zip);
}

}  // namespace

const StreamType zipStreamType = {
    .open = nullptr,
    .reopen = nullptr,
    .read = zipRead,
    .write = zipWrite,
    .flush = zipFlush,
    .eof = zipEof,
    .inner = zipInner,
    .detach = zipDetach,
    .close = zipClose,
    .free = zipFreeRecord,
};

Stream* zipOpen(Stream* inner, int32_t options) {
    if (inner == nullptr) return nullptr;
    auto* zip = static_cast<ZipStream*>(memAlloc(sizeof(ZipStream)));
    if (zip == nullptr) return nullptr;
    std::memset(zip, 0, sizeof *zip);
    if (!streamInit(&zip->stream, "zip", 1, &zipStreamType)) {
        memFree(zip);
        return nullptr;
    }
    zip->inner = inner;
    zip->bufferSize = BUFFER_SIZE;
    if (options & ZIP_DECOMPRESS) zip->zipFlags |= DECOMPRESS;
    if (options & ZIP_COMPRESS) zip->zipFlags |= COMPRESS;
    if (options & ZIP_RAW) zip->zipFlags |= RAW;
    if (options & ZIP_GZIP) zip->zipFlags |= GZIP;
    return &zip->stream;
}

int32_t zipFinish(Stream* stream) {
    ZipStream* zip = asZip(stream);
    if (zip == nullptr || has(zip, FINISHED)) return 0;
    zipDeflateFlush(zip, Z_FINISH);
    zip->zipFlags |= FINISHED;
    return 1;
}

}  // namespace plinth
