// The run driver with small actions written here: the contract every action relies on.
#include "host/cells.h"
#include "host/mainui.h"
#include "host/rowsource.h"
#include "host/rundriver.h"
#include "tests/support/testhost.h"

#include <gtest/gtest.h>

namespace
{
// Counts from 1 to limit on output pin 0; fails at failAt, if given. Its step
// hands the row on before it writes the cell, as the extractor's steps do: the
// host must read the row only after the step returned.
class CountingAction : public ActionItem
{
public:
    CountingAction(GlobalParameters* parameters, int limit, int failAt = -1)
        : ActionItem(XMLNode(), parameters), limit(limit), failAt(failAt)
    {
        inputPinCount = 0;
    }

    // Each run begins with firstStep again, but produced is left alone: whoever reuses the action
    // has to reset it.
    void startRun() override { rowStep = firstStep; }
    // Counts the calls, so that the tests can check for one call per run, after a failure as well.
    bool freeRunMemory() override
    {
        ++freed;
        return false;
    }

    // Sets up the row's layout once per run, then replaces itself by nextStep. It goes straight on
    // to nextStep so that the first call delivers a row too.
    static bool firstStep(ActionItem* base)
    {
        auto* self = static_cast<CountingAction*>(base);
        OneRow* row = self->getOutputRowForOutputPin(0);
        row->setNumberOfColumns(1);
        row->setColName({QStringLiteral("n")});
        row->setMetaType(0, MetaInfo(MetaTypeKey, -1));
        // The cell address points at the member value and stays the same for the whole run;
        // nextStep changes only the number behind it.
        row->getAllColForWrite()[0] = reinterpret_cast<const char*>(&self->value);
        self->rowStep = nextStep;
        return nextStep(base);
    }

    // Returns false after handing on a row and true when there is nothing more to come, whether
    // through the limit or a failure.
    static bool nextStep(ActionItem* base)
    {
        auto* self = static_cast<CountingAction*>(base);
        // Tested before the limit and before a row is handed on, so failAt 2 still delivers rows 1
        // and 2. The default -1 never matches, as produced starts at 0.
        if (self->produced == self->failAt)
        {
            MainUI::addLog(LogLevelError, QStringLiteral("counting failed at %1").arg(self->produced));
            // The return value is the same as at a normal end, so the failure has to be told
            // through the log, the status and the stop flag.
            self->globalParameters->runStatus = 5;
            self->stopFlag = true;
            return true;
        }
        if (self->produced == self->limit)
            return true;
        self->setRowReadyForOutput(0);
        // A driver that read the cell inside setRowReadyForOutput would see 0, 1, 2 instead of 1,
        // 2, 3.
        self->value = quint32(++self->produced);
        return false;
    }

    int limit;
    int failAt;
    int produced = 0;
    int freed = 0;
    quint32 value = 0;
};

// Doubles the Key of every input row; counts the rows it pulled.
class DoublingAction : public ActionItem
{
public:
    explicit DoublingAction(GlobalParameters* parameters) : ActionItem(XMLNode(), parameters) {}

    void startRun() override { rowStep = step; }

    static bool step(ActionItem* base)
    {
        auto* self = static_cast<DoublingAction*>(base);
        // Null means that no more rows come. It looks the same when the action upstream has
        // failed, so this step reports nothing itself.
        const OneRow* input = self->getNextRowFromInPin(0);
        if (!input)
            return true;
        ++self->pulled;
        OneRow* row = self->getOutputRowForOutputPin(0);
        row->setNumberOfColumns(1);
        row->setMetaType(0, MetaInfo(MetaTypeKey, -1));
        row->setColName({QStringLiteral("twice")});
        // The result goes into a member because the cell address must still be valid after the
        // step has returned. A missing key is doubled like any other number and comes out as
        // 0xFFFFFFFE.
        self->value = 2 * Cells::keyCellValue(input->cellAddresses[0]);
        row->getAllColForWrite()[0] = reinterpret_cast<const char*>(&self->value);
        self->setRowReadyForOutput(0);
        return false;
    }

    int pulled = 0;
    quint32 value = 0;
};

// Reads only the first column, which must be a Key.
QVector<quint32> keys(const CollectedTable& table)
{
    QVector<quint32> values;
    for (const auto& row : table.rows)
        values.append(row.at(0).key);
    return values;
}
} // namespace

TEST(RunDriver, ConsumesEachRowAfterTheStepThatHandedItOn)
{
    GlobalParameters parameters;
    CountingAction counting(&parameters, 3);
    const RunOutcome outcome = runChain(&parameters, {&counting});
    EXPECT_FALSE(outcome.result.failed);
    EXPECT_EQ(outcome.result.rows, 3);
    EXPECT_EQ(keys(outcome.table), (QVector<quint32>{1, 2, 3}));
    EXPECT_EQ(outcome.table.names, (QVector<QString>{QStringLiteral("n")}));
    // The run memory is released once per run, not once per row.
    EXPECT_EQ(counting.freed, 1);
}

TEST(RunDriver, FailureStopsTheRunKeepsDeliveredRowsAndReportsTheLog)
{
    GlobalParameters parameters;
    CountingAction counting(&parameters, 10, 2);
    const RunOutcome outcome = runChain(&parameters, {&counting});
    EXPECT_TRUE(outcome.result.failed);
    EXPECT_EQ(parameters.runStatus, 5);
    // Rows handed on before the failure reach the table and are not taken back.
    EXPECT_EQ(keys(outcome.table), (QVector<quint32>{1, 2}));
    EXPECT_EQ(outcome.result.log, QStringList{QStringLiteral("counting failed at 2")});
    EXPECT_EQ(counting.freed, 1);

    // The next run starts clean.
    counting.failAt = -1;
    // Without this the count would go on from 2 and the second run would give 8 rows. The
    // parameters are the same object as before, so the status 5 left by the first run must not
    // make this one fail.
    counting.produced = 0;
    const RunOutcome again = runChain(&parameters, {&counting});
    EXPECT_FALSE(again.result.failed);
    EXPECT_EQ(again.result.rows, 10);
}

TEST(RunDriver, UpstreamOutputFeedsDownstreamInput)
{
    GlobalParameters parameters;
    CountingAction counting(&parameters, 4);
    DoublingAction doubling(&parameters);
    const RunOutcome outcome = runChain(&parameters, {&counting, &doubling});
    EXPECT_EQ(keys(outcome.table), (QVector<quint32>{2, 4, 6, 8}));
    // The last pull, which returns null, is not counted.
    EXPECT_EQ(doubling.pulled, 4);
    EXPECT_EQ(outcome.table.names, (QVector<QString>{QStringLiteral("twice")}));
}

TEST(RunDriver, UpstreamFailureFailsTheChain)
{
    GlobalParameters parameters;
    CountingAction counting(&parameters, 4, 1);
    DoublingAction doubling(&parameters);
    const RunOutcome outcome = runChain(&parameters, {&counting, &doubling});
    // The doubling action only sees its input end after one row; the failure reaches the result
    // although the last action of the chain reported none.
    EXPECT_TRUE(outcome.result.failed);
    EXPECT_EQ(keys(outcome.table), (QVector<quint32>{2}));
}

TEST(RowSource, FeedsTextNumbersAndMissingCells)
{
    GlobalParameters parameters;
    RowSource source({QStringLiteral("text"), QStringLiteral("key")},
                     {{QStringLiteral("abc"), QStringLiteral("21")}, {QString(), QString()}, {QLatin1String(""), QStringLiteral("x")}});
    // Columns hold text unless told otherwise; the type is set before the first row is taken.
    source.setColumnType(1, MetaTypeKey);
    DoublingAction doubling(&parameters);
    // The doubling action reads column 0 as a Key: put the key first instead.
    RowSource keysFirst({QStringLiteral("key")}, {{QStringLiteral("21")}, {QString()}});
    keysFirst.setColumnType(0, MetaTypeKey);
    const RunOutcome outcome = runChain(&parameters, {&doubling}, &keysFirst);
    // 21 gives 42, and the missing cell shows that the source passes on Cells::missingKey, whose
    // double in 32 bits is 0xFFFFFFFE.
    EXPECT_EQ(keys(outcome.table), (QVector<quint32>{42, 0xFFFFFFFEu}));

    // From here the source is read by hand, without a driver, to look at its cells directly.
    const OneRow* first = source.nextRow();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Cells::stringCellText(first->cellAddresses[0]), QStringLiteral("abc"));
    EXPECT_EQ(Cells::keyCellValue(first->cellAddresses[1]), 21u);
    const OneRow* second = source.nextRow();
    // A null QString becomes the missing constant itself, which the comparison of addresses
    // checks.
    EXPECT_EQ(second->cellAddresses[0], Cells::missingString);
    EXPECT_EQ(Cells::keyCellValue(second->cellAddresses[1]), Cells::missingKey);
    const OneRow* third = source.nextRow();
    // An empty but non-null text is a value and gets the empty constant, so the difference between
    // empty and missing survives the source.
    EXPECT_EQ(third->cellAddresses[0], Cells::emptyString);
    EXPECT_EQ(source.nextRow(), nullptr);
}
