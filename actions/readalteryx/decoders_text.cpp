/*
 * Turns text fields of a record into cells: each decoder wraps the run in a RunPlace, names the
 * encoding where there is a choice, and leaves the work to TextCells. The decoders share one
 * signature, so a column's decoder can be held as a pointer, and imagedTextKind turns that pointer
 * into a Kind that an ImagePlan stores. imageTextCells then writes a record's texts by Kind alone.
 * The refusals log an error and return true, the value that stands for failure here.
 */
#include "host/cells.h"
#include "decoders.h"
#include "host/mainui.h"

using namespace DecoderSupport;

// The constant true lets a caller log and fail in one return statement. units is 64 bits wide so
// that a length doubled for the message, as decodeBlobHex does, cannot wrap.
bool DecoderSupport::refuseTooLong(RecordCursor* run, qint64 units, int column)
{
    MainUI::addLog(LogLevelError,
                   QStringLiteral("Error: text too long for a cell (%1 units) at line %2, column %3 of file '%4'")
                       .arg(QString::number(units), QString::number(run->recordsRead), QString::number(column),
                            run->path));
    return true;
}

bool DecoderSupport::refuseNoMemory(RecordCursor* run, int column)
{
    MainUI::addLog(LogLevelError, QStringLiteral("Error: out of memory for a cell at line %1, column %2 of file '%3'")
                                      .arg(QString::number(run->recordsRead), QString::number(column),
                                           run->path));
    return true;
}

bool decodeUtf8Text(RecordCursor* run, const char** cells, const char* field, int column)
{
    RunPlace place{run};
    return TextCells::fixedText(place, cells, field, column, TextCells::EightBit::Utf8);
}

bool decodeLatin1Text(RecordCursor* run, const char** cells, const char* field, int column)
{
    RunPlace place{run};
    return TextCells::fixedText(place, cells, field, column, TextCells::EightBit::Latin1);
}

bool decodeDetectedText(RecordCursor* run, const char** cells, const char* field, int column)
{
    RunPlace place{run};
    return TextCells::fixedText(place, cells, field, column, TextCells::EightBit::Detected);
}

bool decodeWideText(RecordCursor* run, const char** cells, const char* field, int column)
{
    RunPlace place{run};
    return TextCells::wideText(place, cells, field, column);
}

// Compares function addresses. A decoder absent from the table, such as decodeBlobHex, gives None,
// and in a layout with a variable part planDecoding then gives up imaging altogether.
TextCells::Kind imagedTextKind(FieldDecoder decoder)
{
    using TextCells::Kind;
    const struct
    {
        FieldDecoder decoder;
        Kind kind;
    } kinds[] = {
        {decodeUtf8Text, Kind::Utf8},       {decodeLatin1Text, Kind::Latin1},       {decodeDetectedText, Kind::Detected},
        {decodeWideText, Kind::Wide},       {decodeVarUtf8Text, Kind::VarUtf8},     {decodeVarLatin1Text, Kind::VarLatin1},
        {decodeVarDetectedText, Kind::VarDetected}, {decodeVarWideText, Kind::VarWide},
        {decodeInt64AsText, Kind::Int64},   {decodeFixedDecimalText, Kind::Decimal},
    };
    for (const auto& k : kinds)
        if (k.decoder == decoder)
            return k.kind;
    return Kind::None;
}

// Cells are indexed by the text's place in the plan, not by its column: texts for columns 7 and 3
// fill cells[0] and cells[1]. planDecoding fills textColumns in the same order, which gives the
// way back. Stops at the first text that fails, leaving later cells unwritten.
bool imageTextCells(const ImagePlan& plan, ImagingPlace& place, const char** cells, const char* record)
{
    const ImagedText* texts = plan.texts.data();
    for (size_t i = 0, n = plan.texts.size(); i < n; ++i)
    {
        if (TextCells::write(TextCells::Kind(texts[i].kind), place, cells, record + texts[i].offset, int(i)))
            return true;
    }
    return false;
}
