// Every failure says why: the system's reason with the path, the file and the
// column around the action's own message, hints for files that are not .yxdb.
#include "tests/support/commandrun.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(FailureMessages, OpeningFailuresGiveTheSystemsReasonAndThePath)
{
    // QTemporaryDir gives the folder to its owner alone. The chmod to 0755 lets another user pass
    // through it, so that the refusal comes from the mode 0600 of secret.yxdb itself.
    QTemporaryDir folder;
    ::chmod(QFile::encodeName(folder.path()).constData(), 0755);
    QDir(folder.path()).mkdir("folder.yxdb");
    writeBytes(folder.filePath("secret.yxdb"), sampleFile());
    ::chmod(QFile::encodeName(folder.filePath("secret.yxdb")).constData(), 0600);
    struct Case
    {
        const char* name;
        const char* reason;
        // Set where the run must give up its rights: root can read a file of mode 0600, so as root
        // the open would succeed.
        bool unprivileged;
    };
    const Case cases[] = {
        {"missing.yxdb", "No such file or directory", false},
        {"folder.yxdb", "Is a directory", false},
        {"secret.yxdb", "Permission denied", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Passes over this one case; GTEST_SKIP would mark the whole test as skipped although the
        // other cases ran.
        if (c.unprivileged && !canDropRights())
            continue;
        for (const char* command : {"read", "check"})
        {
            CommandCall call;
            call.arguments = QStringList{command, folder.filePath(c.name)};
            call.asUnprivileged = c.unprivileged;
            const CommandRun run = runVostrel(call);
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_TRUE(run.errors.contains(
                QStringLiteral("Could not open file '%1': %2").arg(folder.filePath(c.name), c.reason)))
                << run.errors.toStdString();
        }
    }
}

TEST(FailureMessages, FilesThatAreNotYxdbGetAHint)
{
    QTemporaryDir folder;
    // These 21 bytes are what the hint looks for. With 40 zeros the file has 61 bytes: it begins
    // rightly but cannot hold a header, so the read fails and no hint is due.
    QByteArray plain("Alteryx Database File");
    plain.append(QByteArray(40, '\0')); // too short for a header
    struct Case
    {
        const char* name;
        QByteArray bytes;
        const char* hint;
    };
    const Case cases[] = {
        {"text.yxdb", "a,b\n1,2\n", "text.yxdb does not look like a .yxdb file (it does not begin with 'Alteryx Database File')"},
        {"short.yxdb", plain, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        writeBytes(folder.filePath(c.name), c.bytes);
        CommandCall call;
        call.arguments = QStringList{"read", c.name};
        call.workingDirectory = folder.path();
        const CommandRun run = runVostrel(call);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.errors.contains(QStringLiteral("Cannot read header of file '%1'").arg(folder.filePath(c.name))))
            << run.errors.toStdString();
        if (c.hint)
        {
            EXPECT_TRUE(run.errors.contains(c.hint)) << run.errors.toStdString();
        }
        else
        {
            EXPECT_FALSE(run.errors.contains("look like")) << run.errors.toStdString();
        }
    }
}

TEST(FailureMessages, MessagesGetTheFileAndTheColumnName)
{
    QTemporaryDir folder;
    writeBytes(folder.filePath("s.yxdb"), sampleFile());
    CommandCall call;
    // A Key cannot be negative, and the sample holds -12 in its Int16 column Delta, so this option
    // makes the read fail on a value rather than on opening.
    call.arguments = QStringList{"read", "s.yxdb", "--int16-to-key"};
    call.workingDirectory = folder.path();
    const CommandRun run = runVostrel(call);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains(
        "vostrel: s.yxdb: Error: negative value for a Key (-12) at line 0, column 3 (column 'Delta')\n"))
        << run.errors.toStdString();
}

TEST(FailureMessages, SchemaReadsNoRecord)
{
    QTemporaryDir folder;
    writeBytes(folder.filePath("s.yxdb"), sampleFile());
    // The option that fails on -12 in the test above. Exit code 0 shows that no value was
    // converted, while the schema still gives the changed type: Int16 in the file, Key for the
    // host.
    const CommandRun run = runVostrel(QStringList{"read", folder.filePath("s.yxdb"), "--schema", "--int16-to-key"});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.output.contains("3\tDelta\tKey\tInt16\t\n")) << run.output.toStdString();
}

TEST(FailureMessages, SettingsAreCheckedAgainstTheActionsList)
{
    struct Case
    {
        const char* label;
        QStringList arguments;
        const char* problem;
    };
    // Names are case-sensitive: int32toKey is refused where int32ToKey exists. 65 and -1 are the
    // values just outside 0 to 64. XML 1.0 has no way to write U+0001, so it must be refused
    // rather than put in the Action element.
    const Case cases[] = {
        {"unknown name", {"ReadAlteryx", "fileName=a.yxdb", "int32toKey=1"}, "ReadAlteryx has no setting 'int32toKey'"},
        {"not a boolean", {"ReadAlteryx", "int32ToKey=maybe"}, "int32ToKey is a boolean (0 or 1), not 'maybe'"},
        {"not an integer", {"SignatureCrypto", "nCertif=three"}, "nCertif is an integer, not 'three'"},
        {"no XML character", {"ReadAlteryx", QString::fromUtf8("fileName=a\x01.yxdb")}, "holds the character U+0001"},
        {"threads past 64", {"ReadAlteryx", "threads=65"}, "threads is 0 to 64, not '65'"},
        {"threads below 0", {"ReadAlteryx", "threads=-1"}, "threads is 0 to 64, not '-1'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // edit also gives 2 without a display, so the problem's text, not the exit code, shows
        // that the arguments were refused first.
        for (const char* command : {"settings", "edit"})
        {
            const CommandRun run = runVostrel(QStringList{command} + c.arguments);
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_TRUE(run.errors.contains(c.problem)) << run.errors.toStdString();
            EXPECT_TRUE(run.errors.contains(" settings (name, type, default):\n")) << run.errors.toStdString();
            // Standard output stays empty on a refusal, so a script that stores it does not get
            // half an Action element.
            EXPECT_TRUE(run.output.isEmpty());
        }
    }
    // A repeated setting keeps its first place and takes its last value: fileName comes before
    // int32ToKey but holds b.yxdb. Settings not given are left out, not written with their
    // defaults.
    const CommandRun twice = runVostrel(QStringList{"settings", "ReadAlteryx", "fileName=a.yxdb", "int32ToKey=1", "fileName=b.yxdb"});
    EXPECT_EQ(twice.exitCode, 0);
    EXPECT_EQ(twice.output, "<Action type='ReadAlteryx' version='2.29' fileName='b.yxdb' int32ToKey='1'/>\n");
    const CommandRun threads = runVostrel(QStringList{"settings", "ReadAlteryx", "fileName=a.yxdb", "threads=3"});
    EXPECT_EQ(threads.exitCode, 0) << threads.errors.toStdString();
    EXPECT_EQ(threads.output, "<Action type='ReadAlteryx' version='2.29' fileName='a.yxdb' threads='3'/>\n");

    const CommandRun list = runVostrel(QStringList{"settings", "SignatureCrypto", "--list"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_TRUE(list.output.contains("  nCertif              integer (default 1): ")) << list.output.toStdString();
    const CommandRun help = runVostrel(QStringList{"settings", "--help"});
    EXPECT_TRUE(help.output.contains("  addBE                boolean (default 1): ")) << help.output.toStdString();
}

TEST(FailureMessages, EveryListedSettingsTypeStartsInOneColumn)
{
    for (const char* action : {"ReadAlteryx", "SignatureCrypto"})
    {
        SCOPED_TRACE(action);
        const CommandRun list = runVostrel(QStringList{"settings", action, "--list"});
        ASSERT_EQ(list.exitCode, 0) << list.errors.toStdString();
        // The output ends in a newline; without SkipEmptyParts the empty piece after it would fail
        // the match below.
        const QStringList lines = QString::fromUtf8(list.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_GT(lines.size(), 3);
        // The type follows the name's padding: the first letter after the name's blanks.
        const QRegularExpression line(QStringLiteral("^  (\\S+)( +)(text|boolean|count|integer) +\\(default "));
        // -1 until the first line sets it; the later lines are compared with that one, so no fixed
        // column is written here.
        int typeColumn = -1;
        // Becomes true when some name is followed by one blank, as the longest name should be.
        // Without it a list padded further than needed would pass.
        bool oneBlankAfterSome = false;
        for (const QString& text : lines)
        {
            const QRegularExpressionMatch match = line.match(text);
            ASSERT_TRUE(match.hasMatch()) << text.toStdString();
            if (typeColumn < 0)
                typeColumn = match.capturedStart(3);
            EXPECT_EQ(match.capturedStart(3), typeColumn) << text.toStdString();
            oneBlankAfterSome = oneBlankAfterSome || match.capturedLength(2) == 1;
        }
        EXPECT_TRUE(oneBlankAfterSome) << list.output.toStdString();
    }
    // The longest name shown at work: two blanks, 18 letters and one blank put the type at column
    // 21, counted from 0.
    const CommandRun reader = runVostrel(QStringList{"settings", "ReadAlteryx", "--list"});
    EXPECT_TRUE(reader.output.contains("  fixedDecimalAsText boolean (default 0): ")) << reader.output.toStdString();
}

TEST(FailureMessages, EditWithoutADisplaySaysWhatToDo)
{
    CommandCall call;
    call.arguments = QStringList{"edit", "ReadAlteryx"};
    // Inherited from the test's environment, any of these could give edit a window system, and it
    // would open a window instead of failing.
    call.unset = QStringList{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    const CommandRun run = runVostrel(call);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.errors.contains("xvfb-run")) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains("QT_QPA_PLATFORM=offscreen")) << run.errors.toStdString();
}

TEST(FailureMessages, EditUnderXvfbPrintsNoXError)
{
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed";
    QTemporaryDir folder;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // An inherited "offscreen" would bypass the X server that xvfb-run starts, and no X error
    // could show.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    // Under a sanitizer: D-Bus and the X platform plug-in keep memory that no frame of ours allocated.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    // Qt's D-Bus thread shares memory under Qt's mutexes, which ThreadSanitizer does
    // not see; edit starts no thread of its own.
    environment.insert(QStringLiteral("TSAN_OPTIONS"), QStringLiteral("report_bugs=0"));
    process.setProcessEnvironment(environment);
    // -a takes a free display number, so runs side by side do not collide. --screenshot writes the
    // picture and lets edit end without a user.
    process.start(xvfbRun, {"-a", QStringLiteral(VOSTREL_VOSTREL_PATH), "edit", "SignatureCrypto", "col=pem",
                            "--screenshot", folder.filePath("window.png")});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 0) << errors.toStdString();
    EXPECT_EQ(process.readAllStandardOutput(), "<Action type='SignatureCrypto' version='2.56' col='pem'/>\n");
    EXPECT_FALSE(errors.contains("XCB error")) << errors.toStdString();
    // No Qt notice either: no XDG_RUNTIME_DIR is needed, no size hints are missed.
    EXPECT_EQ(errors, QString());
    EXPECT_TRUE(QFile::exists(folder.filePath("window.png")));

    CommandCall offscreen;
    offscreen.arguments = QStringList{"edit", "ReadAlteryx", "--screenshot", folder.filePath("offscreen.png")};
    offscreen.unset = QStringList{"XDG_RUNTIME_DIR"};
    offscreen.set = QStringList{"QT_QPA_PLATFORM=offscreen", "ASAN_OPTIONS=detect_leaks=0"};
    const CommandRun run = runVostrel(offscreen);
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.errors, QString());
}

// A FIFO whose writer gives a few bytes (or none) and closes: the run fails and
// the command ends, its report made without opening the FIFO again.
TEST(FailureMessages, AFifoWhoseWriterClosesEarlyEndsTheRun)
{
    QTemporaryDir folder;
    const QString fifo = folder.filePath("in.yxdb");
    const QByteArray sample = sampleFile();
    struct Case
    {
        const char* label;
        QByteArray bytes;
        QStringList arguments;
    };
    const Case cases[] = {
        {"nothing", QByteArray(), {"read", fifo, "-o", folder.filePath("out.csv")}},
        {"100 bytes", sample.left(100), {"read", fifo, "-o", folder.filePath("out.csv")}},
        {"5000 bytes of text", QByteArray(5000, 'a'), {"read", fifo}},
        {"check", sample.left(100), {"check", fifo}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Made anew for each case and removed at the end of the loop, since mkfifo fails if the
        // name exists.
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QProcess process;
        // Started without waiting for its end, unlike runVostrel: the test has to write to the
        // FIFO while the command runs.
        process.start(QStringLiteral(VOSTREL_VOSTREL_PATH), c.arguments);
        ASSERT_TRUE(process.waitForStarted());
        {
            QFile writer(fifo);
            // This open waits until the command has opened the FIFO for reading. Closing at the
            // end of the block is what gives the command its end of file; for "nothing" the empty
            // write sends no byte.
            ASSERT_TRUE(writer.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            writer.write(c.bytes);
        }
        // Opening a FIFO for reading waits for a writer, and by now there is none. A command that
        // opened it again for its report would hang, and this limit turns that into a failure.
        const bool ended = process.waitForFinished(20000);
        if (!ended)
            process.kill();
        EXPECT_TRUE(ended);
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_NE(process.exitCode(), 0);
        EXPECT_LE(process.exitCode(), 2);
        QFile::remove(fifo);
    }
    // --schema reads the metadata twice, which a FIFO cannot give: refused before it is opened.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // No writer exists here, so a command that opened the FIFO to read would block instead of
    // ending with 2.
    const CommandRun schema = runVostrel(QStringList{"read", fifo, "--schema"});
    EXPECT_EQ(schema.exitCode, 2);
    EXPECT_TRUE(schema.errors.contains("--schema reads a regular file, not a pipe or device")) << schema.errors.toStdString();
}

// A library that is not a plug-in: the loader's own words, never "Unknown error".
TEST(FailureMessages, APluginThatDoesNotLoadSaysWhy)
{
    QTemporaryDir folder;
    writeBytes(folder.filePath("text.so"), "not a library\n");
    QStringList libraries{folder.filePath("text.so")};
    // libz is a real shared library with no Qt plug-in data, so it is refused for another reason
    // than the text file. Paths that do not exist are passed over, and text.so alone is enough for
    // the test to run.
    for (const char* zlib : {"/usr/lib/x86_64-linux-gnu/libz.so.1", "/usr/lib/aarch64-linux-gnu/libz.so.1", "/lib/libz.so.1"})
        if (QFile::exists(zlib))
            libraries << zlib;
    for (const QString& library : libraries)
    {
        SCOPED_TRACE(library.toStdString());
        const CommandRun run = runVostrel(QStringList{"--plugin", library, "actions"});
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_TRUE(run.errors.contains("cannot load the plug-in: ")) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(library)) << run.errors.toStdString();
        EXPECT_FALSE(run.errors.contains("Unknown error")) << run.errors.toStdString();
    }
}
