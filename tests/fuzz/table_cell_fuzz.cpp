// The table writer's cell texts against the forms they replace: doubles against
// std::to_chars, UTF-16 text against QString::toUtf8 with each format's escaping.
// The first byte chooses what the rest is: 8-byte doubles, or 2-byte units.
#include "celltext.h"
#include "referencetext.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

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
    const size_t count = size / 2;
    const TableFormat format = TableFormat(choice % 3);
    std::string room(textRoom(count), '\0');
    char* end = nullptr;
    switch (format)
    {
    case TableFormat::Csv: end = writeCsvText(&room[0], data, count); break;
    case TableFormat::Tsv: end = writeTsvText(&room[0], data, count); break;
    case TableFormat::Jsonl: end = writeJsonText(&room[0], data, count); break;
    }
    if (size_t(end - room.data()) > room.size() ||
        std::string(room.data(), end) != Reference::text(format, Reference::textOfUnits(data, count)))
        std::abort();
    return 0;
}
