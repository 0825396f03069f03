// BigNumber multiply, divide, modPow and modInverse beside GMP (mpz_mul,
// mpz_tdiv_qr, mpz_powm, mpz_invert) at 512 to 4096 bits. Each pair runs on the
// same operands, so their times read as a ratio. bignum_bench.py times
// Python's pow(b, e, m) on the same modPow operands and prints the ratios.
//
// Operands come from splitmix64, one 32-bit limb (the high half) per step,
// seeded by the bit size and the operand's role; the script repeats this.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <cstdint>
#include <vector>

#include "plinth/bignum/big_number.h"

namespace {

uint64_t splitmix64(uint64_t* state) {
    uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The roles an operand plays; part of its seed.
enum Role : uint64_t { FACTOR_A = 1, FACTOR_B, DIVIDEND, DIVISOR, BASE, EXPONENT, MODULUS };

// `bits` random bits with the top one set (so the size is exact); odd on request.
std::vector<uint32_t> operandLimbs(int64_t bits, Role role, bool odd) {
    uint64_t state = static_cast<uint64_t>(bits) * 1000 + role;
    std::vector<uint32_t> limbs(static_cast<size_t>(bits / 32));
    for (uint32_t& limb : limbs) limb = static_cast<uint32_t>(splitmix64(&state) >> 32);
    limbs.back() |= 0x80000000u;
    if (odd) limbs.front() |= 1u;
    return limbs;
}

// One operand in both representations.
struct Operand {
    plinth::BigNumber number;
    mpz_t mpz;

    Operand(int64_t bits, Role role, bool odd = false) : Operand(operandLimbs(bits, role, odd)) {}
    explicit Operand(const std::vector<uint32_t>& limbs) {
        plinth::init(&number);
        plinth::ensureCapacity(&number, static_cast<int32_t>(limbs.size()));
        for (size_t i = 0; i < limbs.size(); ++i) number.limbs[i] = limbs[i];
        number.used = static_cast<int32_t>(limbs.size());
        number.sign = 1;
        mpz_init(mpz);
        mpz_import(mpz, limbs.size(), -1, sizeof(uint32_t), 0, 0, limbs.data());
    }
    ~Operand() {
        plinth::release(&number);
        mpz_clear(mpz);
    }
    Operand(const Operand&) = delete;
    Operand& operator=(const Operand&) = delete;
};

// A base below the modulus: the modulus's top bit is set, the base's cleared.
void clearTopBit(Operand* operand) {
    operand->number.limbs[operand->number.used - 1] &= 0x7FFFFFFFu;
    mpz_clrbit(operand->mpz, mpz_sizeinbase(operand->mpz, 2) - 1);
}

// A target that keeps its storage across iterations.
struct Target {
    plinth::BigNumber number;
    Target() { plinth::init(&number); }
    ~Target() { plinth::release(&number); }
};

void BM_BigNumberMultiply(benchmark::State& state) {
    Operand a(state.range(0), FACTOR_A), b(state.range(0), FACTOR_B);
    Target x;
    for (auto _ : state) {
        plinth::copyFrom(&x.number, &a.number);
        plinth::multiply(&x.number, &b.number);
        benchmark::DoNotOptimize(x.number.limbs);
    }
}

void BM_GmpMultiply(benchmark::State& state) {
    Operand a(state.range(0), FACTOR_A), b(state.range(0), FACTOR_B);
    mpz_t product;
    mpz_init(product);
    for (auto _ : state) {
        mpz_mul(product, a.mpz, b.mpz);
        benchmark::DoNotOptimize(product->_mp_d);
    }
    mpz_clear(product);
}

// A dividend of twice the divisor's size: one reduction of a product.
void BM_BigNumberDivide(benchmark::State& state) {
    Operand n(2 * state.range(0), DIVIDEND), d(state.range(0), DIVISOR);
    Target x, r;
    for (auto _ : state) {
        plinth::copyFrom(&x.number, &n.number);
        plinth::divide(&x.number, &d.number, &r.number);
        benchmark::DoNotOptimize(r.number.limbs);
    }
}

void BM_GmpDivide(benchmark::State& state) {
    Operand n(2 * state.range(0), DIVIDEND), d(state.range(0), DIVISOR);
    mpz_t q, r;
    mpz_init(q);
    mpz_init(r);
    for (auto _ : state) {
        mpz_tdiv_qr(q, r, n.mpz, d.mpz);
        benchmark::DoNotOptimize(r->_mp_d);
    }
    mpz_clear(q);
    mpz_clear(r);
}

void BM_BigNumberModPow(benchmark::State& state) {
    Operand b(state.range(0), BASE), e(state.range(0), EXPONENT), m(state.range(0), MODULUS, true);
    clearTopBit(&b);
    Target x;
    for (auto _ : state) {
        plinth::copyFrom(&x.number, &b.number);
        plinth::modPow(&x.number, &e.number, &m.number);
        benchmark::DoNotOptimize(x.number.limbs);
    }
}

void BM_GmpModPow(benchmark::State& state) {
    Operand b(state.range(0), BASE), e(state.range(0), EXPONENT), m(state.range(0), MODULUS, true);
    clearTopBit(&b);
    mpz_t result;
    mpz_init(result);
    for (auto _ : state) {
        mpz_powm(result, b.mpz, e.mpz, m.mpz);
        benchmark::DoNotOptimize(result->_mp_d);
    }
    mpz_clear(result);
}

// The odd modulus of modPow and the nearest number at or above its base that
// is coprime to it.
std::vector<uint32_t> invertibleLimbs(int64_t bits) {
    Operand m(bits, MODULUS, true);
    std::vector<uint32_t> limbs = operandLimbs(bits, BASE, false);
    limbs.back() &= 0x7FFFFFFFu;
    for (;;) {
        Operand a(limbs);
        mpz_t gcd;
        mpz_init(gcd);
        mpz_gcd(gcd, a.mpz, m.mpz);
        bool coprime = mpz_cmp_ui(gcd, 1) == 0;
        mpz_clear(gcd);
        if (coprime) return limbs;
        ++limbs[0];  // the low limb is random: it does not wrap in a few steps
    }
}

void BM_BigNumberModInverse(benchmark::State& state) {
    Operand a(invertibleLimbs(state.range(0))), m(state.range(0), MODULUS, true);
    Target x;
    for (auto _ : state) {
        plinth::copyFrom(&x.number, &a.number);
        if (!plinth::modInverse(&x.number, &m.number)) state.SkipWithError("no inverse");
        benchmark::DoNotOptimize(x.number.limbs);
    }
}

void BM_GmpModInverse(benchmark::State& state) {
    Operand a(invertibleLimbs(state.range(0))), m(state.range(0), MODULUS, true);
    mpz_t inverse;
    mpz_init(inverse);
    for (auto _ : state) {
        if (!mpz_invert(inverse, a.mpz, m.mpz)) state.SkipWithError("no inverse");
        benchmark::DoNotOptimize(inverse->_mp_d);
    }
    mpz_clear(inverse);
}

void bitSizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(512)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_BigNumberMultiply)->Apply(bitSizes);
BENCHMARK(BM_GmpMultiply)->Apply(bitSizes);
BENCHMARK(BM_BigNumberDivide)->Apply(bitSizes);
BENCHMARK(BM_GmpDivide)->Apply(bitSizes);
BENCHMARK(BM_BigNumberModPow)->Apply(bitSizes);
BENCHMARK(BM_GmpModPow)->Apply(bitSizes);
BENCHMARK(BM_BigNumberModInverse)->Apply(bitSizes);
BENCHMARK(BM_GmpModInverse)->Apply(bitSizes);

}  // namespace
