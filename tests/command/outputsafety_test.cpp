// The command never loses a user's file: outputs replace their target only on
// success, an input is never its own output, and every failed write says why.
#include "tests/support/commandrun.h"
#include "yxdbwriter/yxdbwriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
// What a target holds before a run. A test that finds these bytes afterwards knows that the run
// neither replaced nor emptied the file.
const QByteArray precious = "precious\n";

// Whether the process holds a file open in folder (a temporary file may have no name there).
bool writesInto(qint64 pid, const QString& folder)
{
    // Linux shows each open descriptor of a process here as a symbolic link to its file.
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    // QDir::System is needed because links whose target has no existing path, such as an unnamed
    // temporary file or a pipe, are otherwise left out of the list.
    for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
    {
        const QByteArray link = QFile::encodeName(fds + QLatin1Char('/') + fd);
        char target[4096];
        // readlink does not end the text with a zero byte, so the length n is what bounds it. A
        // descriptor closed since the listing gives -1 and is passed over.
        const ssize_t n = ::readlink(link.constData(), target, sizeof target);
        // The slash after the folder keeps a neighbour with a longer name from matching: /tmp/ab
        // must not match /tmp/abc/file.
        if (n > 0 && QString::fromLocal8Bit(target, int(n)).startsWith(folder + QLatin1Char('/')))
            return true;
    }
    return false;
}

// Hidden files are listed so that a leftover temporary file with a leading dot is seen, and the
// order by name lets two lists be compared directly.
QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// n records of one Int16 column holding 1, 2, ... n and then -1.
QByteArray countingFile(int n, int blockSize = 0x40000)
{
    // Builds the file in memory, with a text column beside the number. With --int16-to-key the
    // last record makes a run fail after n good rows, which is how the tests get a failure in the
    // middle of an output.
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    const YxdbWriter::Layout layout({YxdbWriter::Column{"n", "Int16"}, YxdbWriter::Column{"text", "V_String", 1000}});
    YxdbWriter::Options options;
    // The tests with 200000 rows pass 0x8000 (32768) instead of the default 0x40000 (262144), so
    // their records are cut into smaller blocks.
    options.blockSizes = {blockSize};
    YxdbWriter::FileWriter writer(&buffer, layout, options);
    for (int i = 1; i <= n + 1; ++i)
    {
        YxdbWriter::Record record(layout);
        // The number wraps to stay within an Int16: record 29999 holds 29999, record 30000 holds 0
        // and record 30001 holds 1. The text keeps the full count, so rows that share a number can
        // still be told apart. The checks on the output repeat this same formula.
        record.setInteger(0, i <= n ? i % 30000 : -1).setBytes(1, QByteArray("row text ") + QByteArray::number(i));
        writer.addRecord(record);
    }
    writer.finish();
    return buffer.data();
}
} // namespace

TEST(OutputSafety, FailedRunsLeaveTheTargetAsItWas)
{
    QTemporaryDir folder;
    writeBytes(folder.filePath("notyxdb.yxdb"), "hello\n");
    // Holds 1, 2, 3 and -1, so the third case below fails when three rows have already been read.
    writeBytes(folder.filePath("broken.yxdb"), countingFile(3));
    struct Case
    {
        const char* label;
        QStringList arguments;
        const char* message;
    };
    // The cases fail at different points: opening the input, recognising it, converting a later
    // row, and opening the input of another subcommand.
    const Case cases[] = {
        {"missing input", {"read", "missing.yxdb", "-o", "keep.csv"}, "no output written to keep.csv"},
        {"not a .yxdb file", {"read", "notyxdb.yxdb", "-o", "keep.csv"}, "no output written to keep.csv"},
        {"failure after rows", {"read", "broken.yxdb", "--int16-to-key", "-o", "keep.csv"}, "no output written to keep.csv"},
        {"missing CSV", {"certs", "missing.csv", "--col", "PEM", "-o", "keep.csv"}, "missing.csv: No such file or directory"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Written anew for each case and before the listing is taken, so every case starts from
        // the same folder and keep.csv belongs to both listings.
        writeBytes(folder.filePath("keep.csv"), precious);
        const QStringList before = folderEntries(folder.path());
        CommandCall call;
        call.arguments = c.arguments;
        call.workingDirectory = folder.path();
        const CommandRun run = runVostrel(call);
        // Status 1 means that the run was tried and failed. A refused command line would give 2.
        EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(c.message)) << run.errors.toStdString();
        EXPECT_EQ(fileBytes(folder.filePath("keep.csv")), precious);
        EXPECT_EQ(folderEntries(folder.path()), before); // no temporary file left behind
    }
}

TEST(OutputSafety, PartialKeepsTheRowsBeforeAFailure)
{
    QTemporaryDir folder;
    // Holds 1, 2 and -1, so the run has two good rows before the one that fails.
    writeBytes(folder.filePath("broken.yxdb"), countingFile(2));
    writeBytes(folder.filePath("keep.csv"), precious);
    CommandCall call;
    call.arguments = QStringList{"read", "broken.yxdb", "--int16-to-key", "--partial", "-o", "keep.csv"};
    call.workingDirectory = folder.path();
    const CommandRun run = runVostrel(call);
    // Keeping the rows does not turn the failure into a success: the status stays 1, so a script
    // can still tell that the file is incomplete.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains("vostrel: 2 rows kept in keep.csv")) << run.errors.toStdString();
    // The old content is replaced and not added to. The file has the header and two whole rows,
    // and the count in the message leaves out the header and the row that failed.
    EXPECT_EQ(fileBytes(folder.filePath("keep.csv")), "n,text\r\n1,row text 1\r\n2,row text 2\r\n");
}

TEST(OutputSafety, AnInputIsNeverItsOwnOutput)
{
    QTemporaryDir folder;
    const QByteArray sample = sampleFile();
    writeBytes(folder.filePath("self.yxdb"), sample);
    // The link's text is relative and is resolved from the folder that holds the link, so it leads
    // to self.yxdb beside it.
    ASSERT_EQ(::symlink("self.yxdb", QFile::encodeName(folder.filePath("link.yxdb")).constData()), 0);
    // A hard link is a second name for the same file and resolves to no other path. Comparing
    // cleaned or resolved paths cannot find it, only the identity of the file can.
    ASSERT_EQ(::link(QFile::encodeName(folder.filePath("self.yxdb")).constData(),
                     QFile::encodeName(folder.filePath("hard.yxdb")).constData()),
              0);
    writeBytes(folder.filePath("table.csv"), "PEM\nx\n");
    struct Case
    {
        const char* label;
        QStringList arguments;
        QString kept;
    };
    // The second case leaves the folder and comes back by its name, so the two texts differ while
    // the file is the same. The kept field names the file whose bytes must survive.
    const Case cases[] = {
        {"the same path", {"read", "self.yxdb", "-o", "self.yxdb"}, "self.yxdb"},
        {"another path", {"read", "self.yxdb", "-o", "./../" + QFileInfo(folder.path()).fileName() + "/self.yxdb"}, "self.yxdb"},
        {"a symbolic link", {"read", "link.yxdb", "-o", "self.yxdb"}, "self.yxdb"},
        {"a hard link", {"read", "self.yxdb", "-o", "hard.yxdb"}, "self.yxdb"},
        {"among several", {"read", "self.yxdb", "self.yxdb", "-o", "./"}, "self.yxdb"},
        {"certs", {"certs", "table.csv", "--col", "PEM", "-o", "table.csv"}, "table.csv"},
        {"certs --pem", {"certs", "--pem", "table.csv", "-o", "table.csv"}, "table.csv"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const QByteArray before = fileBytes(folder.filePath(c.kept));
        CommandCall call;
        call.arguments = c.arguments;
        call.workingDirectory = folder.path();
        const CommandRun run = runVostrel(call);
        // Status 2 shows that the command line was refused, and the unchanged bytes show that this
        // came before the target was opened for writing.
        EXPECT_EQ(run.exitCode, 2) << run.errors.toStdString();
        EXPECT_EQ(fileBytes(folder.filePath(c.kept)), before);
    }
    // Through standard output as well: vostrel read self.yxdb >> self.yxdb.
    CommandCall append;
    // Here no -o names the output. The program gets just an open descriptor and has to find out
    // from it that it is the input file. Without the refusal the run would add its rows to the
    // very file it is reading.
    append.arguments = QStringList{"read", folder.filePath("self.yxdb")};
    append.outputFile = folder.filePath("self.yxdb");
    // Appending does not empty the file when it is opened, so the input is still whole when the
    // program starts and can be compared with the sample afterwards.
    append.appendOutput = true;
    EXPECT_EQ(runVostrel(append).exitCode, 2);
    EXPECT_EQ(fileBytes(folder.filePath("self.yxdb")), sample);
}

TEST(OutputSafety, EveryFailedWriteEndsWithTheSystemsReason)
{
    QTemporaryDir folder;
    const QString sample = folder.filePath("s.yxdb");
    writeBytes(sample, sampleFile());
    // The certs cases need a readable certificate at this path, so that there is a row to write
    // and the failure comes from the output.
    const QString certificate = "/usr/share/ca-certificates/mozilla/ISRG_Root_X1.crt";
    struct Case
    {
        const char* label;
        QStringList arguments;
        bool toStandardOutput;
    };
    // /dev/full can be opened like any file, but each write to it fails with ENOSPC. A case
    // reaches it either by name in its arguments or as standard output, as its last field says.
    const Case cases[] = {
        {"read", {"read", sample}, true},
        {"read -o", {"read", sample, "-o", "/dev/full"}, false},
        {"read --schema", {"read", sample, "--schema"}, true},
        {"check", {"check", sample}, true},
        {"sample", {"sample", "-"}, true},
        {"sample FILE", {"sample", "/dev/full"}, false},
        {"actions", {"actions"}, true},
        {"settings", {"settings", "ReadAlteryx", "fileName=a.yxdb"}, true},
        {"certs", {"certs", "--pem", certificate}, true},
        {"certs -o", {"certs", "--pem", certificate, "-o", "/dev/full"}, false},
        {"edit -o", {"edit", "ReadAlteryx", "--screenshot", folder.filePath("shot.png"), "-o", "/dev/full"}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        CommandCall call;
        call.arguments = c.arguments;
        if (c.toStandardOutput)
            call.outputFile = "/dev/full";
        const CommandRun run = runVostrel(call);
        // Several of these outputs are short enough to stay in a buffer, so the error can come as
        // late as the final flush. It must still turn into status 1 and a message.
        EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains("No space left on device")) << run.errors.toStdString();
    }
}

// A reader that goes away (| head -c 1) ends the program silently with SIGPIPE's
// status, as it ends cat, whichever thread was writing.
TEST(OutputSafety, AClosedPipeEndsTheProgramLikeCat)
{
    QTemporaryDir folder;
    const QString file = folder.filePath("many.yxdb");
    // The 200001 rows take at least 14 bytes each as CSV ("1,row text 1" and its line end), over
    // 2.8 MB in all. That is far more than a pipe holds, so the program is still writing when head
    // goes away.
    writeBytes(file, countingFile(200000, 0x8000));
    const QStringList cases[] = {
        {"read", file},
        {"read", file, "--threads", "1"},
        {"read", file, "--threads", "6", "--format", "jsonl"},
        {"read", file, "--format", "geojson"},
    };
    for (const QStringList& arguments : cases)
    {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        QProcess process;
        // It has to be bash, because PIPESTATUS gives the status of the program and not that of
        // head. The program and its arguments are passed as $0 and $@, so no path needs quoting
        // inside the script.
        process.start("/bin/bash", QStringList{"-c", "\"$0\" \"$@\" | head -c 1 > /dev/null; echo \"${PIPESTATUS[0]}\"",
                                               QStringLiteral(VOSTREL_VOSTREL_PATH)} +
                                       arguments);
        ASSERT_TRUE(process.waitForFinished(60000));
        // The shell reports a process ended by a signal as 128 plus its number, and SIGPIPE is 13,
        // hence 141.
        EXPECT_EQ(process.readAllStandardOutput(), "141\n");
        EXPECT_EQ(process.readAllStandardError(), "");
    }
}

TEST(OutputSafety, NoRightsToWriteLeavesEverythingAsItWas)
{
    // Root passes over the permission bits, so these cases mean something only when the program
    // runs as another user.
    if (!canDropRights())
        GTEST_SKIP() << "cannot run the program without root's rights here (no setpriv, or nobody cannot reach the build)";
    // A temporary folder is made for its owner alone. Without 0755 the other user could not reach
    // the sample, and the runs would fail for the wrong reason.
    QTemporaryDir root;
    ::chmod(QFile::encodeName(root.path()).constData(), 0755);
    const QString sample = root.filePath("s.yxdb");
    writeBytes(sample, sampleFile());
    ::chmod(QFile::encodeName(sample).constData(), 0644);
    QDir(root.path()).mkdir("closed");
    const QString closed = root.filePath("closed");
    // The old file is written before its folder loses its write permission. After that no new
    // file, not even a temporary one, can be made there without root's rights.
    writeBytes(closed + "/old.csv", precious);
    ::chmod(QFile::encodeName(closed + "/old.csv").constData(), 0644);
    ::chmod(QFile::encodeName(closed).constData(), 0555);
    QDir(root.path()).mkdir("open");
    const QString open = root.filePath("open");
    ::chmod(QFile::encodeName(open).constData(), 0777);
    // In a folder open to everyone a read-only file can still be replaced by renaming another over
    // it, since a rename asks for rights on the folder. So the program itself has to respect the
    // file's own permissions.
    writeBytes(open + "/locked.csv", precious);
    ::chmod(QFile::encodeName(open + "/locked.csv").constData(), 0444);

    const QString targets[] = {closed + "/new.csv", closed + "/old.csv", open + "/locked.csv"};
    for (const QString& target : targets)
    {
        SCOPED_TRACE(target.toStdString());
        CommandCall call;
        call.arguments = QStringList{"read", sample, "-o", target};
        call.asUnprivileged = true;
        const CommandRun run = runVostrel(call);
        EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
        // The message must give both the system's reason and the full path of the target.
        EXPECT_TRUE(run.errors.contains("Permission denied")) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(target)) << run.errors.toStdString();
    }
    EXPECT_FALSE(QFile::exists(closed + "/new.csv"));
    EXPECT_EQ(fileBytes(closed + "/old.csv"), precious);
    EXPECT_EQ(fileBytes(open + "/locked.csv"), precious);
    // No temporary file may stay in the folder where one could be made. The closed folder then
    // gets its write permission back, so that the temporary folder can be removed with all it
    // holds.
    EXPECT_EQ(folderEntries(open), QStringList{"locked.csv"});
    ::chmod(QFile::encodeName(closed).constData(), 0755);
}

TEST(OutputSafety, DashIsStandardInputAndOutput)
{
    QTemporaryDir folder;
    const QString sample = folder.filePath("s.yxdb");
    writeBytes(sample, sampleFile());
    const QByteArray expected = runVostrel(QStringList{"read", sample}).output;
    ASSERT_FALSE(expected.isEmpty());

    CommandCall read;
    // The first dash stands for the input and the one after -o for the output. The result must be
    // the same bytes as from the named file with no -o.
    read.arguments = QStringList{"read", "-", "-o", "-"};
    read.input = sampleFile();
    EXPECT_EQ(runVostrel(read).output, expected);

    CommandCall check;
    check.arguments = QStringList{"check", "-"};
    check.input = sampleFile();
    EXPECT_EQ(runVostrel(check).output, "4 records\n");

    CommandCall certs;
    certs.arguments = QStringList{"certs", "-", "--col", "PEM", "--format", "jsonl", "-o", "-"};
    certs.input = "Name,PEM\na,not a certificate\n";
    const CommandRun run = runVostrel(certs);
    // A cell that is no certificate is a result and not a failure: its row comes out with the
    // status Error, and the run itself ends with 0.
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // The input's own columns come first and in their order, then Status. The rest of the line is
    // left open.
    EXPECT_TRUE(run.output.startsWith("{\"Name\":\"a\",\"PEM\":\"not a certificate\",\"Status\":\"Error\"")) << run.output.toStdString();
}

// A real signal in the middle of a run: the input comes through a pipe that the
// test holds open, so the run is surely still going when the signal comes.
TEST(OutputSafety, SignalsStopTheRunAtARow)
{
    const QByteArray file = countingFile(200000, 0x8000);
    struct Case
    {
        const char* label;
        int signal;
        bool toFile;
        int status;
        bool partial;
    };
    // The expected statuses are 128 plus the signal's number: 130 for SIGINT (2) and 143 for
    // SIGTERM (15).
    const Case cases[] = {
        {"SIGINT to standard output", SIGINT, false, 130, false},
        {"SIGTERM to a file", SIGTERM, true, 143, false},
        {"SIGINT to a file with --partial", SIGINT, true, 130, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        QTemporaryDir folder;
        writeBytes(folder.filePath("out.csv"), precious);
        QProcess process;
        process.setWorkingDirectory(folder.path());
        QStringList arguments{"read", "-"};
        if (c.toFile)
            arguments << "-o" << "out.csv";
        if (c.partial)
            arguments << "--partial";
        process.start(QStringLiteral(VOSTREL_VOSTREL_PATH), arguments);
        ASSERT_TRUE(process.waitForStarted());
        // Half of the file gives the run many rows but not its end. The write channel stays open,
        // so the program cannot finish before the signal.
        process.write(file.left(file.size() / 2));
        // Wait until rows are being written: on standard output, or into the temporary file.
        QByteArray out;
        // At most 400 rounds of 25 ms, about ten seconds. The wait in each round also lets
        // QProcess pass on the input that write() has queued.
        for (int i = 0; i < 400; ++i)
        {
            process.waitForReadyRead(25);
            out += process.readAllStandardOutput();
            // With -o nothing comes on standard output, so an open file in the folder is the sign
            // that the run has begun.
            if (c.toFile ? writesInto(process.processId(), folder.path()) : out.size() > 0)
                break;
        }
        ASSERT_TRUE(c.toFile ? writesInto(process.processId(), folder.path()) : out.size() > 0) << "the run did not start";
        ::kill(pid_t(process.processId()), c.signal);
        // Gives the program time to notice the signal while its input is still open. Closing the
        // channel afterwards ends a read that may still be waiting.
        QThread::msleep(100);
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(30000));
        out += process.readAllStandardOutput();
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        // A normal exit with 128 plus the number means that the program caught the signal and
        // ended by itself. Had the signal killed it, Qt would report a crash exit.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), c.status) << errors.toStdString();
        EXPECT_TRUE(errors.contains("interrupted")) << errors.toStdString();
        if (c.partial)
        {
            // The rows before the signal, each whole, numbered in order.
            EXPECT_TRUE(errors.contains(QRegularExpression("interrupted; \\d+ rows? kept in out.csv"))) << errors.toStdString();
            // From here out holds the file's content, so the row checks below serve the kept file
            // and standard output alike.
            out = fileBytes(folder.filePath("out.csv"));
            EXPECT_EQ(folderEntries(folder.path()), QStringList{"out.csv"});
        }
        // Without --partial an interrupted run counts as failed: the target keeps its old bytes
        // and no temporary file stays beside it.
        if (c.toFile && !c.partial)
        {
            EXPECT_TRUE(errors.contains("no output written to out.csv")) << errors.toStdString();
            EXPECT_EQ(fileBytes(folder.filePath("out.csv")), precious);
            EXPECT_EQ(folderEntries(folder.path()), QStringList{"out.csv"});
        }
        else
        {
            // A final line end means that the last row was not cut off in the middle.
            ASSERT_TRUE(out.endsWith("\r\n"));
            const QList<QByteArray> lines = out.left(out.size() - 1).split('\n');
            EXPECT_GT(lines.size(), 1);
            // Every line a whole row, numbered in order.
            for (int i = 1; i < lines.size(); ++i)
                ASSERT_EQ(lines.at(i), QByteArray::number(i % 30000) + ",row text " + QByteArray::number(i) + "\r") << i;
        }
    }
}
namespace
{
// Whether this process may hide /proc from a program it starts (root, unshare):
// Qt then makes QSaveFile's temporary file with a name.
bool canHideProc()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers read their options and the memory map from /proc.
    return false;
#endif
    // Tries the same steps as the test does later. The mount is made in a mount namespace of its
    // own, so the /proc of the machine is not touched.
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {"-m", "sh", "-c", "mount -t tmpfs none /proc"});
    // A missing unshare, a refused mount and a command that hangs all give false.
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

// Whether a thread of the process waits in read(2) on the file with this inode.
bool readsFrom(qint64 pid, ino_t inode)
{
    // Every thread is looked at, as the read may wait in a worker and not in the main thread.
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    {
        QFile syscall(tasks + QLatin1Char('/') + task + QStringLiteral("/syscall"));
        // A thread can end between the listing and this line, and its file is then passed over.
        if (!syscall.open(QIODevice::ReadOnly))
            continue;
        // For a waiting thread the line holds the number of the system call and then its arguments
        // in hexadecimal. For a running one it is the single word "running".
        const QList<QByteArray> fields = syscall.readAll().split(' ');
        bool number = false, descriptor = false;
        // The check of number matters: a failed conversion gives 0, and 0 is the number of read on
        // x86-64, so other text could pass for a read.
        if (fields.size() < 2 || fields.at(0).toLong(&number) != SYS_read || !number)
            continue;
        // The first argument of read is the descriptor, written like 0x5, which base 16 accepts
        // with its prefix.
        const long fd = fields.at(1).toLong(&descriptor, 16);
        struct stat status;
        const QByteArray link = QFile::encodeName(QStringLiteral("/proc/%1/fd/%2").arg(pid).arg(fd));
        // stat follows the link to the open file itself. Comparing inodes finds the FIFO whichever
        // descriptor it has and whether the program opened it by name or got it as standard input.
        if (descriptor && ::stat(link.constData(), &status) == 0 && status.st_ino == inode)
            return true;
    }
    return false;
}

// The bytes of a FIFO that nobody has read yet.
int unread(int fd)
{
    int n = 0;
    // A failure gives -1, which the caller, waiting for exactly 0, does not take for an empty
    // FIFO.
    return ::ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}
} // namespace

// A signal while the input stalls without ending (a pipe or FIFO whose writer
// neither writes nor closes): the run ends all the same, its output settled as
// for any interruption. The test sends the signal once the program waits in a
// read on the FIFO, and never closes the FIFO before the program has ended.
TEST(OutputSafety, SignalsEndARunWhoseInputStalls)
{
    const QByteArray file = countingFile(200000, 0x8000);
    const QByteArray table = "Name,PEM\na,not a certificate\nb,not one either\n";
    enum class Target
    {
        Rows,     // rows on standard output
        File,     // -o out.csv
        Unopened, // -o out.csv, opened only after the input's first row
        Count,    // check: nothing on standard output
    };
    struct Case
    {
        const char* label;
        QStringList arguments; // "IN" is the FIFO's path
        bool standardInput;    // the FIFO is standard input, the argument "-"
        QByteArray sent;       // before the stall
        Target target;
        int signal;
        bool namedTemporary;
    };
    // The first 300 bytes are for the cases that stall while the header is still being read,
    // before there is any row.
    const QByteArray header = file.left(300);
    const QByteArray half = file.left(file.size() / 2);
    // The cases cross the place of the stall (header, rows, before any input), the way the FIFO is
    // given, the number of threads and the kind of output, since the waiting read can sit in
    // different code for each.
    const Case cases[] = {
        {"check, one thread", {"check", "IN", "--threads", "1"}, false, half, Target::Count, SIGINT, false},
        {"check, default threads", {"check", "IN"}, false, half, Target::Count, SIGTERM, false},
        {"check, in the header", {"check", "IN"}, false, header, Target::Count, SIGINT, false},
        {"read to standard output, one thread", {"read", "IN", "--threads", "1"}, false, half, Target::Rows, SIGINT, false},
        {"read to standard output, default threads", {"read", "IN"}, false, half, Target::Rows, SIGTERM, false},
        {"read -o, one thread", {"read", "IN", "--threads", "1", "-o", "out.csv"}, false, half, Target::File, SIGTERM, false},
        {"read -o, default threads", {"read", "IN", "-o", "out.csv"}, false, half, Target::File, SIGINT, false},
        {"read -o, in the header", {"read", "IN", "-o", "out.csv"}, false, header, Target::File, SIGINT, false},
        {"read - to standard output, one thread", {"read", "-", "--threads", "1"}, true, half, Target::Rows, SIGINT, false},
        {"read - to standard output, five threads", {"read", "-", "--threads", "5"}, true, half, Target::Rows, SIGINT, false},
        {"check -, default threads", {"check", "-"}, true, half, Target::Count, SIGTERM, false},
        {"read -o, a named temporary file", {"read", "IN", "-o", "out.csv"}, false, half, Target::File, SIGTERM, true},
        {"certs -", {"certs", "-", "--col", "PEM", "-o", "out.csv"}, true, table, Target::File, SIGINT, false},
        {"certs FIFO, before the header", {"certs", "IN", "--col", "PEM", "-o", "out.csv"}, false, "", Target::Unopened, SIGTERM, false},
    };
    const bool hidingProc = canHideProc();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        if (c.namedTemporary && !hidingProc)
        {
            // A note and continue, because GTEST_SKIP would leave the whole test and drop the
            // cases that follow.
            std::printf("note: '%s' not run: the program cannot be run without /proc here (needs root and unshare, no sanitizer)\n", c.label);
            continue;
        }
        QTemporaryDir folder;
        const QString fifo = folder.filePath("in.fifo");
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        struct stat fifoStatus;
        // The inode is kept so that readsFrom can recognise the FIFO among the program's
        // descriptors.
        ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &fifoStatus), 0);
        // Read and write: opening never waits, and the program's reads never see an end.
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
        ASSERT_GE(writer, 0);
        if (c.target == Target::File || c.target == Target::Unopened)
            writeBytes(folder.filePath("out.csv"), precious);

        QStringList arguments = c.arguments;
        // The anchors replace just an argument that is exactly IN, and leave options and other
        // names alone.
        arguments.replaceInStrings(QRegularExpression("^IN$"), fifo);
        QString program = QStringLiteral(VOSTREL_VOSTREL_PATH);
        if (c.namedTemporary)
        {
            // unshare runs sh in its own process and exec puts the program in place of sh, so the
            // process id stays the same and the signal reaches the program itself. The test still
            // sees the real /proc, as the mount is hidden from it.
            arguments = QStringList{"-m", "sh", "-c", "mount -t tmpfs none /proc && exec \"$0\" \"$@\"", program} + arguments;
            program = QStringLiteral("unshare");
        }
        QProcess process;
        process.setWorkingDirectory(folder.path());
        // The forced end exits while the reader's workers still wait in their reads:
        // under ThreadSanitizer, no thread leak to report.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The option is added after those already set, so the others stay in force.
        environment.insert(QStringLiteral("TSAN_OPTIONS"),
                           environment.value(QStringLiteral("TSAN_OPTIONS")) + QStringLiteral(" report_thread_leaks=0"));
        process.setProcessEnvironment(environment);
        if (c.standardInput)
            process.setStandardInputFile(fifo);
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForStarted());

        QByteArray out;
        qint64 sent = 0;
        bool waiting = false;
        // At most 2000 rounds of 10 ms, about 20 seconds, in which the input is fed and the output
        // drained by turns. Doing one without the other could leave both sides waiting on a full
        // pipe.
        for (int i = 0; i < 2000 && !waiting; ++i)
        {
            if (sent < c.sent.size())
            {
                // The FIFO holds far less than half the file and is open without blocking. A write
                // may take a part, or fail when the FIFO is full, so the position moves by what
                // was taken and the rest is tried again in the next round.
                const ssize_t n = ::write(writer, c.sent.constData() + sent, size_t(c.sent.size() - sent));
                if (n > 0)
                    sent += n;
            }
            process.waitForReadyRead(10);
            out += process.readAllStandardOutput();
            // The stall is real when everything was sent, nothing lies unread and a thread waits
            // in a read on the FIFO. For a file the temporary one must also be open, and for rows
            // some output must have come, so that the signal meets a run with something to settle.
            waiting = sent == c.sent.size() && unread(writer) == 0 && readsFrom(process.processId(), fifoStatus.st_ino) &&
                      (c.target != Target::File || writesInto(process.processId(), folder.path())) &&
                      (c.target != Target::Rows || !out.isEmpty());
        }
        ASSERT_TRUE(waiting) << "the program did not come to wait for input: " << process.readAllStandardError().toStdString();
        ::kill(pid_t(process.processId()), c.signal);
        // The test's end of the FIFO is still open here, so the program cannot have ended because
        // its input did.
        const bool ended = process.waitForFinished(10000);
        ::close(writer);
        if (!ended)
        {
            // A run that ignores the signal is killed and reaped before the next case, so that it
            // does not outlive its folder.
            process.kill();
            process.waitForFinished(10000);
            ADD_FAILURE() << "the signal did not end the run";
            continue;
        }
        out += process.readAllStandardOutput();
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 128 + c.signal) << errors.toStdString();
        // The message must be the last thing on standard error. It has two forms, with and without
        // the output file, and the cases below check which one belongs to which.
        EXPECT_TRUE(errors.endsWith("interrupted\n") || errors.endsWith("interrupted; no output written to out.csv\n"))
            << errors.toStdString();
        switch (c.target)
        {
        case Target::Count:
            EXPECT_EQ(out, QByteArray());
            break;
        case Target::File:
        case Target::Unopened:
            EXPECT_EQ(out, QByteArray());
            // The message names out.csv only if the output had been started. In the Unopened case
            // no row had come, so the text must say nothing about the file. Its old bytes stay in
            // both cases.
            EXPECT_EQ(errors.contains("no output written to out.csv"), c.target == Target::File) << errors.toStdString();
            EXPECT_EQ(fileBytes(folder.filePath("out.csv")), precious);
            EXPECT_EQ(folderEntries(folder.path()), QStringList{"out.csv"}); // no temporary file left (the FIFO is not listed)
            break;
        case Target::Rows:
        {
            // Even a forced end leaves whole rows: the header comes first, and the last row has
            // its line end.
            ASSERT_TRUE(out.startsWith("n,text\r\n") && out.endsWith("\r\n"));
            const QList<QByteArray> lines = out.left(out.size() - 1).split('\n');
            for (int i = 1; i < lines.size(); ++i)
                ASSERT_EQ(lines.at(i), QByteArray::number(i % 30000) + ",row text " + QByteArray::number(i) + "\r") << i;
            break;
        }
        }
    }
}

// A script's background job starts with SIGINT ignored: it stays ignored, and
// the run ends as it would have.
TEST(OutputSafety, SigintInheritedAsIgnoredStaysIgnored)
{
    QTemporaryDir folder;
    const QByteArray file = countingFile(2000, 0x8000);
    QProcess process;
    process.setWorkingDirectory(folder.path());
    // An ignored signal stays ignored across exec, unlike a caught one. exec also keeps the
    // shell's process id, so the kill below goes to the program.
    process.start("/bin/sh", QStringList{"-c", "trap '' INT; exec \"$0\" read - -o out.csv", QStringLiteral(VOSTREL_VOSTREL_PATH)});
    ASSERT_TRUE(process.waitForStarted());
    process.write(file.left(file.size() / 2));
    // Makes sure that queued input is passed on before the pause, so the program has started
    // reading and has set up its signal handling when SIGINT comes.
    process.waitForBytesWritten(5000);
    QThread::msleep(300);
    ::kill(pid_t(process.processId()), SIGINT);
    QThread::msleep(800); // past the watch's grace for a stalled input
    // Still running means that the signal neither ended the process nor started an interruption.
    EXPECT_EQ(process.state(), QProcess::Running);
    // The second half completes the same file, so the run can now reach its natural end.
    process.write(file.mid(file.size() / 2));
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << errors.toStdString();
    EXPECT_FALSE(errors.contains("interrupted")) << errors.toStdString();
    // The end of the output shows that no row was lost: 2000 is below the wrap at 30000, and the
    // closing record with -1 is number 2001.
    EXPECT_TRUE(fileBytes(folder.filePath("out.csv")).endsWith("2000,row text 2000\r\n-1,row text 2001\r\n"));
}
