// The hash table beside std::unordered_map and GLib's GHashTable, for pointer
// keys and C-string keys at 1e3, 1e5 and 1e6 entries: insert into a new table,
// successful and failed lookup, remove, and a fill-and-empty churn loop on one
// table. The main thread is attached, so the node cache is on.
#include <benchmark/benchmark.h>
#include <glib.h>
#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "plinth/containers/hash_table.h"
#include "plinth/core/thread_key.h"
#include "plinth/text/string_buffer.h"

namespace {

using namespace plinth;

// Fresh pages cost more than the code measured: keep freed memory mapped.
const bool mallocPinned = [] {
    // Runs at static initialisation, before any benchmark. A 1 GiB mmap threshold keeps big tables
    // in the heap, and a trim threshold of -1 never gives freed memory back.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, -1);
    hashModuleStart();
    threadRegistryAttach();
    return true;
}();

// --- Key sets ----------------------------------------------------------------------

struct Keys {
    std::vector<uintptr_t> present;  // in insertion order
    std::vector<uintptr_t> shuffled; // the same keys, in lookup order
    std::vector<uintptr_t> absent;
};

struct PointerKeys {
    static constexpr bool strings = false;
    static const Keys& make(size_t n) {
        // One key set per table size, built on first request. std::map never moves its entries, so
        // references handed out stay valid when other sizes are added.
        static std::map<size_t, std::pair<std::unique_ptr<uint64_t[]>, Keys>> sets;
        auto& entry = sets[n];
        if (entry.second.present.empty()) {
            entry.first.reset(new uint64_t[2 * n]);
            for (size_t i = 0; i < n; ++i) {
                // Even slots become present keys and odd slots absent ones. The two sets are thus
                // distinct addresses in one array that lives as long as the entry.
                entry.second.present.push_back(reinterpret_cast<uintptr_t>(&entry.first[2 * i]));
                entry.second.absent.push_back(reinterpret_cast<uintptr_t>(&entry.first[2 * i + 1]));
            }
            finish(entry.second);
        }
        return entry.second;
    }
    static void finish(Keys& keys) {
        // A fixed seed. Present keys are inserted in one random order, looked up and removed in a
        // second, and misses are probed in a third.
        std::mt19937 random(42);
        std::shuffle(keys.present.begin(), keys.present.end(), random);
        keys.shuffled = keys.present;
        std::shuffle(keys.shuffled.begin(), keys.shuffled.end(), random);
        std::shuffle(keys.absent.begin(), keys.absent.end(), random);
    }
};

struct StringKeys {
    static constexpr bool strings = true;
    static const Keys& make(size_t n) {
        static std::map<size_t, std::pair<std::vector<std::string>, Keys>> sets;
        auto& entry = sets[n];
        if (entry.second.present.empty()) {
            entry.first.reserve(2 * n);
            // Keys are spaced by 7919, so i = 2 gives "key:15838" and "miss:15838". The prefixes
            // keep every absent text from matching a present one.
            for (size_t i = 0; i < n; ++i) entry.first.push_back("key:" + std::to_string(i * 7919));
            for (size_t i = 0; i < n; ++i) entry.first.push_back("miss:" + std::to_string(i * 7919));
            // Pointers are taken only after all 2n strings are in place, and the vector is not
            // touched again, so they stay valid.
            for (size_t i = 0; i < n; ++i) {
                entry.second.present.push_back(reinterpret_cast<uintptr_t>(entry.first[i].c_str()));
                entry.second.absent.push_back(reinterpret_cast<uintptr_t>(entry.first[n + i].c_str()));
            }
            PointerKeys::finish(entry.second);
        }
        return entry.second;
    }
};

// --- The three tables behind one face -----------------------------------------------

template <typename KeyKind>
struct Plinth {
    HashTable table;
    Plinth() {
        if (KeyKind::strings) {
            hashInit(&table, 0, stringEquals, stringHash, nullptr);
        } else {
            hashInit(&table, 0, nullptr, nullptr, nullptr);
        }
    }
    ~Plinth() { hashDestroy(&table); }
    // The key doubles as the value, as in the other two tables.
    void put(uintptr_t key) { hashPut(&table, key, key); }
    uintptr_t get(uintptr_t key) const { return hashGet(&table, key); }
    void remove(uintptr_t key) { hashRemove(&table, key); }
};

struct CStringHash {
    // Hashes the characters, not the address, so equal text at different addresses finds the same
    // entry, as with GLib's g_str_hash.
    size_t operator()(uintptr_t key) const {
        return std::hash<std::string_view>{}(reinterpret_cast<const char*>(key));
    }
};

struct CStringEqual {
    bool operator()(uintptr_t a, uintptr_t b) const {
        return std::strcmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b)) == 0;
    }
};

template <typename KeyKind>
struct Std {
    using Map = std::conditional_t<KeyKind::strings, std::unordered_map<uintptr_t, uintptr_t, CStringHash, CStringEqual>,
                                   std::unordered_map<uintptr_t, uintptr_t>>;
    Map map;
    void put(uintptr_t key) { map[key] = key; }
    uintptr_t get(uintptr_t key) const {
        auto found = map.find(key);
        // A missing key reads as 0, as a failed GLib lookup does.
        return found == map.end() ? 0 : found->second;
    }
    void remove(uintptr_t key) { map.erase(key); }
};

template <typename KeyKind>
struct Glib {
    // With a null equality function, GLib compares the key pointers themselves.
    GHashTable* table = KeyKind::strings ? g_hash_table_new(g_str_hash, g_str_equal)
                                         : g_hash_table_new(g_direct_hash, nullptr);
    ~Glib() { g_hash_table_destroy(table); }
    void put(uintptr_t key) { g_hash_table_insert(table, reinterpret_cast<void*>(key), reinterpret_cast<void*>(key)); }
    uintptr_t get(uintptr_t key) const {
        return reinterpret_cast<uintptr_t>(g_hash_table_lookup(table, reinterpret_cast<void*>(key)));
    }
    void remove(uintptr_t key) { g_hash_table_remove(table, reinterpret_cast<void*>(key)); }
};

// --- Operations ------------------------------------------------------------------------

template <template <typename> class Table, typename KeyKind>
void insert(benchmark::State& state) {
    const Keys& keys = KeyKind::make(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        // A fresh table each round, so growth from empty is timed; freeing it is not.
        auto table = std::make_unique<Table<KeyKind>>();
        for (uintptr_t key : keys.present) table->put(key);
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.present.size()));
}

template <template <typename> class Table, typename KeyKind>
void lookup(benchmark::State& state, bool hits) {
    const Keys& keys = KeyKind::make(static_cast<size_t>(state.range(0)));
    // Filled once, before timing. Each round is then a single lookup, walking the list and
    // wrapping at its end.
    Table<KeyKind> table;
    for (uintptr_t key : keys.present) table.put(key);
    const std::vector<uintptr_t>& wanted = hits ? keys.shuffled : keys.absent;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.get(wanted[i]));
        if (++i == wanted.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

template <template <typename> class Table, typename KeyKind>
void lookupHit(benchmark::State& state) { lookup<Table, KeyKind>(state, true); }

template <template <typename> class Table, typename KeyKind>
void lookupMiss(benchmark::State& state) { lookup<Table, KeyKind>(state, false); }

template <template <typename> class Table, typename KeyKind>
void remove(benchmark::State& state) {
    const Keys& keys = KeyKind::make(static_cast<size_t>(state.range(0)));
    // One table serves every round. Only the removals, in shuffled order, are timed; the refills
    // between them are not.
    Table<KeyKind> table;
    for (auto _ : state) {
        state.PauseTiming();
        for (uintptr_t key : keys.present) table.put(key);
        state.ResumeTiming();
        for (uintptr_t key : keys.shuffled) table.remove(key);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.present.size()));
}

template <template <typename> class Table, typename KeyKind>
void churn(benchmark::State& state) {
    const Keys& keys = KeyKind::make(static_cast<size_t>(state.range(0)));
    Table<KeyKind> table;
    for (auto _ : state) {
        for (uintptr_t key : keys.present) table.put(key);
        for (uintptr_t key : keys.shuffled) table.remove(key);
    }
    // Each round inserts and removes every key, for example 2,000 operations at 1,000 entries.
    state.SetItemsProcessed(state.iterations() * 2 * static_cast<int64_t>(keys.present.size()));
}

// Every operation runs against all three tables at 1,000, 100,000 and 1,000,000 entries, so the
// ten uses below register 90 benchmarks.
#define HASH_BENCH(operation, Kind)                                                         \
    BENCHMARK_TEMPLATE(operation, Plinth, Kind)->Arg(1000)->Arg(100000)->Arg(1000000);      \
    BENCHMARK_TEMPLATE(operation, Std, Kind)->Arg(1000)->Arg(100000)->Arg(1000000);         \
    BENCHMARK_TEMPLATE(operation, Glib, Kind)->Arg(1000)->Arg(100000)->Arg(1000000)

HASH_BENCH(insert, PointerKeys);
HASH_BENCH(lookupHit, PointerKeys);
HASH_BENCH(lookupMiss, PointerKeys);
HASH_BENCH(remove, PointerKeys);
HASH_BENCH(churn, PointerKeys);
HASH_BENCH(insert, StringKeys);
HASH_BENCH(lookupHit, StringKeys);
HASH_BENCH(lookupMiss, StringKeys);
HASH_BENCH(remove, StringKeys);
HASH_BENCH(churn, StringKeys);

}  // namespace
