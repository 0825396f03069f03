// MD5 (RFC 1321) through the digest interface, under the name "MD-5": a
// 16-byte digest, the message length appended least significant byte first.
#pragma once

#include <cstdint>

#include "plinth/digest/digest.h"

namespace plinth {

inline constexpr int32_t MD5_DIGEST_SIZE = 16;

// "MD-5", 16, md5Init, md5Update, md5Final, digestDefaultFree.
extern const DigestAlgorithm md5Algorithm;

// Sets the algorithm, a zero bit count and RFC 1321's initial A, B, C, D.
DigestContext* md5Init(DigestContext* context);
void md5Update(DigestContext* context, const void* bytes, int32_t length);
// Writes 16 bytes to out, then zeroes the state words and the block.
void md5Final(DigestContext* context, uint8_t* out);
// The digest of one byte range, with a context of its own on the stack.
void md5Digest(const void* bytes, int32_t length, uint8_t* out);
// The compression function: one 64-byte block added into A, B, C, D.
void md5Transform(uint32_t* state, const uint8_t* block);

}  // namespace plinth
