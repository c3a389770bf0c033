#pragma once

// A double's IEEE 754 bits and back, for tests that build values bit by bit.

#include <cstdint>
#include <cstring>

inline std::uint64_t bitsOf(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, 8);
    return bits;
}

inline double fromBits(std::uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}
