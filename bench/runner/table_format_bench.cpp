// Nanoseconds per row of the formatters' loop over a batch (TableFormatter::
// packedRows): the rows of the numeric bench file (7 Float and Key cells, in
// 8-byte slotArea in column order, as the reader's value slotArea lie, every 97th
// record missing), packed as the command's sink packs them, then written as
// CSV, TSV and JSON lines.
//
//   table_format_bench [--benchmark_filter=...]     (pin it: taskset -c 7 ...)
#include "host/cells.h"
#include "host/metainfo.h"
#include "host/onerow.h"
#include "tablewriter/tableformat.h"
#include "tablewriter/textbuffer.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QVector>
#include <cstring>
#include <memory>

namespace
{
constexpr int rowsPerBatch = 4096;

// The batch's packed cells, as TableWriter makes them from the reader's rows.
struct Batch
{
    explicit Batch(TableFormat format)
    {
        const QVector<QString> names{"i32", "i64", "d", "f", "b", "y", "i16"};
        const MetaTypeColumn types[] = {MetaTypeFloat, MetaTypeFloat, MetaTypeFloat, MetaTypeFloat,
                                        MetaTypeKey,   MetaTypeKey,   MetaTypeFloat};
        row.setNumberOfColumns(names.size());
        row.setColName(names);
        for (int i = 0; i < names.size(); ++i)
        {
            row.setMetaType(i, MetaInfo(types[i], -1));
            row.cellAddresses[i] = slotArea + 8 * i;
        }
        formatter = std::make_unique<TableFormatter>(format, row);
        for (qint64 r = 1000000; r < 1000000 + rowsPerBatch; ++r)
        {
            fill(r);
            packed = packed && formatter->pack(cells, row);
        }
    }

    // Record r's values, as the bench file's writer makes them.
    void fill(qint64 r)
    {
        const auto putFloat = [this](int column, double value) { std::memcpy(slotArea + 8 * column, &value, 8); };
        const auto putKey = [this](int column, quint32 key) {
            std::memset(slotArea + 8 * column, 0, 8);
            std::memcpy(slotArea + 8 * column, &key, 4);
        };
        if (r % 97 == 0)
        {
            for (const int column : {0, 1, 2, 3, 6})
                std::memcpy(slotArea + 8 * column, &Cells::missingFloatBits, 8);
            putKey(4, Cells::missingKey);
            putKey(5, Cells::missingKey);
            return;
        }
        putFloat(0, double(r));
        putFloat(1, double(r * 7919));
        putFloat(2, double(r) * 0.001 + 0.5);
        putFloat(3, double(float(r % 1000) / 8.0f));
        putKey(4, r % 3 == 2 ? Cells::missingKey : quint32(r % 3));
        putKey(5, quint32(r & 255));
        putFloat(6, double(r % 30000 - 15000));
    }

    OneRow row;
    alignas(16) char slotArea[64] = {};
    std::unique_ptr<TableFormatter> formatter;
    TextBuffer cells;
    bool packed = true;
};

void packedRows(benchmark::State& state)
{
    const Batch batch(TableFormat(state.range(0)));
    if (!batch.packed)
        return state.SkipWithError("the rows were not packed");
    TextBuffer text;
    for (auto _ : state)
    {
        text.clear();
        benchmark::DoNotOptimize(batch.formatter->packedRows(text, batch.cells.data(), rowsPerBatch));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * rowsPerBatch);
    state.counters["ns/row"] = benchmark::Counter(double(state.iterations()) * rowsPerBatch,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK(packedRows)
    ->ArgName("format")
    ->Arg(int(TableFormat::Csv))
    ->Arg(int(TableFormat::Tsv))
    ->Arg(int(TableFormat::Jsonl));
BENCHMARK_MAIN();
