/*
 * SHA-1 built on the shared digest buffering, with the compression function chosen at run time. An
 * atomic pointer starts at a resolver, which on first use picks either the SHA-extension code or
 * the portable code and installs it. Update, final and sha1Transform all go through that pointer.
 * sha1SelectCompress lets a caller install a compression or put the resolver back.
 */
#include "plinth/digest/sha1.h"

#include <atomic>
#include <bit>
#include <cstring>

#include "plinth/digest/digest_blocks.h"
#include "plinth/digest/sha1_transform.h"
#include "plinth/streams/ring_buffer.h"

namespace plinth {

namespace {

// Stores a word in memory order, that is least significant byte first on the
// little-endian hosts this library targets.
inline void storeHost32(uint8_t* p, uint32_t value) { std::memcpy(p, &value, 4); }

// This is declared early because selectedCompress starts at it, and it in turn writes
// selectedCompress.
void chooseByCpu(uint32_t* state, const uint8_t* blocks, size_t count);

// The compression in use; starts at a resolver that picks one on first use.
std::atomic<digest::Sha1Compress> selectedCompress{chooseByCpu};

// Stores the choice so that later calls skip detection, then runs it on this call's blocks.
// Threads that arrive together each detect and store; relaxed order is enough because only the
// pointer is published.
void chooseByCpu(uint32_t* state, const uint8_t* blocks, size_t count) {
    digest::Sha1Compress chosen =
        digest::cpuHasShaExtensions() ? digest::sha1CompressShaExtensions : digest::sha1CompressPortable;
    selectedCompress.store(chosen, std::memory_order_relaxed);
    chosen(state, blocks, count);
}

void compressSelected(uint32_t* state, const uint8_t* blocks, size_t count) {
    // A later sha1SelectCompress takes effect at the next block.
    selectedCompress.load(std::memory_order_relaxed)(state, blocks, count);
}

// One schedule word for step i, kept in a ring of sixteen.
inline uint32_t scheduleWord(uint32_t* w, int i) {
    // The first sixteen words are the block's own, loaded before the steps begin.
    if (i < 16) return w[i];
    // W[i] = rotl1(W[i-3] ^ W[i-8] ^ W[i-14] ^ W[i-16]). W[i-16] still sits at i & 15 and is
    // overwritten only after it is read. For example, at i = 16 the word is rotl1(w[13] ^ w[8] ^
    // w[2] ^ w[0]), stored into w[0].
    uint32_t word = std::rotl(w[(i - 3) & 15] ^ w[(i - 8) & 15] ^ w[(i - 14) & 15] ^ w[i & 15], 1);
    w[i & 15] = word;
    return word;
}

// The new a builds up in e's variable and b rotates in place. f was already computed from the old
// b, because call arguments are evaluated before the body runs.
inline void step(uint32_t a, uint32_t& b, uint32_t& e, uint32_t f, uint32_t k, uint32_t word) {
    e += std::rotl(a, 5) + f + k + word;
    b = std::rotl(b, 30);
}

// Five steps with the usual renaming of a ... e folded into the argument
// order, so that the loops below need no moves between steps.
template <typename Function>
inline void fiveSteps(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e, uint32_t* w, int i,
                      uint32_t k, Function f) {
    // Each step shifts the roles by one name, and after five steps they are back where they
    // started, which is why the loops advance i by 5.
    step(a, b, e, f(b, c, d), k, scheduleWord(w, i));
    step(e, a, d, f(a, b, c), k, scheduleWord(w, i + 1));
    step(d, e, c, f(e, a, b), k, scheduleWord(w, i + 2));
    step(c, d, b, f(d, e, a), k, scheduleWord(w, i + 3));
    step(b, c, a, f(c, d, e), k, scheduleWord(w, i + 4));
}

// choose takes the bit from c where b is 1 and from d where b is 0; majority keeps each bit that
// at least two of the words have set.
inline uint32_t choose(uint32_t b, uint32_t c, uint32_t d) { return d ^ (b & (c ^ d)); }
inline uint32_t parity(uint32_t b, uint32_t c, uint32_t d) { return b ^ c ^ d; }
inline uint32_t majority(uint32_t b, uint32_t c, uint32_t d) { return (b & c) | (d & (b | c)); }

}  // namespace

namespace digest {

// For each block this loads sixteen big-endian words, runs 80 steps in four rounds of twenty, each
// round with its own function and constant, and adds the result into state.
void sha1CompressPortable(uint32_t* state, const uint8_t* blocks, size_t count) {
    for (; count > 0; --count, blocks += 64) {
        uint32_t w[16];
        for (int i = 0; i < 16; ++i) w[i] = loadBig32(blocks + 4 * i);
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
        int i = 0;
        for (; i < 20; i += 5) fiveSteps(a, b, c, d, e, w, i, 0x5A827999u, choose);
        for (; i < 40; i += 5) fiveSteps(a, b, c, d, e, w, i, 0x6ED9EBA1u, parity);
        for (; i < 60; i += 5) fiveSteps(a, b, c, d, e, w, i, 0x8F1BBCDCu, majority);
        for (; i < 80; i += 5) fiveSteps(a, b, c, d, e, w, i, 0xCA62C1D6u, parity);
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }
}

// Null puts the resolver back, so the next use detects the CPU again. The return value is null
// while the resolver was still in place, that is, when nothing had been chosen yet.
Sha1Compress sha1SelectCompress(Sha1Compress compress) {
    Sha1Compress previous = selectedCompress.exchange(compress != nullptr ? compress : chooseByCpu);
    return previous == chooseByCpu ? nullptr : previous;
}

}  // namespace digest

const DigestAlgorithm sha1Algorithm = {
    .name = "SHA-1",
    .digestSize = SHA1_DIGEST_SIZE,
    .init = sha1Init,
    .update = sha1Update,
    .final = sha1Final,
    .free = digestDefaultFree,
};

DigestContext* sha1Init(DigestContext* context) {
    context->algorithm = &sha1Algorithm;
    context->bitCount[0] = 0;
    context->bitCount[1] = 0;
    context->state[0] = 0x67452301u;
    context->state[1] = 0xEFCDAB89u;
    context->state[2] = 0x98BADCFEu;
    context->state[3] = 0x10325476u;
    context->state[4] = 0xC3D2E1F0u;
    return context;
}

void sha1Update(DigestContext* context, const void* bytes, int32_t length) {
    digest::feed(context, bytes, length, compressSelected);
}

void sha1Final(DigestContext* context, uint8_t* out) {
    digest::pad(context, compressSelected);
    // The bit count goes in high word at 56 and low word at 60, the most significant part first as
    // SHA-1 places it. Each word is converted between the two byte orders before a memory-order
    // store.
    storeHost32(context->block + 56, convertOrder32(context->bitCount[1], BYTE_ORDER_BIG, BYTE_ORDER_LITTLE));
    storeHost32(context->block + 60, convertOrder32(context->bitCount[0], BYTE_ORDER_BIG, BYTE_ORDER_LITTLE));
    sha1Transform(context->state, context->block);
    // Digest words are written big-endian, unlike MD5's.
    for (int i = 0; i < 5; ++i) storeBig32(out + 4 * i, context->state[i]);
    // bitCount survives the wipe; init must run before the context is used again.
    digest::wipe(context);
}

void sha1Digest(const void* bytes, int32_t length, uint8_t* out) {
    DigestContext context;
    sha1Init(&context);
    sha1Update(&context, bytes, length);
    sha1Final(&context, out);
}

// Passes one block to the selected compression, which only reads it.
void sha1Transform(uint32_t* state, uint8_t* block) { compressSelected(state, block, 1); }

}  // namespace plinth
