#pragma once

#include "yxdb/e2blocks.h"
#include "yxdb/e2classicform.h"
#include "yxdb/e2file.h"
#include "yxdb/e2readahead.h"
#include "yxdb/e2records.h"

#include <memory>

// What a run of an e2 file reads its records through: the file's description,
// its blocks (expanded by read-ahead workers, which may image their records, or
// on the run thread), its records' values and their classic form, which the
// classic field decoders take.
struct E2Source
{
    E2Description description;
    std::unique_ptr<E2BlockSource> blocks;
    std::unique_ptr<E2RecordReader> records;
    E2ClassicForm form;
};
