// MD5 and SHA-1 beside OpenSSL's EVP digests on 64-byte, 1 KiB and 1 MiB
// messages: one whole digest (init, update, final) per iteration, so the
// short messages show the per-message cost and 1 MiB the throughput.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "plinth/digest/md5.h"
#include "plinth/digest/sha1.h"
#include "plinth/digest/sha1_transform.h"

#ifdef PLINTH_HAVE_OPENSSL
#include <openssl/evp.h>
#endif

namespace {

// One buffer for every run: fresh pages would cost more than the digests.
const std::vector<uint8_t>& message() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(1 << 20);
        uint32_t x = 12345;
        for (uint8_t& byte : b) byte = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
        return b;
    }();
    return bytes;
}

void run(benchmark::State& state, const plinth::DigestAlgorithm* algorithm) {
    const auto length = static_cast<int32_t>(state.range(0));
    const uint8_t* bytes = message().data();
    uint8_t out[20];
    for (auto _ : state) {
        plinth::DigestContext context;
        algorithm->init(&context);
        algorithm->update(&context, bytes, length);
        algorithm->final(&context, out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * length);
}

void plinthMd5(benchmark::State& state) { run(state, &plinth::md5Algorithm); }
void plinthSha1(benchmark::State& state) { run(state, &plinth::sha1Algorithm); }

// SHA-1 on the portable compression, for machines where the SHA
// instructions would otherwise be chosen.
void plinthSha1Portable(benchmark::State& state) {
    plinth::digest::Sha1Compress previous = plinth::digest::sha1SelectCompress(plinth::digest::sha1CompressPortable);
    run(state, &plinth::sha1Algorithm);
    plinth::digest::sha1SelectCompress(previous);
}

#ifdef PLINTH_HAVE_OPENSSL
void runOpenSsl(benchmark::State& state, const EVP_MD* md) {
    const auto length = static_cast<size_t>(state.range(0));
    const uint8_t* bytes = message().data();
    uint8_t out[EVP_MAX_MD_SIZE];
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    for (auto _ : state) {
        EVP_DigestInit_ex(context, md, nullptr);
        EVP_DigestUpdate(context, bytes, length);
        EVP_DigestFinal_ex(context, out, nullptr);
        benchmark::DoNotOptimize(out);
    }
    EVP_MD_CTX_free(context);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(length));
}

void opensslMd5(benchmark::State& state) { runOpenSsl(state, EVP_md5()); }
void opensslSha1(benchmark::State& state) { runOpenSsl(state, EVP_sha1()); }
#endif

#define SIZES Arg(64)->Arg(1024)->Arg(1 << 20)

BENCHMARK(plinthMd5)->SIZES;
BENCHMARK(plinthSha1)->SIZES;
BENCHMARK(plinthSha1Portable)->SIZES;
#ifdef PLINTH_HAVE_OPENSSL
BENCHMARK(opensslMd5)->SIZES;
BENCHMARK(opensslSha1)->SIZES;
#endif

}  // namespace
