// randomNext beside a bare loop of the same recurrence with its constants in
// registers: the price of reading them from the record and of the call.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "plinth/core/random.h"

namespace {

constexpr int DRAWS = 4096;

void plinthRandomNext(benchmark::State& state) {
    plinth::RandomGenerator* generator = plinth::randomCreate();
    plinth::randomSetSeed(generator, 42);
    for (auto _ : state) {
        uint64_t sum = 0;
        for (int i = 0; i < DRAWS; ++i) sum += plinth::randomNext(generator, 32);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * DRAWS);
    plinth::randomFree(generator);
}

void bareRecurrence(benchmark::State& state) {
    uint64_t seed = (42 ^ 0x5DEECE66Du) & 0xFFFFFFFFFFFFu;
    benchmark::DoNotOptimize(seed);
    for (auto _ : state) {
        uint64_t sum = 0;
        for (int i = 0; i < DRAWS; ++i) {
            seed = (seed * 0x5DEECE66Du + 0xBu) & 0xFFFFFFFFFFFFu;
            sum += seed >> 16;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * DRAWS);
}

BENCHMARK(plinthRandomNext);
BENCHMARK(bareRecurrence);

}  // namespace
