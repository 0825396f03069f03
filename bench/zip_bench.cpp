// Compressing and expanding 32 MiB through the "zip" stream over memory
// streams, beside zlib's deflate and inflate called directly with the same
// parameters (level 9, 32 KiB window, memory level 8, zlib format).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "plinth/streams/memory_stream.h"
#include "plinth/streams/zip_stream.h"

namespace {

// 32 << 20 is 33,554,432 bytes, the uncompressed size every benchmark in this file reports per
// iteration.
constexpr size_t DATA_SIZE = 32u << 20;
constexpr int32_t READ_SIZE = 1 << 16;

// Text with the mix of matches and literals of real files: words and numbers.
const std::string& sampleData() {
    // The lambda runs once, on the first call, and every benchmark calls this before its timed
    // loop, so building the text is never timed.
    static const std::string data = [] {
        static const char* const WORDS[] = {"stream", "ring", "buffer", "compression", "deflate", "the", "of",
                                            "plinth", "inflate", "header", "trailer", "window", "and", "a"};
        // Seed 1 gives the same text on every run, so compressed sizes and times stay comparable.
        std::mt19937 random(1);
        std::string text;
        // The loop can pass DATA_SIZE by at most one word, a five-digit number and a newline (11 +
        // 5 + 1 = 17 bytes), so 32 spare bytes avoid a reallocation.
        text.reserve(DATA_SIZE + 32);
        while (text.size() < DATA_SIZE) {
            // 14 is the number of entries in WORDS.
            text += WORDS[random() % 14];
            // About one word in eight is followed by a number below 100000 and a newline; the rest
            // are followed by a space.
            text += (random() % 8 == 0) ? std::to_string(random() % 100000) + "\n" : " ";
        }
        // Cuts off the overshoot so the text is exactly DATA_SIZE bytes.
        text.resize(DATA_SIZE);
        return text;
    }();
    return data;
}

const std::string& compressedData() {
    static const std::string compressed = [] {
        const std::string& data = sampleData();
        // compressBound is zlib's upper bound for one-shot compression, so compress2 fits in one
        // call.
        std::string out(compressBound(data.size()), '\0');
        uLongf length = out.size();
        compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(data.data()),
                  data.size(), 9);
        // compress2 leaves the number of bytes it wrote in length.
        out.resize(length);
        return out;
    }();
    return compressed;
}

// Keeps large blocks on the heap between iterations instead of mapping fresh
// pages each time.
void pinAllocator() {
    // With both thresholds at 1 GiB, the 32 MiB blocks come from and return to the heap rather
    // than being mapped and unmapped on each iteration.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

void BM_ZipStreamCompress(benchmark::State& state) {
    pinAllocator();
    const std::string& data = sampleData();
    for (auto _ : state) {
        plinth::Stream* memout = plinth::memOutOpen(-1);
        plinth::Stream* zip = plinth::zipOpen(memout, plinth::ZIP_COMPRESS);
        plinth::streamWrite(zip, data.data(), static_cast<int32_t>(data.size()));
        plinth::zipFinish(zip);
        benchmark::DoNotOptimize(plinth::memStreamLength(memout));
        plinth::streamFree(zip);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_ZlibDeflate(benchmark::State& state) {
    pinAllocator();
    const std::string& data = sampleData();
    // Allocated once, outside the timed loop, and sized by compressBound, so one deflate call with
    // Z_FINISH can finish the stream.
    std::vector<Bytef> out(compressBound(data.size()));
    for (auto _ : state) {
        z_stream z{};
        // windowBits 15 means a 32 KiB window, and a positive value selects the zlib format;
        // memory level 8 matches the zip stream's settings.
        deflateInit2(&z, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
        // zlib's next_in is not const, but deflate only reads through it.
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z.avail_in = static_cast<uInt>(data.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_FINISH);
        benchmark::DoNotOptimize(z.total_out);
        deflateEnd(&z);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_ZipStreamExpand(benchmark::State& state) {
    pinAllocator();
    const std::string& compressed = compressedData();
    std::vector<char> buffer(READ_SIZE);
    for (auto _ : state) {
        plinth::Stream* memin = plinth::memInOpen(compressed.data(), static_cast<int32_t>(compressed.size()));
        plinth::Stream* zip = plinth::zipOpen(memin, plinth::ZIP_DECOMPRESS);
        int64_t total = 0;
        int32_t got;
        while ((got = plinth::streamRead(zip, buffer.data(), READ_SIZE)) > 0) total += got;
        benchmark::DoNotOptimize(total);
        plinth::streamFree(zip);
    }
    // Counts uncompressed bytes, so expand and compress rates use the same unit.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sampleData().size()));
}

void BM_ZlibInflate(benchmark::State& state) {
    pinAllocator();
    const std::string& compressed = compressedData();
    std::vector<Bytef> buffer(READ_SIZE);
    for (auto _ : state) {
        z_stream z{};
        inflateInit2(&z, 15);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
        z.avail_in = static_cast<uInt>(compressed.size());
        int64_t total = 0;
        int result;
        do {
            z.next_out = buffer.data();
            z.avail_out = READ_SIZE;
            result = inflate(&z, Z_NO_FLUSH);
            // The bytes inflate produced are the part of the 64 KiB buffer it did not leave free.
            total += READ_SIZE - z.avail_out;
        } while (result == Z_OK);
        benchmark::DoNotOptimize(total);
        inflateEnd(&z);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sampleData().size()));
}

// Compression at level 9 takes seconds per run: a few runs suffice.
BENCHMARK(BM_ZipStreamCompress)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ZlibDeflate)->Unit(benchmark::kMillisecond)->Iterations(2);
// Expanding is fast enough for the library to choose the iteration count.
BENCHMARK(BM_ZipStreamExpand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);

}  // namespace
