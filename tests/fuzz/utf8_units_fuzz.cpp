// libFuzzer target: utf8FromUnits gives the bytes that QString::toUtf8 gives for
// well-formed UTF-16 units (any bytes, two a unit, at an odd address too), refuses
// a lone surrogate, and writes only the room it was given.
#include "yxdbwriter/utf8units.h"

#include <QString>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    // The first byte chooses the room: the whole need, or a few bytes short of it.
    const int shortBy = data[0] % 4;
    const int count = int((size - 1) / 2);
    std::vector<char> units(reinterpret_cast<const char*>(data) + 1, reinterpret_cast<const char*>(data) + 1 + 2 * count);
    std::vector<char16_t> wide(static_cast<size_t>(count));
    bool wellFormed = true;
    for (int i = 0; i < count; ++i)
        wide[size_t(i)] = char16_t(quint8(units[size_t(2 * i)]) | (quint8(units[size_t(2 * i + 1)]) << 8));
    for (int i = 0; i < count; ++i)
    {
        const char16_t u = wide[size_t(i)];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < count && wide[size_t(i + 1)] >= 0xDC00 && wide[size_t(i + 1)] < 0xE000)
            ++i;
        else if (u >= 0xD800 && u < 0xE000)
            wellFormed = false;
    }
    // Not fromUtf16, which takes a leading U+FEFF for a byte order mark.
    const QByteArray expected = QString(reinterpret_cast<const QChar*>(wide.data()), count).toUtf8();
    const int room = qMax(0, (wellFormed ? expected.size() : 3 * count) - shortBy);
    std::vector<char> out(static_cast<size_t>(room));
    const int bytes = YxdbWriter::utf8FromUnits(units.data(), count, out.data(), room);
    if (!wellFormed || room < expected.size())
    {
        if (bytes != -1)
            std::abort();
        return 0;
    }
    if (bytes != expected.size() || std::memcmp(out.data(), expected.constData(), size_t(bytes)) != 0)
        std::abort();
    return 0;
}
