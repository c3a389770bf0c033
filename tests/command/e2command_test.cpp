// vostrel on files of the e2 layout: check, read to every format, --schema and
// --partial, as on the classic file of the same values.
#include "tests/support/commandrun.h"
#include "yxdbwriter/e2writer.h"
#include "yxdbwriter/yxdbwriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{
namespace V = E2Writer::Values;

QString textOf(int n)
{
    // The comma, quotes, tab, non-ASCII letter and line end each need care in some output format:
    // quoting in CSV, escapes in TSV and JSON.
    return QStringLiteral("row %1, \"q\"\t\u00e9\n").arg(n);
}

// The same records in both layouts, over several e2 blocks.
void writeTwins(const QTemporaryDir& directory, int records)
{
    // This order fixes the indexes 0 to 3 used below, the order in which values is filled, and the
    // columns given to E2Writer; the three must stay in step.
    const QVector<YxdbWriter::Column> classic = {{QStringLiteral("i"), QStringLiteral("Int32")},
                                                 {QStringLiteral("d"), QStringLiteral("Double")},
                                                 {QStringLiteral("s"), QStringLiteral("V_WString"), 1000},
                                                 {QStringLiteral("b"), QStringLiteral("Bool")}};
    const YxdbWriter::Layout layout(classic);
    QVector<YxdbWriter::Record> classicRecords;
    QVector<QByteArray> e2Records;
    for (int n = 0; n < records; ++n)
    {
        YxdbWriter::Record record(layout);
        QByteArray values;
        // A column skipped here stays null in the classic record and gets an explicit null in the
        // e2 bytes. Row 0 has null in i, d and s; row 14 has null in s only, with i = 14 * 37 =
        // 518, d = 3.5 and b = 0.
        if (n % 11)
            record.setInteger(0, n * 37), values += V::integer(quint64(n * 37));
        else
            values += V::null(0x49);
        // Quarters are exact in binary, so the two files hold the same double and a difference in
        // the output cannot come from rounding in the test.
        if (n % 13)
            record.setDouble(1, n / 4.0), values += V::doubleValue(n / 4.0);
        else
            values += V::null(0x4C);
        if (n % 7)
            record.setWide(2, textOf(n)), values += V::text(textOf(n).toUtf8());
        else
            values += V::null(0x41);
        record.setBoolByte(3, quint8(n % 2));
        values += V::boolean(n % 2);
        classicRecords.append(record);
        e2Records.append(values);
    }
    E2Writer::Options options;
    options.blockSize = 50000;
    // Both files are closed by their destructors when the function returns, so the callers run
    // vostrel on complete files. A failed ASSERT here leaves only this function.
    QFile e2(directory.filePath(QStringLiteral("e2.yxdb")));
    ASSERT_TRUE(e2.open(QIODevice::WriteOnly));
    e2.write(E2Writer::fileBytes({{"i", "Int32"}, {"d", "Double"}, {"s", "V_WString", 1000}, {"b", "Bool"}}, e2Records,
                                 options));
    QFile twin(directory.filePath(QStringLiteral("classic.yxdb")));
    ASSERT_TRUE(twin.open(QIODevice::WriteOnly));
    twin.write(YxdbWriter::fileBytes(layout, classicRecords));
}

TEST(E2Command, ReadWritesWhatTheClassicTwinGivesInEveryFormatAndThreadCount)
{
    QTemporaryDir directory;
    writeTwins(directory, 20000);
    const QString e2 = directory.filePath(QStringLiteral("e2.yxdb"));
    const QString classic = directory.filePath(QStringLiteral("classic.yxdb"));
    for (const QString& format : {QStringLiteral("csv"), QStringLiteral("tsv"), QStringLiteral("jsonl")})
    {
        // The classic file, read with the default thread count, is the reference for the three e2
        // runs of the same format.
        const CommandRun expected = runVostrel({QStringLiteral("read"), classic, QStringLiteral("--format"), format});
        ASSERT_EQ(expected.exitCode, 0) << expected.errors.toStdString();
        for (const QString& threads : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("5")})
        {
            const CommandRun run = runVostrel(
                {QStringLiteral("read"), e2, QStringLiteral("--format"), format, QStringLiteral("--threads"), threads});
            EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
            // EXPECT_TRUE on the comparison keeps a failure from printing both outputs of 20000
            // rows; the format and thread count are enough to repeat the run.
            EXPECT_TRUE(run.output == expected.output) << format.toStdString() << ' ' << threads.toStdString();
        }
    }
}

TEST(E2Command, CheckCountsManyFilesAndSchemaNamesTheLayout)
{
    QTemporaryDir directory;
    writeTwins(directory, 3000);
    const QString e2 = directory.filePath(QStringLiteral("e2.yxdb"));
    // The e2 file is named twice, around the classic one, so three counts must come: a repeated
    // file is not merged, and one file's layout does not carry over to the next.
    const CommandRun check = runVostrel({QStringLiteral("check"), e2, directory.filePath(QStringLiteral("classic.yxdb")), e2});
    EXPECT_EQ(check.exitCode, 0) << check.errors.toStdString();
    EXPECT_EQ((check.output + check.errors.toUtf8()).count("3000 records"), 3) << check.output.toStdString();

    const CommandRun schema = runVostrel({QStringLiteral("read"), e2, QStringLiteral("--schema")});
    EXPECT_EQ(schema.exitCode, 0) << schema.errors.toStdString();
    EXPECT_TRUE(schema.output.startsWith("layout\te2\n")) << schema.output.toStdString();
    EXPECT_TRUE(schema.output.contains("2\ts\tString\tV_WString\t1000\n")) << schema.output.toStdString();
    EXPECT_TRUE(schema.output.contains("3\tb\tKey\tBool\t\n")) << schema.output.toStdString();
    const CommandRun classic =
        runVostrel({QStringLiteral("read"), directory.filePath(QStringLiteral("classic.yxdb")), QStringLiteral("--schema")});
    EXPECT_TRUE(classic.output.startsWith("layout\tclassic\n")) << classic.output.toStdString();

    // Both layouts into one folder, in one process: the same rows.
    const QString folder = directory.filePath(QStringLiteral("out")) + QLatin1Char('/');
    const CommandRun many = runVostrel({QStringLiteral("read"), e2, directory.filePath(QStringLiteral("classic.yxdb")),
                                        QStringLiteral("-o"), folder, QStringLiteral("--format"), QStringLiteral("tsv")});
    EXPECT_EQ(many.exitCode, 0) << many.errors.toStdString();
    QFile fromE2(folder + QStringLiteral("e2.tsv"));
    QFile fromClassic(folder + QStringLiteral("classic.tsv"));
    ASSERT_TRUE(fromE2.open(QIODevice::ReadOnly) && fromClassic.open(QIODevice::ReadOnly));
    const QByteArray rows = fromE2.readAll();
    // One header and 3000 rows. The 2571 texts that are not null end in a line end, so this also
    // proves that TSV escapes it: written raw they would give 5572.
    EXPECT_EQ(rows.count('\n'), 3001);
    EXPECT_TRUE(rows == fromClassic.readAll());
}

// A refused value: its message without a hint, and with --partial the rows before it.
TEST(E2Command, ADamagedFileFailsWithItsMessageAndPartialKeepsTheRowsBefore)
{
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("bad.yxdb"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The third record is the one byte 5 in place of an encoded integer; the two before it are
    // valid.
    file.write(E2Writer::fileBytes({{"n", "Int32"}}, {V::integer(1), V::integer(2), QByteArray("\x05", 1)}));
    file.close();
    const QString output = directory.filePath(QStringLiteral("out.csv"));
    const CommandRun strict = runVostrel({QStringLiteral("read"), path, QStringLiteral("-o"), output});
    EXPECT_EQ(strict.exitCode, 1);
    EXPECT_TRUE(strict.errors.contains(QStringLiteral("File '%1', record 3, column 'n'").arg(path))) << strict.errors.toStdString();
    EXPECT_FALSE(strict.errors.contains(QStringLiteral("cannot read yet"))) << strict.errors.toStdString();
    EXPECT_FALSE(QFile::exists(output));

    // The same target as before works since the strict run left no file there. --partial still
    // ends with 1, so a caller can tell that rows are missing.
    const CommandRun partial = runVostrel({QStringLiteral("read"), path, QStringLiteral("--partial"), QStringLiteral("-o"), output});
    EXPECT_EQ(partial.exitCode, 1);
    QFile written(output);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("n\r\n1\r\n2\r\n"));
}
} // namespace
