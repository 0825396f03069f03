// Expands arbitrary bytes through a decompressing "zip" stream over a memin
// stream, with the option combination and the read sizes taken from the
// input. Every read sequence must end with 0 or -1, after which reads return
// -1, and nothing may leak.
#include <cstdint>
#include <cstdlib>

#include "plinth/streams/memory_stream.h"
#include "plinth/streams/zip_stream.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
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
    return 0;
}
