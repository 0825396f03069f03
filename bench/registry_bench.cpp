// Registry reads and writes of small values, in operations per second, on the
// persistent store (a database file; every write is one durable transaction)
// and, for scale, on the store in memory. Rates are per second of wall time,
// since a durable write mostly waits for the disk.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "plinth/win32/registry.h"

namespace {

namespace fs = std::filesystem;
using namespace plinth::platform;

enum StoreKind { MEMORY = 0, PERSISTENT = 1 };

// Opens the store and a key "bench" below HKEY_CURRENT_USER with 100 values.
HKEY openBenchKey(benchmark::State& state, const fs::path& file) {
    if (state.range(0) == PERSISTENT) {
        fs::remove(file);
        fs::remove(file.string() + "-wal");
        fs::remove(file.string() + "-shm");
        regOpenStore(file.c_str());
    } else {
        regResetStore();
    }
    HKEY key = plinth::createKeyPath(HKEY_CURRENT_USER, "Software\\Plinth\\Bench");
    for (uint32_t i = 0; i < 100; ++i)
        plinth::writeValue(key, ("value" + std::to_string(i)).c_str(), REG_DWORD, &i);
    return key;
}

fs::path storeFile() {
    return fs::temp_directory_path() / ("plinth-registry-bench-" + std::to_string(getpid()) + ".db");
}

void finish(benchmark::State& state, HKEY key, const fs::path& file) {
    plinth::closeKey(key);
    regResetStore();
    fs::remove(file);
    state.counters["ops/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}

void BM_readSmallValue(benchmark::State& state) {
    const fs::path file = storeFile();
    HKEY key = openBenchKey(state, file);
    plinth::RingBuffer ring;
    plinth::ringInit(&ring);
    uint32_t i = 0;
    std::string names[100];
    for (uint32_t n = 0; n < 100; ++n) names[n] = "value" + std::to_string(n);
    for (auto _ : state) {
        if (!plinth::readValue(key, names[i++ % 100].c_str(), nullptr, &ring))
            state.SkipWithError("read failed");
    }
    plinth::ringRelease(&ring);
    finish(state, key, file);
}
BENCHMARK(BM_readSmallValue)->Arg(MEMORY)->Arg(PERSISTENT)->UseRealTime();

void BM_writeSmallValue(benchmark::State& state) {
    const fs::path file = storeFile();
    HKEY key = openBenchKey(state, file);
    uint32_t i = 0;
    std::string names[100];
    for (uint32_t n = 0; n < 100; ++n) names[n] = "value" + std::to_string(n);
    for (auto _ : state) {
        uint32_t value = i;
        if (!plinth::writeValue(key, names[i++ % 100].c_str(), REG_DWORD, &value))
            state.SkipWithError("write failed");
    }
    finish(state, key, file);
}
BENCHMARK(BM_writeSmallValue)->Arg(MEMORY)->Arg(PERSISTENT)->UseRealTime();

}  // namespace
