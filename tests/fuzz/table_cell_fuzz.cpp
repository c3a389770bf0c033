// The table writer's cell texts against the forms they replace: doubles against
// std::to_chars, UTF-16 text against QString::toUtf8 with each format's escaping.
// The first byte chooses what the rest is: 8-byte doubles (its top bit), doubles
// near the places where the text's form changes (0x40), short decimals (0x20),
// one byte per unit, mostly ASCII, so that long plain runs meet what breaks them
// (escapes, quotes, other characters) at every position (0x10), or 2-byte units.
#include "tablewriter/celltext.h"
#include "tests/support/doublebits.h"
#include "tests/tablewriter/referencetext.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
void checkDouble(double value)
{
    // No more room than the writer asks for, so that a sanitizer sees it stray.
    const std::unique_ptr<char[]> room(new char[doubleRoom]);
    if (std::string(room.get(), writeDouble(room.get(), value)) != Reference::number(value))
        std::abort();
}

// Powers of ten, where digits round and the fixed and exponent forms swap, and
// the edges of the whole-number, short-decimal and subnormal ranges.
const std::vector<double>& boundaries()
{
    static const std::vector<double> values = [] {
        std::vector<double> v;
        for (int e = -324; e <= 308; ++e)
            v.push_back(std::strtod(("1e" + std::to_string(e)).c_str(), nullptr));
        for (int e = -1074; e <= 1023; ++e)
            v.push_back(std::ldexp(1.0, e));
        v.insert(v.end(), {DBL_MAX, DBL_MIN, DBL_TRUE_MIN, 9007199254740992.0, 4503599627370496.0,
                           18446744073709551616.0, 0.001, 1e7, 1e-5, 1e-4, 1e15, 1e16, 1e17, 1e21, 1e22});
        return v;
    }();
    return values;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t choice = data[0];
    ++data;
    --size;
    if (choice & 0x80)
    {
        for (size_t i = 0; i + 8 <= size; i += 8)
        {
            uint64_t bits;
            std::memcpy(&bits, data + i, 8);
            checkDouble(fromBits(bits));
        }
        return 0;
    }
    if (choice & 0x40)
    {
        // A boundary, its low bits moved by up to 2^15 units either way, either sign.
        const std::vector<double>& all = boundaries();
        for (size_t i = 0; i + 4 <= size; i += 4)
        {
            const double base = all[(size_t(data[i]) | (size_t(data[i + 3] & 0x0F) << 8)) % all.size()];
            const int16_t step = int16_t(data[i + 1] | (data[i + 2] << 8));
            const double value = fromBits(bitsOf(base) + uint64_t(int64_t(step)));
            checkDouble((data[i + 3] & 0x80) ? -value : value);
        }
        return 0;
    }
    if (choice & 0x20)
    {
        // m / 10^k: m of up to 17 digits, k from 0 to 24, and its neighbours.
        for (size_t i = 0; i + 8 <= size; i += 8)
        {
            uint64_t word;
            std::memcpy(&word, data + i, 8);
            const double m = double((word >> 8) % 100000000000000000ull);
            const double value = m / std::pow(10.0, double((word & 0xFF) % 25));
            checkDouble(value);
            checkDouble(-std::nextafter(value, 0.0));
            checkDouble(std::nextafter(value, HUGE_VAL));
        }
        return 0;
    }
    std::unique_ptr<uint8_t[]> widened;
    size_t count = size / 2;
    if (choice & 0x10)
    {
        // Units whose low byte alone is special, characters of two, three and four
        // UTF-8 bytes, surrogates alone and in pairs.
        static const uint16_t others[32] = {0x012C, 0x0122, 0x010A, 0x010D, 0x015C, 0x0109, 0x2C00, 0xFF22,
                                            0x0080, 0x00E9, 0x07FF, 0x0800, 0x20AC, 0xD7FF, 0xE000, 0xFFFF,
                                            0xD800, 0xD83D, 0xDBFF, 0xD83D, 0xDC00, 0xDE00, 0xDFFF, 0xDE00,
                                            0x0001, 0x001F, 0x007F, 0x00FF, 0x0100, 0x8000, 0x7F80, 0xFF80};
        count = size;
        // An allocation of exactly the units, so that reading past them is caught, at
        // an odd address as cells may be.
        widened.reset(new uint8_t[2 * size + 1]);
        uint8_t* units = widened.get() + 1;
        for (size_t i = 0; i < size; ++i)
        {
            const uint16_t unit = data[i] < 0xE0 ? uint16_t(data[i] & 0x7F) : others[data[i] - 0xE0];
            units[2 * i] = uint8_t(unit & 0xFF);
            units[2 * i + 1] = uint8_t(unit >> 8);
        }
        data = units;
    }
    const TableFormat format = TableFormat((choice & 0x0F) % 3);
    // Exactly the room, so that writing past it is caught.
    const size_t roomSize = textRoom(count);
    const std::unique_ptr<char[]> room(new char[roomSize]);
    char* end = nullptr;
    switch (format)
    {
    case TableFormat::Csv: end = writeCsvText(room.get(), data, count); break;
    case TableFormat::Tsv: end = writeTsvText(room.get(), data, count); break;
    case TableFormat::Jsonl:
    case TableFormat::GeoJson: end = writeJsonText(room.get(), data, count); break;
    }
    if (size_t(end - room.get()) > roomSize ||
        std::string(room.get(), end) != Reference::text(format, Reference::textOfUnits(data, count)))
        std::abort();
    return 0;
}
