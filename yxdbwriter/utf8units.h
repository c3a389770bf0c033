#pragma once

// The UTF-8 of count UTF-16 units, little-endian, at any address, into out: at
// most capacity bytes. Returns the bytes written, or -1 for a lone surrogate
// (the text is not well-formed) or more than capacity bytes. For well-formed
// text the bytes are those QString::toUtf8 gives.
namespace YxdbWriter
{
int utf8FromUnits(const char* units, int count, char* out, int capacity);
}
