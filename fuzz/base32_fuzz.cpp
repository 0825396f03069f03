// base32Decode of arbitrary text into a ring buffer that already holds bytes:
// on failure the buffer holds exactly what it held before; on success those
// bytes are followed by the decoded ones, which encode back to text that
// decodes to them again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plinth/core/memory.h"
#include "plinth/streams/ring_buffer.h"
#include "plinth/text/base32.h"
#include "fuzz/fuzz_support.h"

namespace {

using plinth::fuzz::require;

std::string content(plinth::RingBuffer* ring) {
    int32_t count = plinth::ringCount(ring);
    if (count == 0) return "";
    return std::string(reinterpret_cast<const char*>(plinth::ringMakeContiguous(ring)), static_cast<size_t>(count));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace plinth;
    if (size < 1) return 0;
    // First byte: how many bytes the ring buffer holds beforehand, and whether
    // they wrap around its storage.
    const std::string prefix(static_cast<size_t>(data[0] & 0x3F), 'p');
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    RingBuffer ring;
    ringInit(&ring);
    if (data[0] & 0x40) {  // make the content wrap
        require(ringPut(&ring, "0123456789", 10, 0) == 10);
        require(ringGet(&ring, nullptr, 7) == 7);
        require(ringGet(&ring, nullptr, 3) == 3);
    }
    if (!prefix.empty()) require(ringPut(&ring, prefix.data(), static_cast<int32_t>(prefix.size()), 0) > 0);
    const std::string before = content(&ring);

    int32_t result = base32Decode(text.c_str(), &ring);
    const std::string after = content(&ring);
    require(after.compare(0, before.size(), before) == 0);
    if (result == 0) {
        require(after == before);
    } else {
        std::string decoded = after.substr(before.size());
        int32_t flags = data[0] & 0x80 ? BASE32_PAD | BASE32_LOWERCASE : 0;
        char* again = base32Encode(decoded.data(), static_cast<int32_t>(decoded.size()), flags);
        require(again != nullptr);
        RingBuffer check;
        ringInit(&check);
        require(base32Decode(again, &check) == 1);
        require(content(&check) == decoded);
        ringRelease(&check);
        memFree(again);
    }
    // A check-only run fails only where the full one fails on a bad byte.
    if (result == 1) require(base32Decode(text.c_str(), nullptr) == 1);
    ringRelease(&ring);
    return 0;
}
