// plinth calc [-x] OP A [B [C]]: one big-number operation on decimal or 0x-hex
// integers, printed in decimal (or hex with -x). div prints the quotient and
// the remainder on two lines.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plinth/bignum/big_number.h"
#include "tools/plinth/bignum_text.h"
#include "tools/plinth/command.h"

namespace plinth::tool {

namespace {

// Three is the largest operand count in OPERATIONS, which modpow needs.
constexpr int32_t MAX_OPERANDS = 3;

enum class Operation { add, sub, mul, div, shl, shr, modpow, modinv };

struct OperationInfo {
    const char* name;
    Operation operation;
    // The exact count of numbers that must follow the operation name; runCalc rejects any other
    // count.
    int32_t operands;
};

const OperationInfo OPERATIONS[] = {
    {"add", Operation::add, 2},       {"sub", Operation::sub, 2}, {"mul", Operation::mul, 2},
    {"div", Operation::div, 2},       {"shl", Operation::shl, 2}, {"shr", Operation::shr, 2},
    {"modpow", Operation::modpow, 3}, {"modinv", Operation::modinv, 2},
};

const OperationInfo* findOperation(const char* name) {
    for (const OperationInfo& info : OPERATIONS)
        if (std::strcmp(info.name, name) == 0) return &info;
    return nullptr;
}

// The operands of one calculation, released together whatever happens.
struct Operands {
    BigNumber value[MAX_OPERANDS];
    // All three numbers are initialised even for two-operand operations, so calculate can always
    // be given value[2].
    Operands() {
        for (BigNumber& number : value) init(&number);
    }
    ~Operands() {
        for (BigNumber& number : value) release(&number);
    }
    Operands(const Operands&) = delete;
    Operands& operator=(const Operands&) = delete;
};

int outOfMemory() { return fail("out of memory"); }

// Only the decimal form can run out of memory here; formatHex returns its text directly.
bool print(const BigNumber* x, bool hex) {
    std::string text;
    if (hex) text = formatHex(x);
    else if (!formatDecimal(x, &text)) return false;
    std::printf("%s\n", text.c_str());
    return true;
}

// A shift count: the number itself when it fits a signed 32-bit count.
bool shiftCount(const BigNumber* x, int32_t* count) {
    // Rejects a magnitude of more than one limb or above INT32_MAX. A zero with no limbs gives 0,
    // and the sign is applied, so "-3" gives -3.
    if (x->used > 1 || (x->used == 1 && x->limbs[0] > static_cast<uint32_t>(INT32_MAX))) return false;
    *count = x->used == 0 ? 0 : x->sign * static_cast<int32_t>(x->limbs[0]);
    return true;
}

// Computes into a (and r for div); returns the exit code, having reported
// what went wrong.
int calculate(Operation operation, BigNumber* a, BigNumber* b, BigNumber* c, BigNumber* r,
              const char* const* texts) {
    int32_t ok = 0;
    int32_t count = 0;
    switch (operation) {
    case Operation::add: ok = add(a, b); break;
    case Operation::sub: ok = subtract(a, b); break;
    case Operation::mul: ok = multiply(a, b); break;
    case Operation::div:
        // The divisor is checked first; the quotient replaces a and the remainder goes to r.
        if (isZero(b)) return fail("division by zero");
        ok = divide(a, b, r);
        break;
    case Operation::shl:
    case Operation::shr:
        if (!shiftCount(b, &count)) return fail("shift count out of range: '%s'", texts[1]);
        ok = operation == Operation::shl ? shiftLeft(a, count) : shiftRight(a, count);
        // A failed shift is reported as too large a result, not as a lack of memory.
        if (!ok) return fail("result too large");
        break;
    case Operation::modpow:
        // The exponent is B (texts[1]), which must not be negative, and the modulus C must not be
        // zero.
        if (b->sign < 0) return fail("negative exponent: '%s'", texts[1]);
        if (isZero(c)) return fail("modulus is zero");
        ok = modPow(a, b, c);
        break;
    case Operation::modinv:
        // A sign of zero or less rules out 0 and negative moduli, and isMagnitudeOne rules out 1,
        // which leaves moduli of 2 or more.
        if (b->sign <= 0 || isMagnitudeOne(b)) return fail("modulus must be 2 or more: '%s'", texts[1]);
        if (a->sign <= 0) return fail("no inverse: '%s' is not positive", texts[0]);
        ok = modInverse(a, b);
        // Every false result from modInverse gets this message.
        if (!ok) return fail("no inverse: '%s' and '%s' have a common factor", texts[0], texts[1]);
        break;
    }
    // For an operation without its own message, a false result is reported as out of memory.
    return ok ? 0 : outOfMemory();
}

int runCalc(int argc, char** argv) {
    // "-x" counts only as the first argument; anywhere else it is parsed as an operation or an
    // operand.
    bool hex = argc > 1 && std::strcmp(argv[1], "-x") == 0;
    int first = hex ? 2 : 1;
    if (argc <= first) return usageError(calcCommand);
    const OperationInfo* info = findOperation(argv[first]);
    if (info == nullptr) {
        fail("unknown operation '%s'", argv[first]);
        return usageError(calcCommand);
    }
    // The count must match exactly: "calc modpow 2 10" gives two numbers where three are needed,
    // so it exits with 2.
    if (argc - first - 1 != info->operands) return usageError(calcCommand);
    // texts[i] is the text of operand i, quoted in error messages.
    const char* const* texts = argv + first + 1;

    Operands operands;
    BigNumber remainder;
    init(&remainder);
    int status = 0;
    // Parsing stops at the first bad operand, and the message names that operand.
    for (int32_t i = 0; i < info->operands && status == 0; ++i) {
        ParseResult parsed = parseBigNumber(&operands.value[i], texts[i]);
        if (parsed == ParseResult::malformed) status = fail("not a number: '%s'", texts[i]);
        else if (parsed == ParseResult::outOfMemory) status = outOfMemory();
    }
    // The result replaces the first operand, which is what gets printed.
    if (status == 0)
        status = calculate(info->operation, &operands.value[0], &operands.value[1], &operands.value[2],
                           &remainder, texts);
    if (status == 0 && !print(&operands.value[0], hex)) status = outOfMemory();
    // For div the remainder is printed on a second line, after the quotient.
    if (status == 0 && info->operation == Operation::div && !print(&remainder, hex)) status = outOfMemory();
    release(&remainder);
    return status;
}

}  // namespace

extern const Command calcCommand = {
    .name = "calc",
    .usage = "[-x] OP A [B [M]]",
    .summary = "add sub mul div shl shr modpow modinv on big integers",
    .run = runCalc,
};

}  // namespace plinth::tool
