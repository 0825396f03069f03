#include "plinth/text/base32.h"

#include <cstring>

#include "plinth/core/memory.h"

namespace plinth {

namespace {

const char UPPER_ALPHABET[33] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
const char LOWER_ALPHABET[33] = "abcdefghijklmnopqrstuvwxyz234567";

// Symbols written for the r = length mod 5 bytes of a final partial group,
// and the '=' that complete it to 8 when padding is asked for.
constexpr int32_t PARTIAL_SYMBOLS[5] = {0, 2, 4, 5, 7};
constexpr const char* PADDING[5] = {"", "======", "====", "===", "="};

// 8 * ceil(length / 5): the longest encoding of `length` bytes, computed wide.
int64_t encodedCapacity(int32_t length) { return (static_cast<int64_t>(length) + 4) / 5 * 8; }

bool validInput(const void* data, int32_t length) {
    return length >= 0 && (data != nullptr || length == 0);
}

// Writes the 8 symbols of the 40-bit big-endian number `group`.
inline void encodeGroup(uint64_t group, const char* alphabet, char* out) {
    for (int32_t i = 0; i < 8; ++i) out[i] = alphabet[(group >> (35 - 5 * i)) & 31];
}

// Encodes into `out`, which has room for encodedCapacity(length) bytes, and
// returns the number of symbols (padding included) written. No terminator.
int64_t encodeInto(const unsigned char* data, int32_t length, int32_t flags, char* out) {
    const char* alphabet = (flags & BASE32_LOWERCASE) ? LOWER_ALPHABET : UPPER_ALPHABET;
    char* start = out;
    int32_t full = length / 5;
    for (int32_t g = 0; g < full; ++g, data += 5, out += 8) {
        uint64_t group = (uint64_t{data[0]} << 32) | (uint64_t{data[1]} << 24) |
                         (uint64_t{data[2]} << 16) | (uint64_t{data[3]} << 8) | data[4];
        encodeGroup(group, alphabet, out);
    }
    int32_t rest = length % 5;
    if (rest > 0) {
        uint64_t group = 0;
        for (int32_t i = 0; i < rest; ++i) group |= uint64_t{data[i]} << (32 - 8 * i);
        char symbols[8];
        encodeGroup(group, alphabet, symbols);
        std::memcpy(out, symbols, static_cast<size_t>(PARTIAL_SYMBOLS[rest]));
        out += PARTIAL_SYMBOLS[rest];
        if (flags & BASE32_PAD) {
            size_t padding = std::strlen(PADDING[rest]);
            std::memcpy(out, PADDING[rest], padding);
            out += padding;
        }
    }
    return out - start;
}

}  // namespace

char* base32Encode(const void* data, int32_t length, int32_t flags) {
    if (!validInput(data, length)) return nullptr;
    int64_t capacity = encodedCapacity(length) + 1;
    if (capacity > INT32_MAX) return nullptr;
    auto* text = static_cast<char*>(memAlloc(static_cast<int32_t>(capacity)));
    if (text == nullptr) return nullptr;
    int64_t written = encodeInto(static_cast<const unsigned char*>(data), length, flags, text);
    text[written] = '\0';
    return text;
}

const char* base32EncodeAppend(const void* data, int32_t length, StringBuffer* buffer, int32_t flags) {
    if (buffer == nullptr || !validInput(data, length)) return nullptr;
    // One reservation up front, so that a refusal leaves the buffer untouched
    // and the symbols then go straight into its storage.
    int64_t needed = static_cast<int64_t>(buffer->length) + encodedCapacity(length);
    if (needed >= INT32_MAX || !reserve(buffer, static_cast<int32_t>(needed))) return nullptr;
    int64_t written = encodeInto(static_cast<const unsigned char*>(data), length, flags,
                                 buffer->data + buffer->length);
    buffer->length += static_cast<uint32_t>(written);
    buffer->data[buffer->length] = '\0';
    return text(buffer);
}

}  // namespace plinth
