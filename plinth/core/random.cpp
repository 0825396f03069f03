/*
 * Creates generator records in memory from memAlloc, starting the state from the time seed. Seeds
 * are XORed with the multiplier on the way in and out, and the operations are gathered in one
 * constant table.
 */
#include "plinth/core/random.h"

#include "plinth/core/clock.h"
#include "plinth/core/memory.h"

namespace plinth {

RandomGenerator* randomCreate() {
    auto* generator = static_cast<RandomGenerator*>(memAlloc(sizeof(RandomGenerator)));
    if (generator == nullptr) return nullptr;
    generator->multiplier = 0x5DEECE66Du;
    generator->addend = 0xBu;
    generator->mask = 0xFFFFFFFFFFFFu;
    generator->seed = static_cast<uint64_t>(uniqueTimeSeed());
    return generator;
}

void randomSetSeed(RandomGenerator* generator, uint64_t seed) {
    // For example, seed 0 gives the state 0x5DEECE66D, and randomGetSeed then returns 0 again.
    generator->seed = (seed ^ generator->multiplier) & generator->mask;
}

uint64_t randomGetSeed(RandomGenerator* generator) {
    // After draws this scrambles the current state, so it no longer returns the seed that was set.
    return (generator->seed ^ generator->multiplier) & generator->mask;
}

void randomFree(RandomGenerator* generator) { memFree(generator); }

const RandomGeneratorOps randomGeneratorOps = {
    .create = randomCreate,
    .setSeed = randomSetSeed,
    .next = randomNext,
    .getSeed = randomGetSeed,
    .free = randomFree,
};

}  // namespace plinth
