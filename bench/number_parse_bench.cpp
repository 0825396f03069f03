// parseInt64 and scanInt64 beside the C library's strtoll over the same texts:
// decimal numbers of every length, and hexadecimal ones read with base 0.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "plinth/text/number_parse.h"

namespace {

// 4096 texts from a fixed seed. bits runs from 1 to 63, so value is the top bits of a draw, from 0
// to 2^63 - 1, and about a quarter are negated; bits = 1 gives only 0 or 1.
std::vector<std::string> makeTexts(bool hexadecimal) {
    std::mt19937_64 random(99);
    std::vector<std::string> texts;
    for (int i = 0; i < 4096; ++i) {
        int bits = 1 + static_cast<int>(random() % 63);
        auto value = static_cast<long long>(random() >> (64 - bits));
        if (random() % 4 == 0) value = -value;
        char text[32];
        if (hexadecimal) {
            // The sign is written ahead of the 0x prefix and the magnitude, since %llx takes an
            // unsigned value. Negating is in range because value is below 2^63.
            std::snprintf(text, sizeof text, "%s0x%llx", value < 0 ? "-" : "",
                          static_cast<unsigned long long>(value < 0 ? -value : value));
        } else {
            std::snprintf(text, sizeof text, "%lld", value);
        }
        texts.emplace_back(text);
    }
    return texts;
}

const std::vector<std::string>& texts(bool hexadecimal) {
    static const std::vector<std::string> decimal = makeTexts(false);
    static const std::vector<std::string> hex = makeTexts(true);
    return hexadecimal ? hex : decimal;
}

template <typename Parse>
void run(benchmark::State& state, Parse parse) {
    bool hexadecimal = state.range(0) != 0;
    const std::vector<std::string>& all = texts(hexadecimal);
    // Hexadecimal texts pass base 0, under which strtoll takes the base from the 0x prefix;
    // decimal texts pass 10.
    int base = hexadecimal ? 0 : 10;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(parse(all[i].c_str(), base));
        if (++i == all.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void parseInt64Bench(benchmark::State& state) {
    run(state, [](const char* text, int base) {
        int64_t value = 0;
        return plinth::parseInt64(text, &value, base) ? value : -1;
    });
}

void scanInt64Bench(benchmark::State& state) {
    run(state, [](const char* text, int base) {
        const char* end;
        // Adding the consumed length keeps end in use, so finding the end position is part of the
        // work measured.
        return plinth::scanInt64(text, &end, base) + (end - text);
    });
}

void strtollBench(benchmark::State& state) {
    run(state, [](const char* text, int base) {
        char* end;
        return std::strtoll(text, &end, base) + (end - text);
    });
}

// Arg 0 is decimal and 1 is hexadecimal.
BENCHMARK(parseInt64Bench)->ArgName("hex")->Arg(0)->Arg(1);
BENCHMARK(scanInt64Bench)->ArgName("hex")->Arg(0)->Arg(1);
BENCHMARK(strtollBench)->ArgName("hex")->Arg(0)->Arg(1);

}  // namespace
