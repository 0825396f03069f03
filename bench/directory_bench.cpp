// Directory walking and recursive removal beside what a POSIX program would
// write instead: an opendir/readdir loop, and std::filesystem::remove_all.
#include <benchmark/benchmark.h>
#include <dirent.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "plinth/win32/directory.h"

namespace {

namespace fs = std::filesystem;

// Files per tree in total. makeTree splits them, so 100 folders get 100 files each.
constexpr int FILE_COUNT = 10000;

// A scratch folder beside the system's temporary files, removed at exit.
const fs::path& scratch() {
    // Made once per process. Any leftover folder of the same name is removed first, and the atexit
    // handler removes it again, reaching the already built path through scratch().
    static const fs::path root = [] {
        fs::path path = fs::temp_directory_path() / ("plinth-dir-bench-" + std::to_string(::getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
        std::atexit([] { fs::remove_all(scratch()); });
        return path;
    }();
    return root;
}

// `directories` folders of FILE_COUNT / directories small files each.
void makeTree(const fs::path& root, int directories) {
    for (int d = 0; d < directories; ++d) {
        // With one folder the files go straight into root; otherwise they go into d0, d1 and so
        // on. The division truncates, so a count that does not divide 10,000 makes fewer files.
        fs::path folder = directories == 1 ? root : root / ("d" + std::to_string(d));
        fs::create_directories(folder);
        // Each file holds one byte, and the temporary stream closes it at the end of the
        // statement.
        for (int f = 0; f < FILE_COUNT / directories; ++f)
            std::ofstream(folder / ("file-" + std::to_string(f) + ".txt")) << 'x';
    }
}

const std::string& flatDirectory() {
    static const std::string path = [] {
        fs::path flat = scratch() / "flat";
        makeTree(flat, 1);
        return flat.string();
    }();
    return path;
}

// Ignores both names and counts into the int64_t behind user. The readdir loop calls it too, so
// both sides do the same work per entry.
int32_t countEntry(const char*, const char*, void* user) {
    ++*static_cast<int64_t*>(user);
    return 1;
}

void BM_forEachDirEntry(benchmark::State& state) {
    const std::string& directory = flatDirectory();
    for (auto _ : state) {
        int64_t seen = 0;
        int32_t count = plinth::forEachDirEntry(directory.c_str(), countEntry, &seen);
        benchmark::DoNotOptimize(count);
        // The count must equal FILE_COUNT, so '.' and '..' cannot be among the entries reported.
        if (count != FILE_COUNT) state.SkipWithError("wrong count");
    }
    state.SetItemsProcessed(state.iterations() * FILE_COUNT);
}
BENCHMARK(BM_forEachDirEntry)->Unit(benchmark::kMillisecond);

void BM_readdirLoop(benchmark::State& state) {
    const std::string& directory = flatDirectory();
    for (auto _ : state) {
        int64_t seen = 0;
        DIR* handle = opendir(directory.c_str());
        while (const dirent* entry = readdir(handle)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
            countEntry(directory.c_str(), entry->d_name, &seen);
        }
        closedir(handle);
        benchmark::DoNotOptimize(seen);
        if (seen != FILE_COUNT) state.SkipWithError("wrong count");
    }
    state.SetItemsProcessed(state.iterations() * FILE_COUNT);
}
BENCHMARK(BM_readdirLoop)->Unit(benchmark::kMillisecond);

// Removal of 100 folders of 100 files; building the tree is not timed.
template <typename Remove>
void removeTree(benchmark::State& state, Remove remove) {
    const fs::path tree = scratch() / "tree";
    for (auto _ : state) {
        // Rebuilding the 10,000 files is left out of the time, while the check for a leftover tree
        // is timed.
        state.PauseTiming();
        makeTree(tree, 100);
        state.ResumeTiming();
        remove(tree);
        if (fs::exists(tree)) state.SkipWithError("tree left behind");
    }
    state.SetItemsProcessed(state.iterations() * FILE_COUNT);
}

void BM_removeDirectory(benchmark::State& state) {
    removeTree(state, [](const fs::path& tree) { plinth::removeDirectory(tree.c_str(), 1); });
}
// A fixed eight rounds, since each one writes 10,000 files.
BENCHMARK(BM_removeDirectory)->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_filesystemRemoveAll(benchmark::State& state) {
    removeTree(state, [](const fs::path& tree) { fs::remove_all(tree); });
}
BENCHMARK(BM_filesystemRemoveAll)->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace
