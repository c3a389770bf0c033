#pragma once

#include "outputsettling.h"
#include "readeroptions.h"
#include "tablewriter/tableformat.h"

#include <string>

class ByteSink;
class RunnerContext;

// One file's rows ("-": standard input) written into sink as format, read by
// the ReadAlteryx action as `read` reads them, on one thread for the reader and
// one for the writer. *written is false when the sink refused bytes.
RunEnd readRows(RunnerContext& context, const ReaderOptions& options, const std::string& file, ByteSink& sink,
                TableFormat format, bool* written);
