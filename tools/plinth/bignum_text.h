// Decimal and hexadecimal text for BigNumber, built on its public operations.
// The library keeps numbers free of any text form; the calc command and the
// tests share this one conversion.
#pragma once

#include <string>

#include "plinth/bignum/big_number.h"

namespace plinth::tool {

enum class ParseResult { ok, malformed, outOfMemory };

// An optional sign, then decimal digits or "0x"/"0X" and hexadecimal digits,
// and nothing else. x is left unchanged unless the result is ok.
ParseResult parseBigNumber(BigNumber* x, const char* text);

// "-" for negative numbers, then the digits. False when memory runs out.
bool formatDecimal(const BigNumber* x, std::string* out);
// "-" for negative numbers, then "0x" and lower-case digits ("0x0" for zero).
std::string formatHex(const BigNumber* x);

}  // namespace plinth::tool
