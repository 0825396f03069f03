// Internal to the digest folder: the two SHA-1 compression functions and the
// choice between them. The portable one runs everywhere; the other uses the
// x86 SHA instructions and is chosen at the first compression when cpuid
// reports them. Tests switch between the two to run both on the same data.
#pragma once

#include <cstdint>

namespace plinth::digest {

using Sha1Compress = void (*)(uint32_t* state, uint8_t* block);

void sha1TransformPortable(uint32_t* state, uint8_t* block);

// Whether this processor has the SHA instructions (and the SSE levels their
// code needs); always false off x86.
bool cpuHasShaExtensions();
// Only to be called when cpuHasShaExtensions() is true.
void sha1TransformShaExtensions(uint32_t* state, uint8_t* block);

// Makes `compress` the function behind sha1Transform and returns the previous
// choice (which is null while nothing has been chosen yet). Null goes back to
// choosing by cpuid.
Sha1Compress sha1SelectCompress(Sha1Compress compress);

}  // namespace plinth::digest
