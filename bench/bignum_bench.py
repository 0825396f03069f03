#!/usr/bin/env python3
"""Times Python's pow(b, e, m) on the modPow operands of bignum_bench.cpp and,
given the benchmark binary, runs it and prints every ratio side by side:
plinth against GMP for each operation, and plinth's modPow against Python's.

    bench/bignum_bench.py [build/default/bench/plinth_bignum_bench [plinth-tool]]

With the plinth tool as well, the script first checks that `plinth calc
modpow` gives Python's result on these operands, so the two really did the
same work.
"""
import json
import subprocess
import sys
import timeit

SIZES = (512, 1024, 2048, 4096)
BASE, EXPONENT, MODULUS = 5, 6, 7  # the roles of the operands in the benchmark
MASK64 = (1 << 64) - 1


def splitmix64(state):
    state = (state + 0x9E3779B97F4A7C15) & MASK64
    z = state
    z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK64
    z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK64
    return state, z ^ (z >> 31)


def operand(bits, role, odd=False):
    """The benchmark's operand: one 32-bit limb per step, top bit set."""
    state = bits * 1000 + role
    value = 0
    for i in range(bits // 32):
        state, z = splitmix64(state)
        value |= (z >> 32) << (32 * i)
    value |= 1 << (bits - 1)
    if odd:
        value |= 1
    return value


def power_operands(bits):
    base = operand(bits, BASE) & ~(1 << (bits - 1))  # below the modulus
    return base, operand(bits, EXPONENT), operand(bits, MODULUS, odd=True)


def python_pow_seconds(bits):
    b, e, m = power_operands(bits)
    timer = timeit.Timer(lambda: pow(b, e, m))
    count, _ = timer.autorange()
    return min(timer.repeat(repeat=3, number=count)) / count


def check_tool(tool):
    for bits in SIZES:
        b, e, m = power_operands(bits)
        out = subprocess.run([tool, "calc", "-x", "modpow", hex(b), hex(e), hex(m)],
                             capture_output=True, text=True, check=True).stdout.strip()
        if int(out, 16) != pow(b, e, m):
            sys.exit(f"plinth calc modpow disagrees with Python at {bits} bits")
    print("plinth calc modpow agrees with Python's pow on the benchmark operands")


def run_benchmark(binary):
    out = subprocess.run([binary, "--benchmark_format=json", "--benchmark_min_time=0.5"],
                         capture_output=True, text=True, check=True).stdout
    times = {}
    for entry in json.loads(out)["benchmarks"]:
        name, bits = entry["name"].split("/")
        seconds = entry["cpu_time"] * {"us": 1e-6, "ms": 1e-3, "ns": 1e-9}[entry["time_unit"]]
        times[(name, int(bits))] = seconds
    return times


def main():
    python = {bits: python_pow_seconds(bits) for bits in SIZES}
    if len(sys.argv) > 2:
        check_tool(sys.argv[2])
    if len(sys.argv) < 2:
        for bits in SIZES:
            print(f"Python pow(b, e, m) {bits:5} bits: {python[bits] * 1e3:9.3f} ms")
        return
    times = run_benchmark(sys.argv[1])
    print(f"{'operation':<12}{'bits':>6}{'plinth':>13}{'GMP':>13}{'plinth/GMP':>12}"
          f"{'Python':>13}{'plinth/Python':>15}")
    for operation in ("Multiply", "Divide", "ModPow", "ModInverse"):
        for bits in SIZES:
            ours = times.get((f"BM_BigNumber{operation}", bits))
            peer = times.get((f"BM_Gmp{operation}", bits))
            if ours is None or peer is None:
                continue
            line = f"{operation:<12}{bits:>6}{ours * 1e6:>11.2f}us{peer * 1e6:>11.2f}us{ours / peer:>11.2f}x"
            if operation == "ModPow":
                line += f"{python[bits] * 1e6:>11.2f}us{ours / python[bits]:>14.2f}x"
            print(line)


if __name__ == "__main__":
    main()
