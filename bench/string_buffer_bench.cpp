// Appending to a StringBuffer beside std::string, the peer a C++ user would
// pick. Both keep their capacity across iterations (clear, not release), so
// the figures measure appending, not the first page faults of a new block.
#include <benchmark/benchmark.h>

#include <string>

#include "plinth/text/string_buffer.h"

namespace {

constexpr int BYTES_PER_ROUND = 4096;
const char* const WORDS[] = {"key", "=", "value", " ", "# a comment", "\n", "plinth", "x"};
constexpr int WORD_COUNT = sizeof WORDS / sizeof WORDS[0];

void BM_StringBufferAppendChar(benchmark::State& state) {
    plinth::StringBuffer buffer = {};
    for (auto _ : state) {
        plinth::clear(&buffer);
        for (int i = 0; i < BYTES_PER_ROUND; ++i) plinth::appendChar(&buffer, 'a' + (i & 15));
        benchmark::DoNotOptimize(buffer.data);
    }
    state.SetBytesProcessed(state.iterations() * BYTES_PER_ROUND);
    plinth::release(&buffer);
}

void BM_StdStringPushBack(benchmark::State& state) {
    std::string buffer;
    for (auto _ : state) {
        buffer.clear();
        for (int i = 0; i < BYTES_PER_ROUND; ++i) buffer.push_back(static_cast<char>('a' + (i & 15)));
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * BYTES_PER_ROUND);
}

void BM_StringBufferAppendWords(benchmark::State& state) {
    plinth::StringBuffer buffer = {};
    for (auto _ : state) {
        plinth::clear(&buffer);
        for (int i = 0; i < 1024; ++i) plinth::append(&buffer, WORDS[i % WORD_COUNT]);
        benchmark::DoNotOptimize(buffer.data);
    }
    state.SetItemsProcessed(state.iterations() * 1024);
    plinth::release(&buffer);
}

void BM_StdStringAppendWords(benchmark::State& state) {
    std::string buffer;
    for (auto _ : state) {
        buffer.clear();
        for (int i = 0; i < 1024; ++i) buffer.append(WORDS[i % WORD_COUNT]);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}

// Building a short text from nothing each time: a 64-byte stack array against
// std::string's own small buffer.
void BM_StringBufferShortOnStack(benchmark::State& state) {
    for (auto _ : state) {
        char storage[64];
        plinth::StringBuffer buffer;
        plinth::initWithStorage(&buffer, storage, sizeof storage);
        for (int i = 0; i < 4; ++i) plinth::append(&buffer, WORDS[i]);
        benchmark::DoNotOptimize(buffer.data);
        plinth::release(&buffer);
    }
}

void BM_StdStringShort(benchmark::State& state) {
    for (auto _ : state) {
        std::string buffer;
        for (int i = 0; i < 4; ++i) buffer.append(WORDS[i]);
        benchmark::DoNotOptimize(buffer.data());
    }
}

BENCHMARK(BM_StringBufferAppendChar);
BENCHMARK(BM_StdStringPushBack);
BENCHMARK(BM_StringBufferAppendWords);
BENCHMARK(BM_StdStringAppendWords);
BENCHMARK(BM_StringBufferShortOnStack);
BENCHMARK(BM_StdStringShort);

}  // namespace
