// Loading and saving a 100,000-line property file through memory streams,
// beside the floor of reading and writing the same bytes with plain fgets /
// fputs on a memory FILE. Read the figures as ratios: Load/Floor and Save/Floor.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <string>
#include <vector>

#include "plinth/props/property_set.h"
#include "plinth/streams/memory_stream.h"

namespace {

using namespace plinth;

constexpr int LINES = 100000;

// Properties with and without trailing comments, comment lines and blank lines.
const std::string& sampleText() {
    static const std::string text = [] {
        std::string out;
        for (int i = 0; i < LINES; ++i) {
            if (i % 20 == 0) {
                out += "\n";
            } else if (i % 10 == 0) {
                out += "# section " + std::to_string(i) + "\n";
            } else if (i % 3 == 0) {
                out += "app.key" + std::to_string(i) + " = value of " + std::to_string(i) + " # note\n";
            } else {
                out += "app.key" + std::to_string(i) + " = " + std::to_string(i * 7919) + " \n";
            }
        }
        return out;
    }();
    return text;
}

// Keeps glibc from mapping and unmapping the large blocks on every
// iteration: touching fresh pages would swamp the code being measured.
void keepBlocksInTheHeap() {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

void PropsLoad(benchmark::State& state) {
    keepBlocksInTheHeap();
    const std::string& text = sampleText();
    PropertySet set;
    propsInit(&set);
    for (auto _ : state) {
        // Emptying the set of the previous round is not part of a load.
        state.PauseTiming();
        propsClear(&set);
        state.ResumeTiming();
        Stream* in = memInOpen(text.data(), static_cast<int32_t>(text.size()));
        if (!propsLoad(&set, in)) state.SkipWithError("load failed");
        streamFree(in);
    }
    propsDestroy(&set);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(PropsLoad)->Unit(benchmark::kMillisecond);

void FgetsFloor(benchmark::State& state) {
    std::string text = sampleText();
    char line[4096];
    for (auto _ : state) {
        FILE* in = fmemopen(text.data(), text.size(), "r");
        size_t count = 0;
        while (std::fgets(line, sizeof line, in) != nullptr) ++count;
        std::fclose(in);
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(FgetsFloor)->Unit(benchmark::kMillisecond);

void PropsSave(benchmark::State& state) {
    keepBlocksInTheHeap();
    const std::string& text = sampleText();
    PropertySet set;
    propsInit(&set);
    Stream* in = memInOpen(text.data(), static_cast<int32_t>(text.size()));
    propsLoad(&set, in);
    streamFree(in);
    for (auto _ : state) {
        Stream* out = memOutOpen(-1);
        if (!propsSave(&set, out)) state.SkipWithError("save failed");
        benchmark::DoNotOptimize(memStreamLength(out));
        streamFree(out);
    }
    propsDestroy(&set);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(PropsSave)->Unit(benchmark::kMillisecond);

void FputsFloor(benchmark::State& state) {
    const std::string& text = sampleText();
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start) + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    std::vector<char> buffer(text.size() + 1);
    for (auto _ : state) {
        FILE* out = fmemopen(buffer.data(), buffer.size(), "w");
        for (const std::string& line : lines) std::fputs(line.c_str(), out);
        std::fclose(out);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(FputsFloor)->Unit(benchmark::kMillisecond);

}  // namespace
