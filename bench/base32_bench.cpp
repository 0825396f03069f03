// Base32 encoding and decoding of 16 MiB beside a plain table-driven loop, and
// `plinth base32` (and -d) beside coreutils base32 on the same 64 MiB file,
// each timed as a whole process.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <random>
#include <string>
#include <vector>

#include "plinth/streams/ring_buffer.h"
#include "plinth/text/base32.h"

namespace {

// 16 MiB is 16,777,216 bytes, which is 1 more than a multiple of 5. The padded text therefore ends
// in a group holding one byte, and its 3,355,444 groups of 8 give 26,843,552 characters.
constexpr size_t DATA_SIZE = 16u << 20;

// The bytes are built once from a fixed seed, so every run and every benchmark sees the same
// input. A call with another size rebuilds the one shared string; every caller here passes
// DATA_SIZE.
const std::string& randomData(size_t size) {
    static std::string data;
    if (data.size() != size) {
        std::mt19937 random(3);
        data.resize(size);
        for (char& byte : data) byte = static_cast<char>(random());
    }
    return data;
}

// Encoded once, with padding, on first use. The C buffer is copied into a string and freed, so the
// decode benchmarks can reuse the text.
const std::string& encodedData() {
    static const std::string text = [] {
        const std::string& data = randomData(DATA_SIZE);
        char* encoded = plinth::base32Encode(data.data(), static_cast<int32_t>(data.size()), plinth::BASE32_PAD);
        std::string copy = encoded;
        std::free(encoded);  // the default allocator is the C library's
        return copy;
    }();
    return text;
}

// Raising both thresholds to 1 GiB keeps the roughly 27 MB buffers inside the heap and stops freed
// memory going back to the system, so each iteration reuses the pages the last one touched.
void pinAllocator() {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

// --- The plain loops ------------------------------------------------------------

const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// Reads big-endian 5-byte groups into 40 bits and emits eight 5-bit indices from the top, so k = 0
// takes bits 39 to 35. A trailing partial group is skipped, and nothing is padded or terminated.
size_t plainEncode(const unsigned char* in, size_t length, char* out) {
    char* start = out;
    size_t i = 0;
    for (; i + 5 <= length; i += 5, out += 8) {
        uint64_t v = (uint64_t{in[i]} << 32) | (uint64_t{in[i + 1]} << 24) | (uint64_t{in[i + 2]} << 16) |
                     (uint64_t{in[i + 3]} << 8) | in[i + 4];
        for (int k = 0; k < 8; ++k) out[k] = ALPHABET[(v >> (35 - 5 * k)) & 31];
    }
    return static_cast<size_t>(out - start);  // whole groups only: the data is a multiple of 5
}

// Characters outside the alphabet, '=' among them, keep the value 0 that 'A' has.
struct DecodeTable {
    unsigned char values[256];
    DecodeTable() {
        for (unsigned char& v : values) v = 0;
        for (int i = 0; i < 32; ++i) values[static_cast<unsigned char>(ALPHABET[i])] = static_cast<unsigned char>(i);
    }
};

// Valid, unpadded text of whole groups only.
size_t plainDecode(const char* text, size_t length, unsigned char* out) {
    static const DecodeTable table;
    unsigned char* start = out;
    for (size_t i = 0; i + 8 <= length; i += 8, out += 5) {
        uint64_t v = 0;
        // Eight characters of 5 bits rebuild the 40-bit group, which the next line splits into
        // bytes from shift 32 down to 0.
        for (int k = 0; k < 8; ++k) v = (v << 5) | table.values[static_cast<unsigned char>(text[i + k])];
        for (int k = 0; k < 5; ++k) out[k] = static_cast<unsigned char>(v >> (32 - 8 * k));
    }
    return static_cast<size_t>(out - start);
}

// --- In process --------------------------------------------------------------------

void BM_Base32EncodeAppend(benchmark::State& state) {
    pinAllocator();
    const std::string& data = randomData(DATA_SIZE);
    plinth::StringBuffer text;
    plinth::init(&text);
    for (auto _ : state) {
        plinth::clear(&text);
        benchmark::DoNotOptimize(plinth::base32EncodeAppend(data.data(), static_cast<int32_t>(data.size()), &text, 0));
    }
    plinth::release(&text);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_PlainEncodeLoop(benchmark::State& state) {
    const std::string& data = randomData(DATA_SIZE);
    std::vector<char> out(data.size() / 5 * 8 + 8);
    for (auto _ : state) {
        // Trims to whole 5-byte groups: 16,777,216 % 5 is 1, so 16,777,215 bytes become 26,843,544
        // characters in a buffer of 26,843,552.
        size_t written = plainEncode(reinterpret_cast<const unsigned char*>(data.data()), data.size() - data.size() % 5,
                                     out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_Base32Decode(benchmark::State& state) {
    pinAllocator();
    const std::string& text = encodedData();
    plinth::RingBuffer ring;
    plinth::ringInit(&ring);
    for (auto _ : state) {
        // Emptied each round so the output of successive rounds does not pile up.
        plinth::ringClear(&ring);
        benchmark::DoNotOptimize(plinth::base32Decode(text.c_str(), &ring));
    }
    plinth::ringRelease(&ring);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * DATA_SIZE));
}

void BM_PlainDecodeLoop(benchmark::State& state) {
    const std::string& text = encodedData();
    // The padded text is a multiple of 8, so the final group is decoded too, with its '=' read as
    // 0. Its 3,355,444 groups of 5 bytes make 16,777,220 bytes, four past DATA_SIZE.
    std::vector<unsigned char> out(DATA_SIZE + 8);
    size_t whole = text.size() - text.size() % 8;
    for (auto _ : state) {
        size_t written = plainDecode(text.data(), whole, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * DATA_SIZE));
}

BENCHMARK(BM_Base32EncodeAppend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainEncodeLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base32Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainDecodeLoop)->Unit(benchmark::kMillisecond);

// --- Whole processes -------------------------------------------------------------

#ifdef PLINTH_TOOL_PATH

constexpr size_t FILE_SIZE = 64u << 20;

// The 64 MiB input and its text, made once and removed at exit.
struct ProcessFiles {
    std::string data;
    std::string text;
    ProcessFiles() {
        const char* tmp = std::getenv("TMPDIR");
        // The process id in the name keeps concurrent runs from sharing files, and TMPDIR is
        // honoured when set.
        std::string base = std::string(tmp != nullptr ? tmp : "/tmp") + "/plinth_base32_bench." + std::to_string(getpid());
        data = base + ".bin";
        text = base + ".b32";
        std::mt19937 random(4);
        std::string bytes(FILE_SIZE, '\0');
        for (char& byte : bytes) byte = static_cast<char>(random());
        FILE* file = std::fopen(data.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        // The text is made by coreutils itself, so both decoders read the same input.
        std::system(("base32 " + data + " > " + text).c_str());
    }
    ~ProcessFiles() {
        std::remove(data.c_str());
        std::remove(text.c_str());
    }
};

// Built on first call, which happens while a benchmark's command string is formed, before its
// timed loop. The static's destructor removes the files at exit.
const ProcessFiles& processFiles() {
    static const ProcessFiles files;
    return files;
}

void runProcess(benchmark::State& state, const std::string& command) {
    for (auto _ : state) {
        // Output goes to /dev/null so writing it out is not timed, and a nonzero status marks the
        // run as failed.
        if (std::system((command + " > /dev/null").c_str()) != 0) state.SkipWithError(command.c_str());
    }
    // Both directions count FILE_SIZE input bytes, even though decoding reads the larger text
    // file, so encode and decode rates share one scale.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FILE_SIZE));
}

void BM_ToolEncode(benchmark::State& state) {
    runProcess(state, std::string(PLINTH_TOOL_PATH) + " base32 --pad " + processFiles().data);
}
void BM_CoreutilsEncode(benchmark::State& state) { runProcess(state, "base32 " + processFiles().data); }
void BM_ToolDecode(benchmark::State& state) {
    runProcess(state, std::string(PLINTH_TOOL_PATH) + " base32 -d " + processFiles().text);
}
void BM_CoreutilsDecode(benchmark::State& state) { runProcess(state, "base32 -d " + processFiles().text); }

// A process is timed by the clock on the wall: its work is not this one's CPU time.
BENCHMARK(BM_ToolEncode)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CoreutilsEncode)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ToolDecode)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CoreutilsDecode)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

#endif

}  // namespace
