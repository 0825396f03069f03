// RandomGenerator: the 48-bit linear congruential generator of drand48 and
// java.util.Random (multiplier 0x5DEECE66D, increment 11, modulus 2^48),
// handing out the top bits of its state. The constants live in every record
// and the operations read them from there.
#pragma once

#include <cstdint>

namespace plinth {

struct RandomGenerator {
    uint64_t multiplier;  // 0x5DEECE66D; also XORed into seeds set and read
    uint64_t addend;      // 0xB
    uint64_t mask;        // 2^48 - 1
    uint64_t seed;        // the current 48-bit state
};

// Null when memory runs out. The state starts at uniqueTimeSeed(), used as it
// is: unlike randomSetSeed, creation does not XOR it with the multiplier.
RandomGenerator* randomCreate();
// state = (seed XOR multiplier) AND mask.
void randomSetSeed(RandomGenerator* generator, uint64_t seed);
// Advances the state and returns its top `bits` bits (1 to 48): a value below
// 2^bits. At 48 bits that is the whole new state. Inline, so that a loop of
// draws costs no more than the bare recurrence.
inline uint64_t randomNext(RandomGenerator* generator, int32_t bits) {
    generator->seed = (generator->seed * generator->multiplier + generator->addend) & generator->mask;
    return generator->seed >> (48 - bits);
}
// (state XOR multiplier) AND mask: what randomSetSeed was given, masked.
uint64_t randomGetSeed(RandomGenerator* generator);
void randomFree(RandomGenerator* generator);

// The generator's operations gathered in one record, in this order.
struct RandomGeneratorOps {
    RandomGenerator* (*create)();
    void (*setSeed)(RandomGenerator* generator, uint64_t seed);
    uint64_t (*next)(RandomGenerator* generator, int32_t bits);
    uint64_t (*getSeed)(RandomGenerator* generator);
    void (*free)(RandomGenerator* generator);
};

extern const RandomGeneratorOps randomGeneratorOps;

}  // namespace plinth
