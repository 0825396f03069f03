// Internal to the digest folder: the two SHA-1 compressions and the choice
// between them. The portable one runs everywhere; the other uses the x86 SHA
// instructions and is chosen at the first compression when cpuid reports
// them. Both take a run of consecutive blocks, so that the fast one keeps its
// state in registers across a long message. Tests switch between the two to
// run both on the same data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plinth::digest {

// Compresses `count` 64-byte blocks into state; the blocks are only read.
using Sha1Compress = void (*)(uint32_t* state, const uint8_t* blocks, size_t count);

void sha1CompressPortable(uint32_t* state, const uint8_t* blocks, size_t count);

// Whether this processor has the SHA instructions (and the SSE levels their
// code needs); always false off x86.
bool cpuHasShaExtensions();
// Only to be called when cpuHasShaExtensions() is true.
void sha1CompressShaExtensions(uint32_t* state, const uint8_t* blocks, size_t count);

// Makes `compress` the function behind sha1Update, sha1Final and
// sha1Transform, and returns the previous choice (null while nothing has been
// chosen yet). Null goes back to choosing by cpuid.
Sha1Compress sha1SelectCompress(Sha1Compress compress);

}  // namespace plinth::digest
