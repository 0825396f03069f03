// plinth random --seed S [--count N] [--bits B]: N values (default 1) of B
// bits (1 to 48, default 32) from the generator seeded with S, one per line,
// the same as java.util.Random seeded with S gives through next(B).
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plinth/core/random.h"
#include "tools/plinth/command.h"

namespace plinth::tool {

namespace {

// Whole text as a signed decimal (or 0x hexadecimal) number in [low, high].
bool parseNumber(const char* text, long long low, long long high, long long* value) {
    char* end = nullptr;
    errno = 0;
    long long parsed = std::strtoll(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0' || parsed < low || parsed > high) return false;
    *value = parsed;
    return true;
}

struct Options {
    long long seed = 0;
    bool haveSeed = false;
    long long count = 1;
    long long bits = 32;
};

// Fills options from the arguments; prints the complaint and returns false
// when they are wrong.
bool parseOptions(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; i += 2) {
        const char* name = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = value != nullptr;
        if (ok && std::strcmp(name, "--seed") == 0) {
            ok = parseNumber(value, INT64_MIN, INT64_MAX, &options->seed);
            options->haveSeed = true;
        } else if (ok && std::strcmp(name, "--count") == 0) {
            ok = parseNumber(value, 0, INT64_MAX, &options->count);
        } else if (ok && std::strcmp(name, "--bits") == 0) {
            ok = parseNumber(value, 1, 48, &options->bits);
        } else {
            ok = false;
        }
        if (!ok) {
            fail("bad option '%s%s%s'", name, value != nullptr ? " " : "", value != nullptr ? value : "");
            return false;
        }
    }
    if (!options->haveSeed) fail("--seed is required");
    return options->haveSeed;
}

int runRandom(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, &options)) return usageError(randomCommand);
    RandomGenerator* generator = randomCreate();
    if (generator == nullptr) return fail("out of memory");
    randomSetSeed(generator, static_cast<uint64_t>(options.seed));
    for (long long i = 0; i < options.count; ++i)
        std::printf("%" PRIu64 "\n", randomNext(generator, static_cast<int32_t>(options.bits)));
    randomFree(generator);
    return 0;
}

}  // namespace

extern const Command randomCommand = {
    .name = "random",
    .usage = "--seed S [--count N] [--bits B]",
    .summary = "N values of B bits (1-48) from the generator seeded with S",
    .run = runRandom,
};

}  // namespace plinth::tool
