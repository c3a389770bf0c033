#pragma once

#include <QtGlobal>

// Expands one LZF block of inputLength bytes into at most outputRoom bytes at output.
// Returns the bytes written (at least 1), -1 when the expansion does not fit into
// outputRoom, -2 when the input is corrupt (an empty block counts as corrupt).
// Where both apply, the first operation that fails decides, as in liblzf: a literal
// run is checked for room before input, a back reference for its own bytes, then
// room, then its distance. Stateless and allocation-free; never reads outside the
// input nor writes outside the room; back references never reach before output.
// Bytes of the room past the result may be overwritten.
//
// This is the project's decoder, unless built with VOSTREL_LIBLZF_DECODER, which
// makes it liblzfDecompress (liblzfdecompress.h); both give the same results.
int lzfDecompress(const void* input, quint32 inputLength, void* output, quint32 outputRoom);
