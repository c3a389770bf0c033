#pragma once

// 8-bit text whose encoding its own bytes tell: UTF-8 when they all form
// well-formed UTF-8 (no overlong form, no surrogate, nothing above U+10FFFF, no
// sequence cut off by the end), otherwise Windows-1252, one unit per byte. The
// five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) keep
// their own values, as in Latin-1.
//
// detectedTextToStringCell(bytes, length, unitStart) takes what utf8ToStringCell
// takes: the caller reserves the prefix room right before unitStart (4 bytes, or
// 1 when length stays below 126) and 2 bytes per input byte from it on. Zero
// bytes at the end are dropped (never the first byte), and the rest decides the
// encoding. Nothing past length is read. Returns the first byte of the cell.
char* detectedTextToStringCell(const char* bytes, int length, char* unitStart);
