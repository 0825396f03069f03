// SHA-1 compression with the x86 SHA instructions (SHA1RNDS4, SHA1NEXTE,
// SHA1MSG1, SHA1MSG2), and the cpuid test that decides whether to use them.
// The code is compiled for those instructions function by function, so the
// rest of the library keeps the baseline instruction set.
#include "plinth/digest/sha1_transform.h"

#if defined(__x86_64__) || defined(__i386__)

#include <cpuid.h>
#include <immintrin.h>

namespace plinth::digest {

namespace {

#define PLINTH_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// Four message words from 16 bytes, each turned to host order.
PLINTH_SHA_TARGET inline __m128i loadWords(const uint8_t* bytes, __m128i byteReverse) {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)), byteReverse);
}

// The next four schedule words from the previous sixteen.
PLINTH_SHA_TARGET inline __m128i nextWords(__m128i w16, __m128i w12, __m128i w8, __m128i w4) {
    return _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(w16, w12), w8), w4);
}

// Four steps with round function F. `previous` holds the a ... d of four
// steps back, whose a, rotated, is this group's e.
template <int F>
PLINTH_SHA_TARGET inline void fourSteps(__m128i& abcd, __m128i& previous, __m128i words) {
    __m128i e = _mm_sha1nexte_epu32(previous, words);
    previous = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, e, F);
}

}  // namespace

bool cpuHasShaExtensions() {
    unsigned eax, ebx, ecx, edx;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    bool ssse3 = (ecx & bit_SSSE3) != 0;
    bool sse41 = (ecx & bit_SSE4_1) != 0;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    bool sha = (ebx & bit_SHA) != 0;
    return ssse3 && sse41 && sha;
}

PLINTH_SHA_TARGET void sha1CompressShaExtensions(uint32_t* state, const uint8_t* blocks, size_t count) {
    // The instructions keep a in the highest lane: reverse the word order of
    // the state and the byte order of every message word.
    const __m128i byteReverse = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    __m128i e = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);

    for (; count > 0; --count, blocks += 64) {
        const __m128i startAbcd = abcd;
        const __m128i startE = e;
        __m128i w0 = loadWords(blocks, byteReverse), w1 = loadWords(blocks + 16, byteReverse);
        __m128i w2 = loadWords(blocks + 32, byteReverse), w3 = loadWords(blocks + 48, byteReverse);

        __m128i previous = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, _mm_add_epi32(e, w0), 0);
        fourSteps<0>(abcd, previous, w1);
        fourSteps<0>(abcd, previous, w2);
        fourSteps<0>(abcd, previous, w3);
        w0 = nextWords(w0, w1, w2, w3);
        fourSteps<0>(abcd, previous, w0);
        w1 = nextWords(w1, w2, w3, w0);
        fourSteps<1>(abcd, previous, w1);
        w2 = nextWords(w2, w3, w0, w1);
        fourSteps<1>(abcd, previous, w2);
        w3 = nextWords(w3, w0, w1, w2);
        fourSteps<1>(abcd, previous, w3);
        w0 = nextWords(w0, w1, w2, w3);
        fourSteps<1>(abcd, previous, w0);
        w1 = nextWords(w1, w2, w3, w0);
        fourSteps<1>(abcd, previous, w1);
        w2 = nextWords(w2, w3, w0, w1);
        fourSteps<2>(abcd, previous, w2);
        w3 = nextWords(w3, w0, w1, w2);
        fourSteps<2>(abcd, previous, w3);
        w0 = nextWords(w0, w1, w2, w3);
        fourSteps<2>(abcd, previous, w0);
        w1 = nextWords(w1, w2, w3, w0);
        fourSteps<2>(abcd, previous, w1);
        w2 = nextWords(w2, w3, w0, w1);
        fourSteps<2>(abcd, previous, w2);
        w3 = nextWords(w3, w0, w1, w2);
        fourSteps<3>(abcd, previous, w3);
        w0 = nextWords(w0, w1, w2, w3);
        fourSteps<3>(abcd, previous, w0);
        w1 = nextWords(w1, w2, w3, w0);
        fourSteps<3>(abcd, previous, w1);
        w2 = nextWords(w2, w3, w0, w1);
        fourSteps<3>(abcd, previous, w2);
        w3 = nextWords(w3, w0, w1, w2);
        fourSteps<3>(abcd, previous, w3);

        e = _mm_sha1nexte_epu32(previous, startE);
        abcd = _mm_add_epi32(abcd, startAbcd);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = static_cast<uint32_t>(_mm_extract_epi32(e, 3));
}

}  // namespace plinth::digest

#else  // not x86: the portable compression is the only one

namespace plinth::digest {

bool cpuHasShaExtensions() { return false; }

void sha1CompressShaExtensions(uint32_t* state, const uint8_t* blocks, size_t count) {
    sha1CompressPortable(state, blocks, count);
}

}  // namespace plinth::digest

#endif
