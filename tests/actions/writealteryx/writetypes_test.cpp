// Every .yxdb type written from the host's text forms and read back by the real
// reader, and the values that do not fit their field.
#include "writtenfile.h"

#include "host/globalparameters.h"
#include "host/rowsource.h"
#include "tests/support/testhost.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{
// One column of the big table. The kind is checked apart from the text, because a number and a
// text can look the same once printed: Byte 255 must come back as a Key, Int16 -32768 as a Float.
struct TypeCase
{
    const char* type;  // the field table's entry after NAME=
    const char* value; // as the host gives it
    CellValue::Kind kind;
    const char* readBack; // text, or the number in decimal
};

// Brings a cell of whatever kind to one text form, so that a single string in the table can state
// what is expected.
QString cellAsText(const CellValue& cell)
{
    switch (cell.kind)
    {
    case CellValue::Missing:
        return QStringLiteral("<missing>");
    case CellValue::Text:
        return cell.text;
    case CellValue::Key:
        return QString::number(cell.key);
    case CellValue::Float:
        // 17 significant digits tell any two doubles apart. That is why the table expects
        // 0.10000000000000001 for 0.1: a value that had passed through a Float would print
        // differently.
        return QString::number(cell.number, 'g', 17);
    }
    return QString();
}
} // namespace

TEST(WriteAlteryxTypes, EveryTypeReadsBackAsWritten)
{
    const QString longText(300, QLatin1Char('w'));
    // Kept in a variable of its own because the table stores plain pointers: the string must live
    // as long as cases does.
    const std::string longUtf8 = longText.toStdString();
    // Several values fill their field exactly. String counts UTF-8 bytes: "h" and two accented
    // letters are 3 characters but 5 bytes, just right for String:5. WString counts UTF-16 units,
    // so three Japanese characters fit WString:3 although they take 9 bytes in UTF-8. FixedDecimal
    // counts the point too: 12.375 uses all 6 places. The Blobs "0x" and "" both come back as an
    // empty text, not as missing.
    const TypeCase cases[] = {
        {"Byte", "255", CellValue::Key, "255"},
        {"Byte", "0", CellValue::Key, "0"},
        {"Bool", "true", CellValue::Key, "1"},
        {"Bool", "false", CellValue::Key, "0"},
        {"Int16", "-32768", CellValue::Float, "-32768"},
        {"Int32", "2147483647", CellValue::Float, "2147483647"},
        {"Int64", "-123456789012345", CellValue::Float, "-123456789012345"},
        {"Float", "1.5", CellValue::Float, "1.5"},
        {"Double", "0.1", CellValue::Float, "0.10000000000000001"},
        {"Double", "-1e300", CellValue::Float, "-1.0000000000000001e+300"},
        {"FixedDecimal:10:2", "-12.5", CellValue::Float, "-12.5"},
        {"FixedDecimal:6:3", "12.375", CellValue::Float, "12.375"},
        {"String:5", "abcde", CellValue::Text, "abcde"},
        {"String:5", "h\xC3\xA9\xC3\xA9", CellValue::Text, "h\xC3\xA9\xC3\xA9"},
        {"WString:3", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", CellValue::Text, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
        {"V_String", "", CellValue::Text, ""},
        {"V_String", "abc", CellValue::Text, "abc"},
        {"V_String", "a longer text of more than three bytes", CellValue::Text, "a longer text of more than three bytes"},
        {"V_String", longUtf8.c_str(), CellValue::Text, longUtf8.c_str()},
        {"V_WString", "x", CellValue::Text, "x"},
        {"V_WString", "\xF0\x9F\x98\x80 two units", CellValue::Text, "\xF0\x9F\x98\x80 two units"},
        {"V_WString:3", "abc", CellValue::Text, "abc"},
        {"Date", "2024-02-29", CellValue::Text, "2024-02-29"},
        {"Time", "23:59:59", CellValue::Text, "23:59:59"},
        {"DateTime", "2024-02-29 23:59:59", CellValue::Text, "2024-02-29 23:59:59"},
        {"Blob", "0x10BA", CellValue::Text, "0x10BA"},
        {"Blob", "0x", CellValue::Text, ""},
        {"Blob", "", CellValue::Text, ""},
        {"Blob", "0x0123456789ABCDEF", CellValue::Text, "0x0123456789ABCDEF"},
        {"SpatialObj", "0x10000000", CellValue::Text, "0x10000000"},
    };
    QVector<QString> names;
    QStringList fields;
    QVector<QString> values;
    QVector<QString> missing;
    for (const TypeCase& c : cases)
    {
        // The name is numbered before it is added, so column c10 belongs to cases[10] and its
        // entry reads c10=FixedDecimal:10:2. The checks below rely on columns and cases having the
        // same order.
        const QString name = QStringLiteral("c%1").arg(names.size());
        names << name;
        fields << name + QLatin1Char('=') + QLatin1String(c.type);
        // An empty literal gives an empty QString that is not null. The difference matters: null
        // stands for missing, as in the second row, while empty is a value.
        values << QString::fromUtf8(c.value);
        missing << QString();
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("types.yxdb"));
    // All types go into one table, so a field written with a wrong width would also disturb the
    // columns after it. The second row is missing in every column.
    const WriteOutcome written =
        writeTable(path, names, {values, missing}, {{QStringLiteral("fields"), fields.join(QLatin1Char(','))}});
    ASSERT_FALSE(written.result.failed) << written.result.log.join(QLatin1Char('\n')).toStdString();
    const RunOutcome read = readBack(path);
    ASSERT_FALSE(read.result.failed) << read.result.log.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(read.table.rows.size(), 2);
    for (int i = 0; i < names.size(); ++i)
    {
        // Names the type and the value in a failure, as the loop index alone would say little.
        SCOPED_TRACE(std::string(cases[i].type) + " " + cases[i].value);
        const CellValue& cell = read.table.rows.at(0).at(i);
        EXPECT_EQ(cell.kind, cases[i].kind);
        EXPECT_EQ(cellAsText(cell), QString::fromUtf8(cases[i].readBack));
        EXPECT_TRUE(read.table.rows.at(1).at(i).isMissing());
    }
}

TEST(WriteAlteryxTypes, ValuesThatDoNotFitFailTheRunNamingRowColumnAndValue)
{
    // Many of these lie just past a value that is accepted: 2147483648 is one above the largest
    // Int32, 2023 has no 29 February while 2024 does, and 123.4 has a permitted number of decimals
    // but needs 5 places where FixedDecimal:4:1 has 4. Two accented letters are 4 bytes, too long
    // for String:3. 0x123 has an odd number of digits and so ends in half a byte.
    const struct
    {
        const char* type;
        const char* value;
        const char* reason;
    } cases[] = {
        {"Int32", "abc", "not an integer"},
        {"Int32", "2147483648", "does not fit an Int32"},
        {"Byte", "300", "does not fit a Byte"},
        {"Byte", "-1", "does not fit a Byte"},
        {"Int16", "1.5", "not an integer"},
        {"Bool", "yes", "not a Bool"},
        {"Double", "1,5", "not a number"},
        {"Float", "1e39", "does not fit a Float"},
        {"Date", "2023-02-29", "not a date"},
        {"Time", "24:00:00", "not a time"},
        {"DateTime", "2024-01-01", "not a date-time"},
        {"String:3", "abcd", "longer than the column's size"},
        {"String:3", "\xC3\xA9\xC3\xA9", "longer than the column's size"},
        {"V_String:2", "abc", "longer than the column's size"},
        {"FixedDecimal:8:2", "1.234", "more decimals than the column's scale"},
        {"FixedDecimal:4:1", "123.4", "longer than the column's size"},
        {"Blob", "10BA", "not 0x and hexadecimal digits"},
        {"Blob", "0x1G", "not 0x and hexadecimal digits"},
        {"Blob", "0x123", "not 0x and hexadecimal digits"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + " " + c.value);
        // A new folder for each case, so that the file the second run writes cannot pass for the
        // next case's untouched one.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("bad.yxdb"));
        // An existing file stays as it was.
        QFile existing(path);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("before");
        existing.close();
        const QString fields = QStringLiteral("value=") + QLatin1String(c.type);
        // The bad value stands in the second row, after a row whose value is missing and therefore
        // fits any type. The message must say "row 2", so rows are counted from 1. The id column
        // has no entry in fields and is typed by the action itself.
        const QVector<QVector<QString>> rows{{QStringLiteral("first"), QString()},
                                             {QStringLiteral("second"), QString::fromUtf8(c.value)}};
        const WriteOutcome failed =
            writeTable(path, {QStringLiteral("id"), QStringLiteral("value")}, rows, {{QStringLiteral("fields"), fields}});
        EXPECT_TRUE(failed.result.failed);
        // Exactly one line is expected, and it is asserted because first() needs a list that is
        // not empty.
        ASSERT_EQ(failed.result.log.size(), 1);
        const QString message = failed.result.log.first();
        EXPECT_TRUE(message.contains(QStringLiteral("'%1'").arg(QString::fromUtf8(c.value)))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("row 2"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("column 'value'"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String(c.reason))) << message.toStdString();
        EXPECT_EQ(fileBytesOf(path), QByteArray("before"));

        // Written as missing instead, and counted.
        const WriteOutcome kept = writeTable(path, {QStringLiteral("id"), QStringLiteral("value")}, rows,
                                             {{QStringLiteral("fields"), fields}, {QStringLiteral("onBadValue"), QStringLiteral("missing")}});
        // The same rows and the same path again: now the run succeeds and replaces the file that
        // the failed run had left alone.
        ASSERT_FALSE(kept.result.failed) << kept.result.log.join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(kept.result.log.size(), 1);
        // The count is put in front of a fixed wording, hence "1 values".
        EXPECT_TRUE(kept.result.log.first().startsWith(QStringLiteral("1 values that did not fit"))) << kept.result.log.first().toStdString();
        const RunOutcome read = readBack(path);
        ASSERT_EQ(read.table.rows.size(), 2);
        // The cell alone is given up. Its row stays in place, and the id beside it is still
        // "second".
        EXPECT_TRUE(read.table.rows.at(1).at(1).isMissing());
        EXPECT_EQ(read.table.rows.at(1).at(0).text, QStringLiteral("second"));
    }
}

TEST(WriteAlteryxTypes, NumbersOfHostTypesFitTheirFieldsOrAreRefused)
{
    // Float and Key cells, as ReadAlteryx and other actions give them.
    GlobalParameters parameters;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("numbers.yxdb"));
    // Each column pairs a host type with a field of another kind: a Float into Int16, a Key into
    // Byte, a Float into FixedDecimal and a Float into text.
    const QStringList fields{QStringLiteral("f=Int16"), QStringLiteral("k=Byte"), QStringLiteral("d=FixedDecimal:12:3"),
                             QStringLiteral("t=V_String")};
    std::unique_ptr<ActionItem> writer = makeAction(
        QStringLiteral("WriteAlteryx"),
        {{QStringLiteral("fileName"), path}, {QStringLiteral("fields"), fields.join(QLatin1Char(','))}}, &parameters);
    RowSource source({QStringLiteral("f"), QStringLiteral("k"), QStringLiteral("d"), QStringLiteral("t")},
                     QVector<QVector<QString>>{{QStringLiteral("-7"), QStringLiteral("200"), QStringLiteral("2.5"), QStringLiteral("0.25")},
                                               {QString(), QString(), QString(), QString()}});
    // The source is filled with texts. Setting the column types makes it hand them over as
    // numbers, so the writer takes another way than with the text cells of the tests above. The
    // null strings of the second row must still arrive as missing.
    source.setColumnType(0, MetaTypeFloat);
    source.setColumnType(1, MetaTypeKey);
    source.setColumnType(2, MetaTypeFloat);
    source.setColumnType(3, MetaTypeFloat);
    const RunOutcome run = runChain(&parameters, {writer.get()}, &source);
    ASSERT_FALSE(run.result.failed) << run.result.log.join(QLatin1Char('\n')).toStdString();
    const RunOutcome read = readBack(path);
    ASSERT_EQ(read.table.rows.size(), 2);
    // A Float goes into an integer field when it is whole, as -7 is. The 2.5 further down is the
    // opposite case.
    EXPECT_EQ(read.table.rows.at(0).at(0).number, -7.0);
    EXPECT_EQ(read.table.rows.at(0).at(1).key, 200u);
    EXPECT_EQ(read.table.rows.at(0).at(2).number, 2.5);
    // A number written to a text field takes its shortest decimal form here, 0.25, without padding
    // zeros.
    EXPECT_EQ(read.table.rows.at(0).at(3).text, QStringLiteral("0.25"));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(read.table.rows.at(1).at(i).isMissing());

    // 2.5 has no exact Int64. The run must fail instead of rounding it to 2 or 3, which would
    // change the data without a word.
    RowSource fraction({QStringLiteral("f")}, QVector<QVector<QString>>{{QStringLiteral("2.5")}});
    fraction.setColumnType(0, MetaTypeFloat);
    writer = makeAction(QStringLiteral("WriteAlteryx"), {{QStringLiteral("fileName"), path}, {QStringLiteral("fields"), QStringLiteral("f=Int64")}},
                        &parameters);
    const RunOutcome refused = runChain(&parameters, {writer.get()}, &fraction);
    EXPECT_TRUE(refused.result.failed);
    EXPECT_TRUE(refused.result.log.value(0).contains(QStringLiteral("not a whole number"))) << refused.result.log.value(0).toStdString();
}
