#pragma once

#include "quillmercore_global.h"

#include <QString>
#include <sstream>
#include <string>

// The stream into which actions write their settings element: 16-bit characters.
typedef std::basic_ostringstream<char16_t> SettingsStream;

// Unformatted insertion: the stream has no numeric facets for char16_t, so
// numbers are turned into text (QString::number) before they are written.
inline SettingsStream& operator<<(SettingsStream& stream, const QString& text)
{
    stream.write(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
    return stream;
}

inline QString settingsText(const SettingsStream& stream)
{
    const std::u16string text = stream.str();
    return QString::fromUtf16(text.data(), int(text.size()));
}
