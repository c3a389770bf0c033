#include "host/cells.h"
#include "decoders.h"
#include "host/mainui.h"

using namespace DecoderSupport;

bool DecoderSupport::refuseTooLong(ActionAlteryxRead* action, qint64 units, int column)
{
    MainUI::addLog(LogLevelError,
                   QStringLiteral("Error: text too long for a cell (%1 units) at line %2, column %3 of file '%4'")
                       .arg(QString::number(units), QString::number(action->recordsRead), QString::number(column),
                            action->expandedFileName()));
    return true;
}

bool DecoderSupport::refuseNoMemory(ActionAlteryxRead* action, int column)
{
    MainUI::addLog(LogLevelError, QStringLiteral("Error: out of memory for a cell at line %1, column %2 of file '%3'")
                                      .arg(QString::number(action->recordsRead), QString::number(column),
                                           action->expandedFileName()));
    return true;
}

bool decodeUtf8Text(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    ActionPlace place{action};
    return TextCells::fixedText(place, cells, field, column, TextCells::EightBit::Utf8);
}

bool decodeLatin1Text(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    ActionPlace place{action};
    return TextCells::fixedText(place, cells, field, column, TextCells::EightBit::Latin1);
}

bool decodeDetectedText(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    ActionPlace place{action};
    return TextCells::fixedText(place, cells, field, column, TextCells::EightBit::Detected);
}

bool decodeWideText(ActionAlteryxRead* action, const char** cells, const char* field, int column)
{
    ActionPlace place{action};
    return TextCells::wideText(place, cells, field, column);
}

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
    };
    for (const auto& k : kinds)
        if (k.decoder == decoder)
            return k.kind;
    return Kind::None;
}
