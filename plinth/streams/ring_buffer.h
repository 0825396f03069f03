// Ring buffer: a circular byte store that grows up to an optional limit, with
// a byte-order code for its 16- and 32-bit puts.
#pragma once

#include <cstdint>

namespace plinth {

// Byte-order codes: 1234 is least significant byte first, 4321 most
// significant first. Converting between two equal codes changes nothing;
// between different codes the bytes are reversed.
inline constexpr int32_t BYTE_ORDER_LITTLE = 1234;
inline constexpr int32_t BYTE_ORDER_BIG = 4321;

// The low 16 bits of the value, swapped when the codes differ.
constexpr uint16_t convertOrder16(int32_t value, int32_t orderA, int32_t orderB) {
    uint16_t low = static_cast<uint16_t>(value);
    if (orderA == orderB) return low;
    return static_cast<uint16_t>((low >> 8) | (low << 8));
}

// The value with its four bytes reversed when the codes differ.
constexpr uint32_t convertOrder32(uint32_t value, int32_t orderA, int32_t orderB) {
    if (orderA == orderB) return value;
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

}  // namespace plinth
