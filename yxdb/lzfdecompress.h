#pragma once

#include <QtGlobal>

// Expands one LZF block of inputLength bytes into at most outputRoom bytes at output.
// Returns the bytes written (at least 1), -1 when the expansion does not fit into
// outputRoom, -2 when the input is corrupt (an empty block counts as corrupt).
// Stateless and allocation-free; back references never reach before output.
int lzfDecompress(const void* input, quint32 inputLength, void* output, quint32 outputRoom);
