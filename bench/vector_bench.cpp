// Keeping a sorted set of pointer-sized values: vectorSearch + vectorInsert
// beside std::vector with std::lower_bound + insert, the peer a C++ user would
// pick. Both insert the same pseudo-random keys into a vector reused (emptied,
// capacity kept) across iterations.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "plinth/containers/vector.h"

namespace {

std::vector<uintptr_t> randomKeys(int64_t count) {
    std::vector<uintptr_t> keys(static_cast<size_t>(count));
    uint64_t state = 0x9e3779b97f4a7c15u;
    for (auto& key : keys) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        key = static_cast<uintptr_t>(state >> 1);
    }
    return keys;
}

void BM_VectorSortedInsert(benchmark::State& state) {
    std::vector<uintptr_t> keys = randomKeys(state.range(0));
    plinth::Vector vector = {};
    for (auto _ : state) {
        plinth::vectorClear(&vector);  // keeps the capacity, as std::vector::clear does
        for (uintptr_t key : keys) {
            int32_t position = plinth::vectorSearch(&vector, key, nullptr);
            if (position < 0) plinth::vectorInsert(&vector, -1 - position, key);
        }
        benchmark::DoNotOptimize(vector.elements);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    plinth::vectorRelease(&vector);
}

void BM_StdVectorSortedInsert(benchmark::State& state) {
    std::vector<uintptr_t> keys = randomKeys(state.range(0));
    std::vector<uintptr_t> vector;
    for (auto _ : state) {
        vector.clear();
        for (uintptr_t key : keys) {
            auto position = std::lower_bound(vector.begin(), vector.end(), key,
                                             [](uintptr_t a, uintptr_t b) {
                                                 return static_cast<intptr_t>(a) < static_cast<intptr_t>(b);
                                             });
            if (position == vector.end() || *position != key) vector.insert(position, key);
        }
        benchmark::DoNotOptimize(vector.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_VectorSortedInsert)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_StdVectorSortedInsert)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace
