// plinth calc: each operation on decimal and hex operands, and the messages
// and exit codes for bad numbers and impossible operations.
#include <gtest/gtest.h>

#include "tests/support/process.h"

namespace plinth::test {
namespace {

using CalcCommandTest = ToolProcessTest;

// div truncates toward zero, so -7 / 2 prints quotient -3 and remainder -1. shr of -5 by 1 gives
// -2, not -3, and a negative count shifts the other way, so shr 1 -64 is 2 to the 64th. modpow -2
// 3 5 is -8 modulo 5 with its sign kept, -3. modinv 10 7 is 5, since 50 = 7*7 + 1. With -x the
// result prints in lower-case hex, with the sign before 0x.
TEST_F(CalcCommandTest, Operations) {
    struct Case {
        std::vector<std::string> arguments;
        const char* out;
    } cases[] = {
        {{"add", "18446744073709551615", "1"}, "18446744073709551616\n"},
        {{"sub", "5", "0x100000007"}, "-4294967298\n"},
        {{"mul", "-123456789012345678901234567890", "987654321098765432109876543210"},
         "-121932631137021795226185032733622923332237463801111263526900\n"},
        {{"div", "-7", "2"}, "-3\n-1\n"},
        {{"div", "0x800000008000000000000000", "0x80000000c0000000"}, "4294967295\n4611686021648613376\n"},
        {{"shl", "1", "100"}, "1267650600228229401496703205376\n"},
        {{"shr", "-5", "1"}, "-2\n"},
        {{"shr", "1", "-64"}, "18446744073709551616\n"},
        {{"modpow", "4", "13", "497"}, "445\n"},
        {{"modpow", "-2", "3", "5"}, "-3\n"},
        {{"modinv", "10", "7"}, "5\n"},
        {{"-x", "mul", "0xFFFFFFFF", "0xffffffff"}, "0xfffffffe00000001\n"},
        {{"-x", "sub", "0", "+255"}, "-0xff\n"},
    };
    for (const Case& c : cases) {
        // The operation and its operands follow the calc command.
        std::vector<std::string> arguments = {"calc"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        ProcessResult result = runTool(arguments);
        // Standard error goes into the message, so a failing operation can be diagnosed.
        EXPECT_EQ(0, result.exitCode) << c.arguments[0] << ": " << result.err;
        EXPECT_EQ(c.out, result.out) << c.arguments[0];
    }
}

// A failed operation exits 1, while an unknown operation or a wrong number of operands exits 2,
// and nothing reaches standard output in either case. 0x100000000 is refused as a shift count,
// while 2147483647 passes that check and fails on the size of the result.
TEST_F(CalcCommandTest, BadInputAndImpossibleOperationsFail) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        const char* message;
    } cases[] = {
        {{"div", "1", "0"}, 1, "division by zero"},
        {{"modinv", "4", "8"}, 1, "no inverse"},
        {{"modinv", "3", "1"}, 1, "modulus must be 2 or more"},
        {{"modpow", "2", "3", "0"}, 1, "modulus is zero"},
        {{"modpow", "2", "-3", "7"}, 1, "negative exponent"},
        {{"add", "12x", "1"}, 1, "not a number: '12x'"},
        {{"add", "1", "0x"}, 1, "not a number: '0x'"},
        {{"add", "1", ""}, 1, "not a number"},
        {{"add", "--1", "1"}, 1, "not a number"},
        {{"shl", "1", "0x100000000"}, 1, "shift count out of range"},
        {{"shl", "1", "2147483647"}, 1, "result too large"},
        {{"pow", "1", "2"}, 2, "unknown operation 'pow'"},
        {{"add", "1"}, 2, "usage: plinth calc"},
        {{}, 2, "usage: plinth calc"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"calc"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        ProcessResult result = runTool(arguments);
        EXPECT_EQ(c.exitCode, result.exitCode) << c.message;
        // The message need only appear somewhere in standard error.
        EXPECT_NE(std::string::npos, result.err.find(c.message)) << result.err;
        EXPECT_EQ("", result.out) << c.message;
    }
}

}  // namespace
}  // namespace plinth::test
