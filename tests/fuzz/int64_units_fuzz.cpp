// libFuzzer target: Int64Units::write gives the text std::to_chars gives for any
// value, each character a unit, within its room.
#include "actions/readalteryx/int64units.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (size_t at = 0; at + 8 <= size; at += 8)
    {
        qint64 value;
        std::memcpy(&value, data + at, 8);
        char expected[24];
        const std::to_chars_result end = std::to_chars(expected, expected + sizeof expected, value);
        // Exactly the room the contract gives, so that the sanitizer sees any write beyond it.
        std::vector<char> units(2 * Int64Units::maxUnits);
        const int count = Int64Units::write(units.data(), value);
        if (count != end.ptr - expected)
            std::abort();
        for (int k = 0; k < count; ++k)
            if (units[size_t(2 * k)] != expected[k] || units[size_t(2 * k + 1)] != 0)
                std::abort();
    }
    return 0;
}
