// The two row steps, called one at a time as the host calls them.

#include "readerharness.h"

#include "host/mainui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

using namespace YxdbWriter;

// Checks how the reading action hands out rows: one step at a time through SteppedRun, or as a
// whole run through readYxdbBytes. A test encodes records for a Layout into file bytes, reads them
// back, and looks at the rows, the completion, the status and the log. A step returns false when
// it delivered a row and true when the run is over, by the end of the data or by a failure, and
// start() comes before the first step. FixtureFiles is declared before the SteppedRun that reads
// from it, so the temporary directory outlives the run.
TEST(ReadingLoop, ThreeRecordsGiveThreeRowsThenTheEnd)
{
    const Layout layout(columnsOf({"a:Int32"}));
    FixtureFiles files;
    const QString path = files.write(
        fileBytes(layout, {Record(layout).setInteger(0, 1), Record(layout).setInteger(0, 2), Record(layout).setInteger(0, 3)}));
    SteppedRun run(path);
    EXPECT_EQ(run.action().computeCompletion(), 0.0f);
    run.start();
    EXPECT_FALSE(run.step());
    // One of three records is delivered. A third has no exact float form, so this comparison needs
    // a tolerance, unlike the 0 and 1 at the two ends.
    EXPECT_NEAR(run.action().computeCompletion(), 1.0f / 3.0f, 1e-6);
    EXPECT_FALSE(run.step());
    EXPECT_FALSE(run.step());
    EXPECT_EQ(run.action().computeCompletion(), 1.0f);
    EXPECT_TRUE(run.step());
    // Ended: a further step ends at once again.
    EXPECT_TRUE(run.step());
    EXPECT_EQ(run.table().rows.size(), 3);
    EXPECT_EQ(run.table().rows.at(2).at(0).number, 3.0);
    EXPECT_EQ(run.parameters().runStatus, 0);
    EXPECT_FALSE(run.action().stopFlag);
}

// Completion is delivered records over the file's record count: 250 / 1000 = 0.25. That is exact
// in binary, so plain equality holds.
TEST(ReadingLoop, CompletionIsAQuarterAfter250Of1000)
{
    const Layout layout(columnsOf({"a:Byte"}));
    QVector<Record> records(1000, Record(layout).setInteger(0, 1));
    FixtureFiles files;
    SteppedRun run(files.write(fileBytes(layout, records)));
    run.start();
    for (int i = 0; i < 250; ++i)
        ASSERT_FALSE(run.step());
    EXPECT_EQ(run.action().computeCompletion(), 0.25f);
}

TEST(ReadingLoop, ZeroRecordsEndInTheFirstStep)
{
    const Layout layout(columnsOf({"a:Int32", "b:String:4"}));
    FixtureFiles files;
    SteppedRun run(files.write(fileBytes(layout, {})));
    run.start();
    EXPECT_TRUE(run.step());
    EXPECT_TRUE(run.table().rows.isEmpty());
    // The output row is described even when no record was read: two columns, and Float for the
    // Int32 because int32ToKey is not set.
    const OneRow* row = run.action().getOutputRowForOutputPin(0);
    EXPECT_EQ(row->numberOfColumns, 2);
    EXPECT_EQ(row->getMetaType(0).type, MetaTypeFloat);
    EXPECT_EQ(run.parameters().runStatus, 0);
}

TEST(ReadingLoop, DecodersRunFromTheLastColumnToTheFirst)
{
    // Three Key columns that cannot hold -1: the first refusal is the last column's.
    const Layout layout(columnsOf({"a:Int16", "b:Int16", "c:Int16"}));
    const Settings keys{{QStringLiteral("int16ToKey"), QStringLiteral("1")}};
    struct Order
    {
        // Indexes of the columns that hold -1; the others hold their own index, which a Key
        // accepts.
        QVector<int> negative;
        int reported;
    };
    // With {0, 1} negative, column 2 decodes first and succeeds, column 1 is refused, and column 0
    // is not reached, so the message names column 1. Decoding from the front would name column 0
    // instead.
    for (const Order& order : {Order{{0, 2}, 2}, Order{{0, 1}, 1}, Order{{0, 1, 2}, 2}, Order{{0}, 0}})
    {
        Record record(layout);
        for (int c = 0; c < 3; ++c)
            record.setInteger(c, order.negative.contains(c) ? -1 : c);
        const ReadOutcome read = readYxdbBytes(fileBytes(layout, {record}), keys);
        EXPECT_EQ(read.lastMessage(),
                  QStringLiteral("Error: negative value for a Key (-1) at line 0, column %1").arg(order.reported));
    }
}

TEST(ReadingLoop, AnInvalidDecimalInTheFifthRecordStopsTheRunThere)
{
    const Layout layout(columnsOf({"a:Int32", "b:FixedDecimal:10", "c:Int32"}));
    QVector<Record> records;
    for (int n = 0; n < 6; ++n)
        records.append(Record(layout).setInteger(0, n).setBytes(1, QByteArray::number(n) + ".5").setInteger(2, 100 + n));
    records[4].setBytes(1, "x1");
    FixtureFiles files;
    SteppedRun run(files.write(fileBytes(layout, records)));
    run.start();
    for (int n = 0; n < 4; ++n)
        ASSERT_FALSE(run.step());
    // The failing step returns true just like the end of the data; the status and stopFlag below
    // tell the two apart.
    EXPECT_TRUE(run.step());
    EXPECT_EQ(run.table().rows.size(), 4);
    EXPECT_EQ(run.parameters().runStatus, 5);
    EXPECT_TRUE(run.action().stopFlag);
    // The whole log is compared, so a second message for the same failure would fail the test too.
    EXPECT_EQ(MainUI::takeLog(), QStringList{QStringLiteral("Error: invalid number (x1) at line 4, column 1")});
    // Column 2 was decoded for the fifth record, column 0 was not.
    EXPECT_EQ(run.outputCell(2).number, 104.0);
    // Still the value of the fourth record, n = 3, because decoding goes from the last column to
    // the first and stopped at column 1.
    EXPECT_EQ(run.outputCell(0).number, 3.0);
    // The refused record does not count: four delivered out of six.
    EXPECT_EQ(run.action().computeCompletion(), 4.0f / 6.0f);
}

TEST(ReadingLoop, FreeRunMemoryCanBeRepeated)
{
    const Layout layout(columnsOf({"a:V_String:10"}));
    FixtureFiles files;
    SteppedRun idle(files.write(fileBytes(layout, {Record(layout).setBytes(0, "abcdef")})));
    // Called before start() as well, so freeing must cope with a run that never began.
    EXPECT_FALSE(idle.action().freeRunMemory());
    EXPECT_FALSE(idle.action().freeRunMemory());
    idle.start();
    EXPECT_FALSE(idle.step());
    EXPECT_FALSE(idle.action().freeRunMemory());
    EXPECT_FALSE(idle.action().freeRunMemory());
    // A new run starts from the first record again.
    idle.start();
    EXPECT_FALSE(idle.step());
    EXPECT_TRUE(idle.step());
    // The sink keeps its rows across both runs, so the single record appears twice and row 1 comes
    // from the second run.
    EXPECT_EQ(idle.table().rows.size(), 2);
    EXPECT_EQ(idle.table().rows.at(1).at(0).text, QStringLiteral("abcdef"));
}

TEST(ReadingLoop, TheRunDriverDeliversEveryRowAndChecksNothingBefore)
{
    const Layout layout(columnsOf({"a:Int32"}));
    QVector<Record> records;
    for (int n = 0; n < 5000; ++n)
        records.append(Record(layout).setInteger(0, n));
    const ReadOutcome read = readYxdbBytes(fileBytes(layout, records));
    ASSERT_FALSE(read.failed);
    ASSERT_EQ(read.rowCount(), 5000);
    EXPECT_EQ(read.cell(4999, 0).number, 4999.0);
    // Made from no attributes at all, not even a file path, and the check before the run still
    // returns false.
    std::unique_ptr<ActionItem> action = makeAction(QStringLiteral("ReadAlteryx"), {}, nullptr);
    EXPECT_FALSE(action->checkBeforeRun());
}

// The cells of fixed columns are the action's value slots, written for every
// record and read back at once: they lie on one page, for records read whole
// and for records decoded, with and without workers, however many the columns.
TEST(ReadingLoop, TheValueSlotsOfARecordLieOnOnePage)
{
    // At 8 bytes a slot, even 300 columns take 2400 bytes, which fits in one page of 4096.
    for (const int columns : {1, 7, 40, 300})
    {
        QStringList descriptions;
        for (int i = 0; i < columns; ++i)
            descriptions << QStringLiteral("c%1:%2").arg(i).arg(i % 3 == 0 ? QStringLiteral("Int64") : QStringLiteral("Double"));
        const Layout layout(columnsOf(descriptions));
        QVector<Record> records;
        for (int r = 0; r < 50; ++r)
        {
            Record record(layout);
            // The choice by i % 3 must match the column types above: Int64 for columns 0, 3, 6 and
            // so on, Double for the rest.
            for (int i = 0; i < columns; ++i)
                i % 3 == 0 ? record.setInteger(i, r + i) : record.setDouble(i, r * 0.5 + i);
            records << record;
        }
        FixtureFiles files;
        const QString path = files.write(fileBytes(layout, records));
        for (const char* threads : {"1", "2", "3"})
        {
            SteppedRun run(path, {{QStringLiteral("threads"), QString::fromLatin1(threads)}});
            run.start();
            for (int r = 0; r < 50; ++r)
            {
                ASSERT_FALSE(run.step());
                const OneRow* row = run.action().getOutputRowForOutputPin(0);
                // Starting from the opposite extremes lets the first cell set both bounds.
                uintptr_t low = UINTPTR_MAX, high = 0;
                for (int i = 0; i < row->numberOfColumns; ++i)
                {
                    low = std::min(low, reinterpret_cast<uintptr_t>(row->cellAddresses[i]));
                    high = std::max(high, reinterpret_cast<uintptr_t>(row->cellAddresses[i]) + 8);
                }
                // high is one past the last byte, hence the - 1. Slots that end exactly at address
                // 8192 have their last byte at 8191, on page 1, while 8192 / 4096 would give page
                // 2.
                ASSERT_EQ(low / 4096, (high - 1) / 4096) << columns << " columns, threads " << threads << ", record " << r;
            }
        }
    }
}
