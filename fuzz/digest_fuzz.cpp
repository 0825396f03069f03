// Feeds arbitrary messages, cut into updates where the input says, to MD5
// and SHA-1, and checks that every cutting gives the one-call digest and
// that both SHA-1 compressions agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "plinth/digest/md5.h"
#include "plinth/digest/sha1.h"
#include "plinth/digest/sha1_transform.h"

namespace {

// The first byte gives the piece length step; the rest is the message.
void digestInPieces(const plinth::DigestAlgorithm* algorithm, const uint8_t* data, size_t size, size_t step,
                    uint8_t* out) {
    plinth::DigestContext context;
    algorithm->init(&context);
    for (size_t start = 0; start < size; start += step) {
        size_t piece = size - start < step ? size - start : step;
        algorithm->update(&context, data + start, static_cast<int32_t>(piece));
        algorithm->update(&context, data, 0);
    }
    algorithm->final(&context, out);
}

void check(const plinth::DigestAlgorithm* algorithm, const uint8_t* data, size_t size, size_t step,
           const uint8_t* expected) {
    uint8_t out[20];
    digestInPieces(algorithm, data, size, step, out);
    if (std::memcmp(out, expected, static_cast<size_t>(algorithm->digestSize)) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1 << 20)) return 0;
    size_t step = data[0] % 97 + 1;
    const uint8_t* message = data + 1;
    size_t length = size - 1;
    auto length32 = static_cast<int32_t>(length);

    uint8_t md5[16], sha1[20], sha1Portable[20];
    plinth::md5Digest(message, length32, md5);
    check(&plinth::md5Algorithm, message, length, step, md5);

    plinth::sha1Digest(message, length32, sha1);
    check(&plinth::sha1Algorithm, message, length, step, sha1);
    auto previous = plinth::digest::sha1SelectCompress(plinth::digest::sha1CompressPortable);
    plinth::sha1Digest(message, length32, sha1Portable);
    check(&plinth::sha1Algorithm, message, length, step, sha1Portable);
    plinth::digest::sha1SelectCompress(previous);
    if (std::memcmp(sha1, sha1Portable, 20) != 0) std::abort();
    return 0;
}
