#pragma once

#include <QtGlobal>

namespace Utf8Decoding
{
constexpr quint32 replacement = 0xFFFD;

// The character that the non-ASCII byte lead (already taken) begins, its
// continuation bytes taken from *in, never past end. A byte that begins no
// well-formed sequence (a stray continuation byte, the start of an overlong
// form, of a surrogate, of a code point past U+10FFFF, or of a sequence cut
// short) is one U+FFFD, and the bytes after it are read afresh: so
// QString::fromUtf8 decodes, and every character after it is kept.
inline quint32 nonAsciiCharacter(quint32 lead, const uchar** in, const uchar* end)
{
    int follow;
    quint32 c;
    // The range of the second byte; every later one is 0x80 to 0xBF.
    quint32 low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        follow = 1;
        c = lead & 0x1F;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        follow = 2;
        c = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0; // overlong below
        else if (lead == 0xED)
            high = 0x9F; // surrogates above
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        follow = 3;
        c = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90; // overlong below
        else if (lead == 0xF4)
            high = 0x8F; // past U+10FFFF above
    }
    else
        return replacement;
    const uchar* at = *in;
    for (; follow > 0; --follow)
    {
        if (at == end || *at < low || *at > high)
            return replacement;
        c = (c << 6) | (*at++ & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    *in = at;
    return c;
}
} // namespace Utf8Decoding
