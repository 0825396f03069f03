// Helpers shared by the digest tests: hex text of a digest, and the digest of
// a message fed through an algorithm record in pieces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plinth/digest/digest.h"

namespace plinth::test {

inline std::string hex(const uint8_t* bytes, int32_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (int32_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// Hex digest of `message` fed through `algorithm` in pieces that end at the
// given offsets (ascending, each at most the message length).
inline std::string digestInPieces(const DigestAlgorithm* algorithm, const std::string& message,
                                  const std::vector<size_t>& cuts = {}) {
    DigestContext context;
    algorithm->init(&context);
    size_t start = 0;
    for (size_t cut : cuts) {
        algorithm->update(&context, message.data() + start, static_cast<int32_t>(cut - start));
        start = cut;
    }
    algorithm->update(&context, message.data() + start, static_cast<int32_t>(message.size() - start));
    uint8_t out[32];
    algorithm->final(&context, out);
    return hex(out, algorithm->digestSize);
}

}  // namespace plinth::test
