// ringPut / ringGet of 4 KiB chunks beside memcpy of the same bytes in and
// out of a staging block. The ring keeps some bytes in flight, so chunks wrap
// around the end of its storage now and then. Read Ring/Memcpy as the ratio.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "plinth/streams/ring_buffer.h"

namespace {

using namespace plinth;

constexpr int32_t CHUNK = 4096;
constexpr int32_t RING_SIZE = 4 * CHUNK;
constexpr int32_t IN_FLIGHT = 1000;

void RingPutGet(benchmark::State& state) {
    std::vector<uint8_t> storage(RING_SIZE), source(CHUNK, 0x5A), destination(CHUNK);
    RingBuffer ring;
    ringInitEmpty(&ring, storage.data(), RING_SIZE, 0);
    ringPut(&ring, source.data(), IN_FLIGHT, 0);
    for (auto _ : state) {
        ringPut(&ring, source.data(), CHUNK, 0);
        ringGet(&ring, destination.data(), CHUNK);
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetBytesProcessed(state.iterations() * CHUNK);
}
BENCHMARK(RingPutGet);

void MemcpyInOut(benchmark::State& state) {
    std::vector<uint8_t> staging(RING_SIZE), source(CHUNK, 0x5A), destination(CHUNK);
    size_t offset = IN_FLIGHT;
    for (auto _ : state) {
        std::memcpy(staging.data() + offset, source.data(), CHUNK);
        benchmark::DoNotOptimize(staging.data());
        std::memcpy(destination.data(), staging.data() + offset, CHUNK);
        benchmark::DoNotOptimize(destination.data());
        offset = (offset + CHUNK) % (RING_SIZE - CHUNK);
    }
    state.SetBytesProcessed(state.iterations() * CHUNK);
}
BENCHMARK(MemcpyInOut);

}  // namespace
