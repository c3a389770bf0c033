#pragma once

#include "host/qtcompat.h"

#include <QByteArray>
#include <QString>

// What Qt's own codecs make of 8-bit bytes under the detected encoding: UTF-8 when
// Qt's UTF-8 decoder finds nothing wrong (nor a cut-off sequence), else Windows-1252.
// Zero bytes at the end are dropped first, never the first byte.
inline QString qtDetectedText(QByteArray bytes)
{
    while (bytes.size() > 1 && bytes.endsWith('\0'))
        bytes.chop(1);
    // A byte order mark is text like any other here.
    bool valid = false;
    const QString text = qtcompat::utf8Text(bytes, &valid);
    return valid ? text : qtcompat::windows1252Text(bytes);
}
