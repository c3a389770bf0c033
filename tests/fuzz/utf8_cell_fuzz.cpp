// libFuzzer target: utf8ToStringCell gives the text that QString::fromUtf8 gives,
// on any bytes, and writes only the room it was given. Qt drops a leading byte
// order mark, which the cell keeps: both decode the bytes after an ASCII letter.
#include "host/cells.h"

#include <QString>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    QByteArray bytes = QByteArray("a") + QByteArray(reinterpret_cast<const char*>(data), int(size));
    // Trailing zero bytes are dropped by the cell, never the first.
    while (bytes.size() > 1 && bytes.endsWith('\0'))
        bytes.chop(1);
    // Exactly the room the contract asks for, so that the sanitizer sees any write beyond it.
    std::vector<char> room(4 + 2 * size_t(bytes.size()));
    const char* cell = utf8ToStringCell(bytes.constData(), bytes.size(), room.data() + 4);
    if (Cells::stringCellText(cell) != QString::fromUtf8(bytes.constData(), bytes.size()))
        std::abort();
    return 0;
}
