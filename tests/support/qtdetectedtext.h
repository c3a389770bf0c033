#pragma once

#include <QByteArray>
#include <QString>
#include <QTextCodec>

// What Qt's own codecs make of 8-bit bytes under the detected encoding: UTF-8 when
// Qt's UTF-8 decoder finds nothing wrong (nor a cut-off sequence), else Windows-1252.
// Zero bytes at the end are dropped first, never the first byte.
inline QString qtDetectedText(QByteArray bytes)
{
    while (bytes.size() > 1 && bytes.endsWith('\0'))
        bytes.chop(1);
    // A byte order mark is text like any other here.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    static QTextCodec* const utf8 = QTextCodec::codecForName("UTF-8");
    static QTextCodec* const windows1252 = QTextCodec::codecForName("windows-1252");
    const QString text = utf8->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return text;
    return windows1252->toUnicode(bytes);
}
