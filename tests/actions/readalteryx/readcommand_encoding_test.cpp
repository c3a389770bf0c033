// The encoding options of vostrel read and check, run as a program.

#include "tests/support/commandrun.h"
#include "readerharness.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

using namespace YxdbWriter;

namespace
{
// The column's texts, one per JSON line.
QStringList texts(const QByteArray& jsonLines)
{
    QStringList out;
    // The output ends in a line feed, so the split leaves an empty last piece, which must not
    // count as a record.
    for (const QByteArray& line : jsonLines.split('\n'))
        if (!line.isEmpty())
            out << QJsonDocument::fromJson(line).object().value(QStringLiteral("t")).toString();
    return out;
}
} // namespace

TEST(ReadCommand, EncodingOptionChoosesHow8BitTextIsRead)
{
    FixtureFiles files;
    const Layout layout(columnsOf({"t:V_String:100"}));
    // The literal is broken after \x96 because a hex escape takes in every hex digit that follows,
    // and b is one.
    const QString path = files.write(fileBytes(layout, {Record(layout).setBytes(0, "caf\xc3\xa9"), Record(layout).setBytes(0, "a\x96" "b")}));
    const QString utf8Cafe = QStringLiteral("caf") + QChar(0xE9);
    // Detection decides value by value: the first text is valid UTF-8 and read as such, while the
    // second isn't and has its 0x96 read as Windows-1252, where it is the en dash U+2013.
    const QStringList detected{utf8Cafe, QStringLiteral("a") + QChar(0x2013) + QStringLiteral("b")};
    // 0x96 begins no UTF-8 sequence.
    const QStringList asUtf8{utf8Cafe, QStringLiteral("a") + QChar(0xFFFD) + QStringLiteral("b")};
    // Here every byte becomes the character of the same number: the two bytes of the é turn into
    // two characters, and 0x96 becomes the control character U+0096, not a dash.
    const QStringList asLatin1{QStringLiteral("caf") + QChar(0xC3) + QChar(0xA9), QStringLiteral("a") + QChar(0x96) + QStringLiteral("b")};
    const struct
    {
        QStringList options;
        QStringList expected;
    } cases[] = {
        {{}, detected}, // the command's default
        {{"--encoding", "auto"}, detected},
        {{"--encoding", "utf8"}, asUtf8},
        {{"--encoding", "latin1"}, asLatin1},
        {{"--latin1"}, asLatin1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const CommandRun run = runVostrel(QStringList{"read", path, "--format", "jsonl"} + c.options);
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_EQ(texts(run.output), c.expected);
        // The same options must be accepted by check, whose record count doesn't depend on how the
        // text is read.
        const CommandRun check = runVostrel(QStringList{"check", path} + c.options);
        EXPECT_EQ(check.exitCode, 0) << check.errors.toStdString();
        EXPECT_EQ(check.output, QByteArray("2 records\n"));
    }
}

TEST(ReadCommand, ConflictingOrUnknownEncodingIsAUsageError)
{
    FixtureFiles files;
    const Layout layout(columnsOf({"t:V_String:100"}));
    const QString path = files.write(fileBytes(layout, {Record(layout).setBytes(0, "x")}));
    for (const QString& command : {QStringLiteral("read"), QStringLiteral("check")})
    {
        // In the second pair each option is valid alone; it is the two together that are refused.
        for (const QStringList& options : {QStringList{"--encoding", "koi8-r"}, QStringList{"--latin1", "--encoding", "utf8"}})
        {
            SCOPED_TRACE((command + ' ' + options.join(' ')).toStdString());
            // The file is a good one, so exit code 2 can come only from the options, and the empty
            // output shows that no record was written first.
            const CommandRun run = runVostrel(QStringList{command, path} + options);
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_TRUE(run.output.isEmpty());
            EXPECT_FALSE(run.errors.isEmpty());
        }
    }
}

TEST(ReadCommand, SettingsCommandKeepsTheActionsOwnDefault)
{
    const CommandRun plain = runVostrel({"settings", "ReadAlteryx", "fileName=a.yxdb"});
    ASSERT_EQ(plain.exitCode, 0) << plain.errors.toStdString();
    // No detectEncoding appears unless it was given, although read and check detect by default:
    // that default belongs to the commands and not to the action.
    EXPECT_EQ(plain.output, QByteArray("<Action type='ReadAlteryx' version='2.29' fileName='a.yxdb'/>\n"));
    const CommandRun detected = runVostrel({"settings", "ReadAlteryx", "fileName=a.yxdb", "detectEncoding=1"});
    ASSERT_EQ(detected.exitCode, 0) << detected.errors.toStdString();
    EXPECT_EQ(detected.output, QByteArray("<Action type='ReadAlteryx' version='2.29' fileName='a.yxdb' detectEncoding='1'/>\n"));
}
