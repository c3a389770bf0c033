#pragma once

#include <QtGlobal>

// lzfDecompress's contract (lzfdecompress.h) through liblzf's lzf_decompress: the
// reference that the tests and benchmarks compare the project's decoder with.
int liblzfDecompress(const void* input, quint32 inputLength, void* output, quint32 outputRoom);
