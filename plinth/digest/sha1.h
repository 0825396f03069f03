// SHA-1 (FIPS 180-1) through the digest interface, under the name "SHA-1": a
// 20-byte digest, the block read as big-endian words and the message length
// appended most significant byte first.
#pragma once

#include <cstdint>

#include "plinth/digest/digest.h"

namespace plinth {

inline constexpr int32_t SHA1_DIGEST_SIZE = 20;

// "SHA-1", 20, sha1Init, sha1Update, sha1Final, digestDefaultFree.
extern const DigestAlgorithm sha1Algorithm;

// Sets the algorithm, a zero bit count and the initial H0 ... H4.
DigestContext* sha1Init(DigestContext* context);
void sha1Update(DigestContext* context, const void* bytes, int32_t length);
// Writes 20 bytes to out, then zeroes the state words and the block.
void sha1Final(DigestContext* context, uint8_t* out);
// The digest of one byte range, with a context of its own on the stack.
void sha1Digest(const void* bytes, int32_t length, uint8_t* out);
// The compression function: 80 steps over one 64-byte block, added into
// H0 ... H4. The block is scratch space and may be left changed. Uses the
// processor's SHA instructions where it has them.
void sha1Transform(uint32_t* state, uint8_t* block);

}  // namespace plinth
