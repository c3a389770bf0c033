// The WriteAlteryx action as the host meets it: descriptor, settings, a run in a
// chain, failures that keep the target, and runs stopped, repeated and destroyed
// while its workers compress.
#include "writtenfile.h"

#include "host/globalparameters.h"
#include "host/rowsource.h"
#include "host/settingsstream.h"
#include "tests/support/testhost.h"
#include "yxdbwriter/yxdbwriter.h"

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{
// Gives the action's settings as the text they would be saved as. The tests compare two actions
// through this text, so a setting left out of the text is not compared either.
QString saved(ActionItem* action)
{
    SettingsStream stream;
    action->saveSettings(stream, QString());
    return settingsText(stream);
}

// Rows of one Int32 column counting up, and a text column, without end unless limited.
std::unique_ptr<RowSource> countingSource(qint64 limit)
{
    // The count sits behind a shared pointer because a lambda without "mutable" cannot change what
    // it captured by value, and because copies of the lambda must go on from the same count. A
    // used source does not start over: each run needs a new one.
    auto next = std::make_shared<qint64>(0);
    return std::make_unique<RowSource>(QVector<QString>{QStringLiteral("n"), QStringLiteral("t")}, [next, limit](QVector<QString>& values) {
        // With a limit of 3 the rows 0, 1 and 2 are given and the fourth call returns false,
        // leaving values untouched. A negative limit skips the test, so such a run has to be ended
        // from outside.
        if (limit >= 0 && *next >= limit)
            return false;
        // Row 1234 gives "1234" and "row 234 of a text that repeats": the first column tells the
        // rows apart, while the second comes round again every 1000 rows.
        values = {QString::number(*next), QStringLiteral("row %1 of a text that repeats").arg(*next % 1000)};
        ++*next;
        return true;
    });
}

// Stops the run after a number of rows, as the host's stop button does.
class StoppingAfter : public RowSink
{
public:
    // The action is held by plain pointer and must outlive the run. Where a test replaces its
    // writer, the sink has to be made after the replacement, or it would point to the destroyed
    // action.
    StoppingAfter(ActionItem* action, qint64 rows) : action(action), rows(rows) {}
    void consume(const OneRow&) override
    {
        // Counting down before the comparison sets the flag while the last row of the number is
        // being consumed: with 100000, at the 100,000th row. Rows that still arrive after that
        // push the count below zero and set the flag again, which changes nothing.
        if (--rows <= 0)
            action->stopFlag = true;
    }

private:
    ActionItem* action;
    // Rows left until the stop. The count is used up by one run, so a second run needs its own
    // sink.
    qint64 rows;
};
} // namespace

TEST(WriteAlteryxAction, DescribesItselfLikeTheOtherActions)
{
    std::unique_ptr<ActionItem> action(testPlugin().createAction(QStringLiteral("WriteAlteryx")));
    ASSERT_NE(action, nullptr);
    EXPECT_STREQ(action->getTypeName(), "WriteAlteryx");
    EXPECT_EQ(action->getDescription(), QStringLiteral("Write a .yxdb file"));
    EXPECT_EQ(action->getFileTypes(), QStringList{QStringLiteral("yxdb")});
    EXPECT_EQ(action->getCategories(), QStringList{QStringLiteral("Uncommon")});
    EXPECT_TRUE(action->getKeywords().contains(QStringLiteral(".yxdb")));
    // Asks twice on purpose: a list that grew with each call would differ from itself here.
    EXPECT_EQ(action->getKeywords(), action->getKeywords());
    QPixmap* icon = action->getIcon(1.0);
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->isNull());
    // One pin each way: the action hands its rows on, so it can stand in the middle of a chain as
    // well as at its end.
    EXPECT_EQ(action->inputPinCount, 1);
    EXPECT_EQ(action->outputPinCount, 1);
}

TEST(WriteAlteryxAction, SavesOnlyTheSettingsThatDifferFromTheDefaults)
{
    // Declared before the actions that are given its address, so that it is destroyed after them.
    GlobalParameters parameters;
    std::unique_ptr<ActionItem> plain = makeAction(QStringLiteral("WriteAlteryx"), {}, &parameters);
    // fileName is written even when it is empty, unlike the other settings, which appear when they
    // differ from their defaults.
    EXPECT_EQ(saved(plain.get()), QStringLiteral("<Action type='WriteAlteryx' version='1' fileName=''/>\n"));

    // Each value tests something in the saving: the apostrophe and the ampersand need escaping
    // inside a quoted attribute, the backslash before the comma must come through unchanged, and
    // 5000000000 is beyond 32 bits, whose largest unsigned value is 4294967295.
    const QMap<QString, QString> all{{QStringLiteral("fileName"), QStringLiteral("a'b&.yxdb")},
                                     {QStringLiteral("fields"), QStringLiteral("x\\,y=Int16,z=FixedDecimal:19:2")},
                                     {QStringLiteral("onBadValue"), QStringLiteral("missing")},
                                     {QStringLiteral("threads"), QStringLiteral("3")},
                                     {QStringLiteral("expectedRecords"), QStringLiteral("5000000000")}};
    std::unique_ptr<ActionItem> set = makeAction(QStringLiteral("WriteAlteryx"), all, &parameters);
    const QString text = saved(set.get());
    // The space in front of the name makes the match begin at a whole attribute name. The order of
    // the attributes is left open by these checks.
    EXPECT_TRUE(text.contains(QStringLiteral(" fileName='a&apos;b&amp;.yxdb'"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(" fields='x\\,y=Int16,z=FixedDecimal:19:2'"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(" onBadValue='missing'")));
    EXPECT_TRUE(text.contains(QStringLiteral(" threads='3'")));
    EXPECT_TRUE(text.contains(QStringLiteral(" expectedRecords='5000000000'")));
    // What is saved reads back as the same settings.
    std::unique_ptr<ActionItem> again(set->createFromXML(XMLNode::parseString(text), &parameters));
    // Saves the action that was made from the saved text. A setting lost or changed in reading
    // would make this second text differ from the first.
    EXPECT_EQ(saved(again.get()), text);

    // The default value of a setting is not written.
    std::unique_ptr<ActionItem> defaults = makeAction(
        QStringLiteral("WriteAlteryx"), {{QStringLiteral("onBadValue"), QStringLiteral("fail")}, {QStringLiteral("threads"), QStringLiteral("0")},
                                 {QStringLiteral("expectedRecords"), QStringLiteral("0")}},
        &parameters);
    EXPECT_EQ(saved(defaults.get()), QStringLiteral("<Action type='WriteAlteryx' version='1' fileName=''/>\n"));
}

TEST(WriteAlteryxAction, PassesTheRowsOnAndWritesTheHostTypesDefaults)
{
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("source.yxdb"));
    const QString target = folder.filePath(QStringLiteral("target.yxdb"));
    const YxdbWriter::Layout layout({{QStringLiteral("d"), QStringLiteral("Double")},
                                     {QStringLiteral("b"), QStringLiteral("Bool")},
                                     {QStringLiteral("s"), QStringLiteral("V_WString"), 100}});
    QVector<YxdbWriter::Record> records;
    // The rows are 0.5, 0, "é0", then 1.5, 1, "é1", then 2.5, 0, "é2". The checks on the target
    // below pick their expected values from these.
    for (int i = 0; i < 3; ++i)
        records << YxdbWriter::Record(layout).setDouble(0, i + 0.5).setBoolByte(1, quint8(i % 2)).setWide(2, QStringLiteral("é%1").arg(i));
    ASSERT_TRUE(YxdbWriter::writeFile(source, YxdbWriter::fileBytes(layout, records)));

    GlobalParameters parameters;
    std::unique_ptr<ActionItem> reader = makeAction(QStringLiteral("ReadAlteryx"), {{QStringLiteral("fileName"), source}}, &parameters);
    std::unique_ptr<ActionItem> writer = makeAction(QStringLiteral("WriteAlteryx"), {{QStringLiteral("fileName"), target}}, &parameters);
    // The writer is last in the chain, so run.table holds the rows as they leave it, not as they
    // stand in the target. Both are checked: the rows against a plain read of the source, the
    // target by reading it back.
    const RunOutcome run = runChain(&parameters, {reader.get(), writer.get()});
    ASSERT_FALSE(run.result.failed) << run.result.log.join(QLatin1Char('\n')).toStdString();
    const RunOutcome original = readBack(source);
    EXPECT_EQ(run.table.names, original.table.names);
    EXPECT_EQ(run.table.types, original.table.types);
    ASSERT_EQ(run.table.rows.size(), 3);
    // Raw bytes and the bits in decimal are joined into one value per cell, so that the comparison
    // is exact for numbers and texts alike and does not depend on the cell's kind.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(run.table.rows.at(r).at(c).raw + QByteArray::number(run.table.rows.at(r).at(c).bits),
                      original.table.rows.at(r).at(c).raw + QByteArray::number(original.table.rows.at(r).at(c).bits));

    // Float -> Double, Key -> Int64, String -> V_WString.
    const RunOutcome written = readBack(target);
    ASSERT_EQ(written.table.rows.size(), 3);
    EXPECT_EQ(written.table.rows.at(2).at(0).number, 2.5);
    EXPECT_EQ(written.table.rows.at(1).at(1).number, 1.0);
    // The Bool came in as a Key, was written as Int64, and an Int64 is read as a Float. The value
    // survives the trip through the file, the host type does not.
    EXPECT_EQ(written.table.types.at(1), MetaTypeFloat);
    EXPECT_EQ(written.table.rows.at(2).at(2).text, QStringLiteral("é2"));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The metadata is UTF-16 text from byte 512 on. Its first 200 units, 400 bytes, are looked at,
    // so fields added in front of these three could push them out of the window.
    const QString metadata = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 512), 200);
    EXPECT_TRUE(metadata.contains(QStringLiteral("<Field name=\"d\" type=\"Double\"/>"))) << metadata.toStdString();
    EXPECT_TRUE(metadata.contains(QStringLiteral("<Field name=\"b\" type=\"Int64\"/>")));
    // The source declared this column with size 100. That size does not reach the target: without
    // a fields setting the type is chosen from the host's String type alone.
    EXPECT_TRUE(metadata.contains(QStringLiteral("<Field name=\"s\" size=\"1073741823\" type=\"V_WString\"/>")));
}

TEST(WriteAlteryxAction, AFailedRunLeavesTheTargetAsItWas)
{
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("kept.yxdb"));
    {
        // The inner scope closes the file, which flushes it, before an action works on the same
        // path.
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the user's file");
    }
    GlobalParameters parameters;
    // The reader fails at its opening: the input ends at once.
    std::unique_ptr<ActionItem> reader = makeAction(
        QStringLiteral("ReadAlteryx"), {{QStringLiteral("fileName"), folder.filePath(QStringLiteral("absent.yxdb"))}}, &parameters);
    std::unique_ptr<ActionItem> writer = makeAction(QStringLiteral("WriteAlteryx"), {{QStringLiteral("fileName"), target}}, &parameters);
    // To the writer this input has no rows, which in a run that succeeds makes a valid empty
    // table. The target must be kept because the run failed, not because there was nothing to
    // write.
    RunOutcome run = runChain(&parameters, {reader.get(), writer.get()});
    EXPECT_TRUE(run.result.failed);
    EXPECT_EQ(fileBytesOf(target), QByteArray("the user's file"));

    // A stop in the middle of the rows.
    writer = makeAction(QStringLiteral("WriteAlteryx"), {{QStringLiteral("fileName"), target}, {QStringLiteral("threads"), QStringLiteral("3")}},
                        &parameters);
    // An endless source, so that the run cannot reach a normal end before the sink's stop takes
    // effect.
    std::unique_ptr<RowSource> rows = countingSource(-1);
    StoppingAfter stopping(writer.get(), 100000);
    RunDriver driver(&parameters);
    const RunResult stopped = driver.run({writer.get()}, rows.get(), &stopping);
    EXPECT_TRUE(stopped.failed);
    EXPECT_EQ(fileBytesOf(target), QByteArray("the user's file"));
    // Looks beyond the target's content: a partly written file left beside it would show up in
    // this list.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.yxdb")});

    // A field table the action cannot read stops the run before it starts.
    writer = makeAction(QStringLiteral("WriteAlteryx"), {{QStringLiteral("fileName"), target}, {QStringLiteral("fields"), QStringLiteral("n=Integer")}},
                        &parameters);
    std::unique_ptr<RowSource> few = countingSource(3);
    run = runChain(&parameters, {writer.get()}, few.get());
    EXPECT_TRUE(run.result.failed);
    // value(0) gives an empty string for an empty log, so a run that failed without a message
    // fails this check instead of reading past the list.
    EXPECT_TRUE(run.result.log.value(0).contains(QStringLiteral("unknown type 'Integer' for column 'n'"))) << run.result.log.value(0).toStdString();
    EXPECT_EQ(fileBytesOf(target), QByteArray("the user's file"));
}

TEST(WriteAlteryxAction, AnInputWithoutRowsWritesTheColumnsOfTheTable)
{
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("empty.yxdb"));
    GlobalParameters parameters;
    std::unique_ptr<ActionItem> writer = makeAction(
        QStringLiteral("WriteAlteryx"), {{QStringLiteral("fileName"), target}, {QStringLiteral("fields"), QStringLiteral("a=Int16,b=V_String:10")}},
        &parameters);
    // The source names its columns but has no rows. The types in the file must then come from the
    // fields setting.
    RowSource none({QStringLiteral("a"), QStringLiteral("b")}, QVector<QVector<QString>>{});
    const RunOutcome run = runChain(&parameters, {writer.get()}, &none);
    ASSERT_FALSE(run.result.failed) << run.result.log.join(QLatin1Char('\n')).toStdString();
    const RunOutcome read = readBack(target);
    ASSERT_FALSE(read.result.failed) << read.result.log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(read.table.names, (QVector<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(read.table.rows.isEmpty());
    const BlockWalk walk = walkBlocks(fileBytesOf(target));
    EXPECT_TRUE(walk.problem.isEmpty()) << walk.problem.toStdString();
    // No record means no block and no index entry, yet the walk over the layout must still
    // succeed: the header, the metadata and an empty index are there.
    EXPECT_EQ(walk.recordCount, 0);
    EXPECT_TRUE(walk.blockOffsets.isEmpty());
    EXPECT_TRUE(walk.index.isEmpty());
}

// Under ThreadSanitizer: the workers of a run end with a stop, a rerun and the
// action's destruction, without a hang, and the rows written are whole.
TEST(WriteAlteryxThreads, StopRerunAndDestroyEndTheWorkers)
{
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("threads.yxdb"));
    GlobalParameters parameters;
    std::unique_ptr<ActionItem> writer = makeAction(
        QStringLiteral("WriteAlteryx"), {{QStringLiteral("fileName"), target}, {QStringLiteral("threads"), QStringLiteral("4")}}, &parameters);
    // The same action runs in both attempts and once more after them, while source and sink are
    // made anew, since both count from their start. No target exists yet, so a stopped run must
    // not create one.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        std::unique_ptr<RowSource> rows = countingSource(-1);
        StoppingAfter stopping(writer.get(), 150000);
        RunDriver driver(&parameters);
        EXPECT_TRUE(driver.run({writer.get()}, rows.get(), &stopping).failed);
        EXPECT_FALSE(QFile::exists(target));
    }
    std::unique_ptr<RowSource> rows = countingSource(200000);
    RunDriver driver(&parameters);
    // The sinks above left stopFlag set. All 200,000 rows arrive only if the flag and the state of
    // the stopped runs do not carry over into this one.
    const RunResult whole = driver.run({writer.get()}, rows.get(), nullptr);
    ASSERT_FALSE(whole.failed) << whole.log.join(QLatin1Char('\n')).toStdString();
    const RunOutcome read = readBack(target);
    // The size is asserted first because the loop indexes by it. The loop then looks at every
    // 997th row, 201 of them from 0 to 199400, and a row lost or moved before one of them shifts
    // its number.
    ASSERT_EQ(read.table.rows.size(), 200000);
    for (int i = 0; i < 200000; i += 997)
        ASSERT_EQ(read.table.rows.at(i).at(0).text, QString::number(i));

    // Stopped over the file it wrote, whose pages it lets go on the side: the file stays whole.
    const QByteArray written = fileBytesOf(target);
    {
        std::unique_ptr<RowSource> more = countingSource(-1);
        StoppingAfter stopping(writer.get(), 150000);
        RunDriver again(&parameters);
        EXPECT_TRUE(again.run({writer.get()}, more.get(), &stopping).failed);
        // Compared inside EXPECT_TRUE so that a failure does not print both files whole.
        EXPECT_TRUE(fileBytesOf(target) == written);
    }

    // Destroyed in the middle of a run, its workers busy.
    std::unique_ptr<ActionItem> busy = makeAction(
        QStringLiteral("WriteAlteryx"), {{QStringLiteral("fileName"), folder.filePath(QStringLiteral("busy.yxdb"))}, {QStringLiteral("threads"), QStringLiteral("4")}},
        &parameters);
    std::unique_ptr<RowSource> endless = countingSource(-1);
    busy->connectInputPin(0, endless.get());
    // The steps are called by hand instead of through a RunDriver, which would carry the run to an
    // end. Here it has to be left open.
    busy->startRun();
    for (int i = 0; i < 100000; ++i)
        ASSERT_FALSE(busy->rowStep(busy.get()));
    // Destroys the action with its run neither finished nor stopped, and before the source it is
    // connected to goes out of scope. A destructor that waited for workers nobody had told to end
    // would hang here.
    busy.reset();
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("busy.yxdb"))));
}

TEST(WriteAlteryxAction, ReportsThePartOfTheKnownInputWrittenAndOtherwiseOnlyTheEnd)
{
    QTemporaryDir folder;
    struct Case
    {
        const char* expected; // the expectedRecords setting; null: absent
        qint64 rows;
        // With 1000 rows that makes five values: four on the way and one at the end.
        std::vector<float> completions; // after every 250 rows, then at the run's end
    };
    // Each value on the way is the rows so far over the expected count, limited to 1: with 4000,
    // 250 rows give 0.0625 and 1000 rows 0.25, and the end then jumps to 1. With 500, 750 rows
    // would give 1.5 and must read 1. The fractions are exact in binary, so the vectors can be
    // compared for equality.
    const Case cases[] = {
        {"1000", 1000, {0.25f, 0.5f, 0.75f, 1.0f, 1.0f}},
        {nullptr, 1000, {0.0f, 0.0f, 0.0f, 0.0f, 1.0f}},
        // A count that the input does not keep to: never beyond the end, and the end still 1.
        {"500", 1000, {0.5f, 1.0f, 1.0f, 1.0f, 1.0f}},
        {"4000", 1000, {0.0625f, 0.125f, 0.1875f, 0.25f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        QMap<QString, QString> settings{{QStringLiteral("fileName"), folder.filePath(QStringLiteral("out.yxdb"))},
                                        {QStringLiteral("threads"), QStringLiteral("2")}};
        // A null leaves the setting out altogether, which is not the same input as a count of "0".
        if (c.expected)
            settings.insert(QStringLiteral("expectedRecords"), QString::fromLatin1(c.expected));
        GlobalParameters parameters;
        std::unique_ptr<ActionItem> writer = makeAction(QStringLiteral("WriteAlteryx"), settings, &parameters);
        std::unique_ptr<RowSource> source = countingSource(c.rows);
        std::vector<float> seen;
        RunDriver driver(&parameters);
        // The listener keeps a reference to seen, which is declared before the driver and so
        // outlives it.
        driver.setProgressListener([&seen](const ActionItem& last) { seen.push_back(last.computeCompletion()); }, 250);
        const RunResult result = driver.run({writer.get()}, source.get(), nullptr);
        ASSERT_FALSE(result.failed) << result.log.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(seen, c.completions) << (c.expected ? c.expected : "absent");
        // The cases share one path, so from the second case on a successful run also has to
        // replace the file of the case before.
        EXPECT_EQ(readBack(folder.filePath(QStringLiteral("out.yxdb"))).table.rows.size(), c.rows);
    }
}
