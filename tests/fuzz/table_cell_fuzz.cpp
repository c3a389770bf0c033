// The table writer's cell texts against the forms they replace: doubles against
// std::to_chars, UTF-16 text against QString::toUtf8 with each format's escaping.
// The first byte chooses what the rest is: 8-byte doubles (its top bit), one
// byte per unit, mostly ASCII, so that long plain runs meet what breaks them
// (escapes, quotes, other characters) at every position (0x10), or 2-byte units.
#include "celltext.h"
#include "referencetext.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <memory>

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
            double value;
            std::memcpy(&value, data + i, 8);
            char room[doubleRoom];
            if (std::string(room, writeDouble(room, value)) != Reference::number(value))
                std::abort();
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
