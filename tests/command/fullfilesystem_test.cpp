// A write the file system refuses (full, or past the process's file size limit)
// leaves the target as it was, leaves no temporary file, and says why: in every
// format, with one thread and with the writer's workers, and for every command
// that writes a file.
#include "tests/support/commandrun.h"
#include "yxdbwriter/yxdbwriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace
{
const QByteArray precious = "precious\n";
const QString certificate = "/usr/share/ca-certificates/mozilla/ISRG_Root_X1.crt";

QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// n records of an Int16 and a text, for outputs of some size.
QByteArray textFile(int n)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    const YxdbWriter::Layout layout({YxdbWriter::Column{"n", "Int16"}, YxdbWriter::Column{"text", "V_String", 1000}});
    YxdbWriter::FileWriter writer(&buffer, layout, YxdbWriter::Options());
    for (int i = 1; i <= n; ++i)
    {
        YxdbWriter::Record record(layout);
        record.setInteger(0, i % 30000).setBytes(1, QByteArray("row text ") + QByteArray::number(i));
        writer.addRecord(record);
    }
    writer.finish();
    return buffer.data();
}

struct Case
{
    const char* label;
    QStringList arguments; // "IN" stands for the input, "OUT" for the target
    const char* target;    // in the full folder
};

// Every format, both thread counts, folder mode, certs -o, sample.
std::vector<Case> writingCommands()
{
    std::vector<Case> cases;
    for (const char* format : {"csv", "tsv", "jsonl", "geojson"})
        for (const char* threads : {"1", "4"})
            cases.push_back({"read", {"read", "IN", "--format", format, "--threads", threads, "-o", "OUT"}, "keep.out"});
    cases.push_back({"read, default threads", {"read", "IN", "-o", "OUT"}, "keep.csv"});
    cases.push_back({"read into a folder", {"read", "IN", "-o", "FOLDER/"}, "in.csv"});
    cases.push_back({"certs -o", {"certs", "--pem", certificate, "-o", "OUT"}, "keep.csv"});
    cases.push_back({"sample", {"sample", "OUT"}, "keep.yxdb"});
    return cases;
}

QStringList placed(QStringList arguments, const QString& input, const QString& folder, const QString& target)
{
    for (QString& argument : arguments)
    {
        if (argument == QLatin1String("IN"))
            argument = input;
        else if (argument == QLatin1String("OUT"))
            argument = target;
        else if (argument == QLatin1String("FOLDER/"))
            argument = folder + QLatin1Char('/');
    }
    return arguments;
}

// A small tmpfs, mounted for the test (as root) and unmounted after it.
struct SmallFileSystem
{
    explicit SmallFileSystem(const QString& path) : path(path)
    {
        QDir().mkpath(path);
        if (geteuid() != 0)
            failure = "mounting a small tmpfs needs root";
        else if (::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, "size=64k") != 0)
            failure = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    }
    ~SmallFileSystem()
    {
        if (failure.empty())
            ::umount(QFile::encodeName(path).constData());
    }
    // Puts the precious target in place, then fills what is left.
    void fillAround(const QString& target) const
    {
        QFile::remove(path + "/filler");
        writeBytes(target, precious);
        QFile filler(path + "/filler");
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size())
        {
        }
        const QByteArray byte(1, 'x');
        while (filler.write(byte) == 1)
        {
        }
    }

    QString path;
    std::string failure; // why it is not mounted
};
} // namespace

TEST(OutputSafety, AFullFileSystemLeavesTheTargetAsItWasAndSaysWhy)
{
    QTemporaryDir work;
    const SmallFileSystem small(work.filePath("full"));
    if (!small.failure.empty())
        GTEST_SKIP() << small.failure;
    const QString& full = small.path;
    const QString input = work.filePath("in.yxdb");
    writeBytes(input, sampleFile());
    for (const Case& c : writingCommands())
    {
        SCOPED_TRACE(c.label + (" " + c.arguments.join(' ')).toStdString());
        const QString target = full + QLatin1Char('/') + QLatin1String(c.target);
        small.fillAround(target);
        const QStringList before = folderEntries(full);
        const CommandRun run = runVostrel(placed(c.arguments, input, full, target));
        EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains("No space left on device")) << run.errors.toStdString();
        EXPECT_FALSE(run.errors.contains("wrote")) << run.errors.toStdString();
        EXPECT_EQ(fileBytes(target), precious);
        EXPECT_EQ(folderEntries(full), before);
    }
}

// A file size limit (ulimit -f): the program ignores SIGXFSZ, so the write fails
// with its reason rather than killing the program over its temporary file.
TEST(OutputSafety, AFileSizeLimitLeavesTheTargetAsItWasAndSaysWhy)
{
    QTemporaryDir folder;
    // Each named in.yxdb, so that the folder case writes out/in.csv.
    QDir(folder.path()).mkpath("small");
    QDir(folder.path()).mkpath("large");
    QDir(folder.path()).mkpath("out");
    const QString small = folder.filePath("small/in.yxdb");
    const QString large = folder.filePath("large/in.yxdb");
    writeBytes(small, sampleFile());
    writeBytes(large, textFile(20000)); // about 400 KB as CSV
    const QString out = folder.filePath("out");
    for (const Case& c : writingCommands())
    {
        for (const QString& input : {small, large})
        {
            if (input == large && c.arguments.value(0) != QLatin1String("read"))
                continue;
            SCOPED_TRACE(c.label + (" " + c.arguments.join(' ') + " " + input).toStdString());
            const QString target = out + QLatin1Char('/') + QLatin1String(c.target);
            writeBytes(target, precious);
            const QStringList before = folderEntries(out);
            // 1 KiB: the sample's outputs are a few hundred bytes to a few KiB, the large file's far more.
            QProcess process;
            process.start("/bin/sh", QStringList{"-c", "ulimit -f 1; exec \"$0\" \"$@\"", QStringLiteral(VOSTREL_VOSTREL_PATH)} +
                                         placed(c.arguments, input, out, target));
            ASSERT_TRUE(process.waitForFinished(120000));
            const QString errors = QString::fromUtf8(process.readAllStandardError());
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << errors.toStdString();
            if (process.exitCode() == 0)
            {
                // Small enough for the limit: written whole.
                EXPECT_LE(QFileInfo(target).size(), 1024);
                EXPECT_NE(fileBytes(target), precious);
                continue;
            }
            EXPECT_EQ(process.exitCode(), 1) << errors.toStdString();
            EXPECT_TRUE(errors.contains("File too large")) << errors.toStdString();
            EXPECT_EQ(fileBytes(target), precious);
            EXPECT_EQ(folderEntries(out), before);
        }
    }
}
