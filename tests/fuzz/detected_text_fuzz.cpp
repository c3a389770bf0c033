// libFuzzer target: detectedTextToStringCell gives the text that Qt's UTF-8 and
// Windows-1252 codecs give, on any bytes, and writes only the room it was given.
#include "host/cells.h"
#include "actions/readalteryx/detectedtext.h"
#include "tests/support/qtdetectedtext.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    // Exactly the room the contract asks for, so that the sanitizer sees any write beyond it.
    std::vector<char> room(4 + 2 * size);
    const char* cell = detectedTextToStringCell(bytes.constData(), bytes.size(), room.data() + 4);
    if (Cells::stringCellText(cell) != qtDetectedText(bytes))
        std::abort();
    return 0;
}
