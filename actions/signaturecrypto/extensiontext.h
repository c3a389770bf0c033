#pragma once

#include <QString>

// The text that X509V3_extensions_print writes, taken apart. Its layout: a
// title line; per extension a heading line indented by four spaces ("name: "
// and, when critical, the word critical), value lines indented by eight or
// more spaces, and a newline after the extension.

// Where the block whose value starts at start ends: at the newline that opens
// the next heading line (four spaces and no fifth), else at the text's end.
int findBlockEnd(const QString& text, int start);

// A multi-line value as one line: trimmed, lines joined by ", ", inner runs of
// whitespace made one space, " , " made ",".
QString normalizeExtensionValue(const QString& text);

// The normalized value that follows heading up to the end of its block; a null
// QString when heading does not occur.
QString extensionValue(const QString& text, const QString& heading);

// The identifiers after every "Policy:" from the Certificate Policies heading to
// the end of the text, joined by commas; a null QString when the heading does not
// occur, an empty text when no "Policy:" follows it.
QString certificatePolicies(const QString& text);
