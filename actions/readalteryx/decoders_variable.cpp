/*
 * Decodes fields whose bytes may lie in a record's variable part. TextCells::locate reads the
 * field's entry and sorts it as invalid, missing, empty, tiny or an ordinary value; the hex
 * decoder and locateVariableValue act on that answer, while the text decoders hand the whole job
 * to TextCells. As with the other decoders, true means failure and is returned once the error is
 * logged.
 */
#include "host/cells.h"
#include "decoders.h"
#include "host/mainui.h"
#include "yxdb/textwidening.h"

#include <cstring>

using namespace DecoderSupport;

using TextCells::Entry;
using TextCells::VariableValue;

// Logs the raw 32-bit entry as read from the field, since no value could be located from it.
bool DecoderSupport::refuseEntry(RecordCursor* run, const char* field, int column)
{
    MainUI::addLog(LogLevelError,
                   QStringLiteral("Error: invalid variable field (entry %1) at line %2, column %3 of file '%4'")
                       .arg(QString::number(readU32(field)), QString::number(run->recordsRead),
                            QString::number(column), run->path));
    return true;
}

bool decodeVarUtf8Text(RecordCursor* run, const char** cells, const char* field, int column)
{
    RunPlace place{run};
    return TextCells::varUtf8Text(place, cells, field, column);
}

bool decodeVarDetectedText(RecordCursor* run, const char** cells, const char* field, int column)
{
    RunPlace place{run};
    return TextCells::varDetectedText(place, cells, field, column);
}

bool decodeVarLatin1Text(RecordCursor* run, const char** cells, const char* field, int column)
{
    RunPlace place{run};
    return TextCells::varLatin1Text(place, cells, field, column);
}

bool decodeVarWideText(RecordCursor* run, const char** cells, const char* field, int column)
{
    RunPlace place{run};
    return TextCells::varWideText(place, cells, field, column);
}

// Writes a blob as UTF-16 text, low byte first: 0x, then two digits a byte. Entries without bytes
// to print are settled before any room is taken.
bool decodeBlobHex(RecordCursor* run, const char** cells, const char* field, int column)
{
    static const char digits[] = "0123456789ABCDEF";
    VariableValue value;
    int room;
    RunPlace place{run};
    const Entry entry = TextCells::locate(place, field, &value);
    if (entry != Entry::Tiny && entry != Entry::Value)
        return TextCells::settleWithoutBytes(entry, place, cells, field, column);
    switch (entry)
    {
    case Entry::Tiny:
        // Room for three bytes at most: 1 for the short prefix, 4 for 0x and 3 * 4 for the digits.
        room = 17;
        break;
    default:
        // Dividing the limit instead of doubling the length keeps the test from wrapping in 32
        // bits. It must come before the room is computed.
        if (value.length > (maxCellUnits - 2) / 2)
            return refuseTooLong(run, 2 * qint64(value.length) + 2, column);
        // Four bytes of text for each blob byte, 4 for 0x and 4 for the longest prefix.
        room = int(4 * value.length + 8);
        break;
    }
    char* cell = run->rowBuffer.alloc(room);
    if (!cell)
        return refuseNoMemory(run, column);
    // The prefix takes the unit count plus one: two blob bytes make 2 + 4 = 6 units, so 7 is
    // passed.
    char* out = cell + Cells::writePrefix(cell, 2 * value.length + 3);
    out[0] = '0';
    out[1] = 0;
    out[2] = 'x';
    out[3] = 0;
    out += 4;
    // Unsigned, as a negative char would give a negative index into digits after the shift.
    const uchar* in = reinterpret_cast<const uchar*>(value.bytes);
    // Low nibble first: the byte 0xAB reads BA.
    for (quint32 i = 0; i < value.length; ++i)
    {
        out[0] = digits[in[i] & 0x0F];
        out[1] = 0;
        out[2] = digits[in[i] >> 4];
        out[3] = 0;
        out += 4;
    }
    cells[column] = cell;
    return false;
}

// Finds the bytes without making a cell. Null bytes mean a missing value, while an empty one has
// length 0 and a non-null pointer, so callers must test the pointer to tell them apart. On an
// invalid entry neither output is written.
bool DecoderSupport::locateVariableValue(RecordCursor* run, const char* field, int column, const char** bytes,
                                         quint32* length)
{
    VariableValue value;
    switch (TextCells::locate(RunPlace{run}, field, &value))
    {
    case Entry::Invalid:
        return refuseEntry(run, field, column);
    case Entry::Missing:
        *bytes = nullptr;
        *length = 0;
        return false;
    case Entry::Empty:
        *bytes = field;
        *length = 0;
        return false;
    default:
        *bytes = value.bytes;
        *length = value.length;
        return false;
    }
}

// Leaves the cell as setUpColumns set it; planDecoding makes no step for a column placed as
// MissingString.
bool skipBlob(RecordCursor*, const char**, const char*, int)
{
    return false;
}
