// Expands arbitrary bytes through a decompressing "zip" stream over a memin
// stream, with the option combination and the read sizes taken from the
// input. Every read sequence must end with 0 or -1, after which reads return
// -1, and nothing may leak. The same bytes, compressed in the same format in
// writes of the read size, must come back unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "plinth/streams/memory_stream.h"
#include "plinth/streams/zip_stream.h"
#include "fuzz/fuzz_support.h"

namespace {

using plinth::fuzz::require;

void roundTrip(const uint8_t* data, int32_t size, int32_t format, int32_t pieceSize) {
    using namespace plinth;
    Stream* memout = memOutOpen(-1);
    Stream* zip = zipOpen(memout, format | ZIP_COMPRESS);
    require(zip != nullptr);
    for (int32_t at = 0; at < size; at += pieceSize) {
        int32_t count = size - at < pieceSize ? size - at : pieceSize;
        require(streamWrite(zip, data + at, count) == count);
    }
    require(zipFinish(zip) == 1);
    streamDetach(zip);
    streamFree(zip);
    int32_t length = memStreamLength(memout);
    if (size == 0) {  // nothing written: no bytes at all, not even a header
        require(length == 0);
        streamFree(memout);
        return;
    }
    Stream* reader = zipOpen(memInOpen(memStreamData(memout), length), format | ZIP_DECOMPRESS);
    require(reader != nullptr);
    static uint8_t expanded[1 << 20];
    int32_t total = 0;
    int32_t got;
    while ((got = streamRead(reader, expanded + total, static_cast<int32_t>(sizeof expanded) - total)) > 0)
        total += got;
    require(got == 0 && total == size && std::memcmp(expanded, data, static_cast<size_t>(size)) == 0);
    streamFree(reader);
    streamFree(memout);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace plinth;
    if (size < 2 || size > (1 << 20)) return 0;
    // First byte: the format; second: the read size (1 to 256, or 16384).
    int32_t options = ZIP_DECOMPRESS | ((data[0] & 1) ? ZIP_RAW : 0) | ((data[0] & 2) ? ZIP_GZIP : 0);
    int32_t readSize = data[1] == 0 ? 16384 : data[1];
    Stream* zip = zipOpen(memInOpen(data + 2, static_cast<int32_t>(size - 2)), options);
    require(zip != nullptr);
    static uint8_t buffer[16384];
    int32_t got;
    int64_t total = 0;
    while ((got = streamRead(zip, buffer, readSize)) > 0) {
        require(got <= readSize);
        total += got;
        if (total > (64 << 20)) break;  // a bomb: enough has been checked
    }
    if (total <= (64 << 20)) {
        require(got == 0 || got == -1);
        require(streamRead(zip, buffer, readSize) == -1);
    }
    streamFree(zip);
    roundTrip(data + 2, static_cast<int32_t>(size - 2), options & ~ZIP_DECOMPRESS, readSize);
    return 0;
}
