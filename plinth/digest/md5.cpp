/*
 * MD5 built on the shared digest buffering. Update hands bytes to digest::feed, which runs the
 * local compress on each full 64-byte block. Final pads through digest::pad, writes the bit count
 * least significant byte first into the block's last eight bytes and runs one more md5Transform.
 * md5Transform does the 64 steps and rotates the four registers by argument order instead of
 * moving them.
 */
#include "plinth/digest/md5.h"

#include <bit>

#include "plinth/digest/digest_blocks.h"
#include "plinth/streams/ring_buffer.h"

namespace plinth {

namespace {

// The four rounds of RFC 1321. b is the word computed last, so each step
// adds everything that does not depend on it first, and the round functions
// are written to touch b as late as they can.
inline void stepF(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t, int s) {
    // F = (b AND c) OR (NOT b AND d), written as a select: where b has a 1 the bit comes from c,
    // otherwise from d.
    a = std::rotl(a + x + t + (d ^ (b & (c ^ d))), s) + b;
}
inline void stepG(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t, int s) {
    // G = (b AND d) OR (c AND NOT d). The two terms never share a set bit, so adding them gives
    // the same result as OR and lets them fold into the sum.
    a = std::rotl(a + x + t + (~d & c) + (d & b), s) + b;
}
inline void stepH(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t, int s) {
    // H is the plain XOR of the three words.
    a = std::rotl(a + x + t + (b ^ (c ^ d)), s) + b;
}
inline void stepI(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t, int s) {
    // I = c XOR (b OR NOT d).
    a = std::rotl(a + x + t + (c ^ (b | ~d)), s) + b;
}

// This has the shape that digest::feed and digest::pad call: count consecutive blocks, 64 bytes
// apart.
void compress(uint32_t* state, const uint8_t* blocks, size_t count) {
    for (; count > 0; --count, blocks += 64) md5Transform(state, blocks);
}

}  // namespace

const DigestAlgorithm md5Algorithm = {
    .name = "MD-5",
    .digestSize = MD5_DIGEST_SIZE,
    .init = md5Init,
    .update = md5Update,
    .final = md5Final,
    .free = digestDefaultFree,
};

// state[4] is left as it was, because MD5 reads only four words.
DigestContext* md5Init(DigestContext* context) {
    context->algorithm = &md5Algorithm;
    context->bitCount[0] = 0;
    context->bitCount[1] = 0;
    context->state[0] = 0x67452301u;
    context->state[1] = 0xEFCDAB89u;
    context->state[2] = 0x98BADCFEu;
    context->state[3] = 0x10325476u;
    return context;
}

void md5Update(DigestContext* context, const void* bytes, int32_t length) {
    digest::feed(context, bytes, length, compress);
}

void md5Final(DigestContext* context, uint8_t* out) {
    // With 56 or more bytes buffered, pad compresses an extra block first. For example, index 60
    // leaves rest 3, so bytes 61 to 63 are zeroed and compressed, and a fresh zeroed block takes
    // the length.
    digest::pad(context, compress);
    // The bit count goes in low word then high word, each least significant byte first, so an
    // empty message's last block ends in eight zero bytes.
    storeLittle32(context->block + 56, context->bitCount[0]);
    storeLittle32(context->block + 60, context->bitCount[1]);
    // This calls md5Transform directly, since exactly one block is left.
    md5Transform(context->state, context->block);
    for (int i = 0; i < 4; ++i) storeLittle32(out + 4 * i, context->state[i]);
    // Only the state and the block are cleared; bitCount still holds the message length.
    digest::wipe(context);
}

void md5Digest(const void* bytes, int32_t length, uint8_t* out) {
    DigestContext context;
    md5Init(&context);
    md5Update(&context, bytes, length);
    md5Final(&context, out);
}

void md5Transform(uint32_t* state, const uint8_t* block) {
    // Message words are read where they are needed rather than copied first.
    auto x = [block](int i) { return loadLittle32(block + 4 * i); };
    // Each step overwrites one register. The argument orders d, a, b, c, then c, d, a, b, then b,
    // c, d, a rotate the roles, so no value moves between steps.
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

    // Round 1 reads the message words in order 0 to 15, with shifts 7, 12, 17 and 22 repeating.
    stepF(a, b, c, d, x(0), 0xd76aa478u, 7);
    stepF(d, a, b, c, x(1), 0xe8c7b756u, 12);
    stepF(c, d, a, b, x(2), 0x242070dbu, 17);
    stepF(b, c, d, a, x(3), 0xc1bdceeeu, 22);
    stepF(a, b, c, d, x(4), 0xf57c0fafu, 7);
    stepF(d, a, b, c, x(5), 0x4787c62au, 12);
    stepF(c, d, a, b, x(6), 0xa8304613u, 17);
    stepF(b, c, d, a, x(7), 0xfd469501u, 22);
    stepF(a, b, c, d, x(8), 0x698098d8u, 7);
    stepF(d, a, b, c, x(9), 0x8b44f7afu, 12);
    stepF(c, d, a, b, x(10), 0xffff5bb1u, 17);
    stepF(b, c, d, a, x(11), 0x895cd7beu, 22);
    stepF(a, b, c, d, x(12), 0x6b901122u, 7);
    stepF(d, a, b, c, x(13), 0xfd987193u, 12);
    stepF(c, d, a, b, x(14), 0xa679438eu, 17);
    stepF(b, c, d, a, x(15), 0x49b40821u, 22);

    // Round 2 reads word (1 + 5i) mod 16 at step i, giving 1, 6, 11, 0 and so on, with shifts 5,
    // 9, 14 and 20.
    stepG(a, b, c, d, x(1), 0xf61e2562u, 5);
    stepG(d, a, b, c, x(6), 0xc040b340u, 9);
    stepG(c, d, a, b, x(11), 0x265e5a51u, 14);
    stepG(b, c, d, a, x(0), 0xe9b6c7aau, 20);
    stepG(a, b, c, d, x(5), 0xd62f105du, 5);
    stepG(d, a, b, c, x(10), 0x02441453u, 9);
    stepG(c, d, a, b, x(15), 0xd8a1e681u, 14);
    stepG(b, c, d, a, x(4), 0xe7d3fbc8u, 20);
    stepG(a, b, c, d, x(9), 0x21e1cde6u, 5);
    stepG(d, a, b, c, x(14), 0xc33707d6u, 9);
    stepG(c, d, a, b, x(3), 0xf4d50d87u, 14);
    stepG(b, c, d, a, x(8), 0x455a14edu, 20);
    stepG(a, b, c, d, x(13), 0xa9e3e905u, 5);
    stepG(d, a, b, c, x(2), 0xfcefa3f8u, 9);
    stepG(c, d, a, b, x(7), 0x676f02d9u, 14);
    stepG(b, c, d, a, x(12), 0x8d2a4c8au, 20);

    // Round 3 reads word (5 + 3i) mod 16, giving 5, 8, 11, 14 and so on, with shifts 4, 11, 16 and
    // 23.
    stepH(a, b, c, d, x(5), 0xfffa3942u, 4);
    stepH(d, a, b, c, x(8), 0x8771f681u, 11);
    stepH(c, d, a, b, x(11), 0x6d9d6122u, 16);
    stepH(b, c, d, a, x(14), 0xfde5380cu, 23);
    stepH(a, b, c, d, x(1), 0xa4beea44u, 4);
    stepH(d, a, b, c, x(4), 0x4bdecfa9u, 11);
    stepH(c, d, a, b, x(7), 0xf6bb4b60u, 16);
    stepH(b, c, d, a, x(10), 0xbebfbc70u, 23);
    stepH(a, b, c, d, x(13), 0x289b7ec6u, 4);
    stepH(d, a, b, c, x(0), 0xeaa127fau, 11);
    stepH(c, d, a, b, x(3), 0xd4ef3085u, 16);
    stepH(b, c, d, a, x(6), 0x04881d05u, 23);
    stepH(a, b, c, d, x(9), 0xd9d4d039u, 4);
    stepH(d, a, b, c, x(12), 0xe6db99e5u, 11);
    stepH(c, d, a, b, x(15), 0x1fa27cf8u, 16);
    stepH(b, c, d, a, x(2), 0xc4ac5665u, 23);

    // Round 4 reads word 7i mod 16, giving 0, 7, 14, 5 and so on, with shifts 6, 10, 15 and 21.
    stepI(a, b, c, d, x(0), 0xf4292244u, 6);
    stepI(d, a, b, c, x(7), 0x432aff97u, 10);
    stepI(c, d, a, b, x(14), 0xab9423a7u, 15);
    stepI(b, c, d, a, x(5), 0xfc93a039u, 21);
    stepI(a, b, c, d, x(12), 0x655b59c3u, 6);
    stepI(d, a, b, c, x(3), 0x8f0ccc92u, 10);
    stepI(c, d, a, b, x(10), 0xffeff47du, 15);
    stepI(b, c, d, a, x(1), 0x85845dd1u, 21);
    stepI(a, b, c, d, x(8), 0x6fa87e4fu, 6);
    stepI(d, a, b, c, x(15), 0xfe2ce6e0u, 10);
    stepI(c, d, a, b, x(6), 0xa3014314u, 15);
    stepI(b, c, d, a, x(13), 0x4e0811a1u, 21);
    stepI(a, b, c, d, x(4), 0xf7537e82u, 6);
    stepI(d, a, b, c, x(11), 0xbd3af235u, 10);
    stepI(c, d, a, b, x(2), 0x2ad7d2bbu, 15);
    stepI(b, c, d, a, x(9), 0xeb86d391u, 21);

    // The block's result is added into the incoming chaining values modulo 2^32 rather than
    // replacing them.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace plinth
