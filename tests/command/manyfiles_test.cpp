// Many files in one process: one line per file from check, one output per file
// from read into a folder; a failed file is reported and the others still run.
#include "tests/support/commandrun.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ManyFiles, CheckPrintsALinePerFile)
{
    QTemporaryDir folder;
    writeBytes(folder.filePath("a.yxdb"), sampleFile());
    writeBytes(folder.filePath("b.yxdb"), sampleFile());
    CommandCall call;
    // The missing file stands between two good ones, so the line for b.yxdb shows that the run
    // went on.
    call.arguments = QStringList{"check", "a.yxdb", "missing.yxdb", "b.yxdb"};
    call.workingDirectory = folder.path();
    const CommandRun run = runVostrel(call);
    EXPECT_EQ(run.exitCode, 1);
    // Each line begins with the name as given, while the error names the full path. The failure
    // has its line on standard output too.
    const QString expected = QStringLiteral("a.yxdb: 4 records\nmissing.yxdb: Could not open file '%1': No such file or directory\nb.yxdb: 4 records\n")
                                 .arg(folder.filePath("missing.yxdb"));
    EXPECT_EQ(QString::fromUtf8(run.output), expected);

    call.arguments = QStringList{"check", "a.yxdb", "b.yxdb"};
    EXPECT_EQ(runVostrel(call).exitCode, 0);
}

TEST(ManyFiles, ReadWritesAFilePerInputIntoAFolder)
{
    QTemporaryDir folder;
    writeBytes(folder.filePath("a.yxdb"), sampleFile());
    writeBytes(folder.filePath("b.yxdb"), sampleFile());
    writeBytes(folder.filePath("bad.yxdb"), "not a yxdb file");
    const QByteArray csv = runVostrel(QStringList{"read", folder.filePath("a.yxdb")}).output;

    CommandCall call;
    // The out folder does not exist yet and is created. The format name is accepted in capitals,
    // and the suffix is lower case.
    call.arguments = QStringList{"read", "a.yxdb", "bad.yxdb", "b.yxdb", "-o", "out/", "--format", "TSV"};
    call.workingDirectory = folder.path();
    const CommandRun run = runVostrel(call);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains("no output written to out/bad.tsv")) << run.errors.toStdString();
    // The failed input leaves no file behind, not even an empty one.
    EXPECT_EQ(QDir(folder.filePath("out")).entryList(QDir::Files), (QStringList{"a.tsv", "b.tsv"}));
    EXPECT_EQ(fileBytes(folder.filePath("out/a.tsv")), fileBytes(folder.filePath("out/b.tsv")));

    // Here out has no trailing slash; it already exists as a folder from the run above, so the
    // order of the two runs matters. Without --format the files are CSV, equal to a single read.
    call.arguments = QStringList{"read", "a.yxdb", "b.yxdb", "-o", "out"};
    EXPECT_EQ(runVostrel(call).exitCode, 0);
    EXPECT_EQ(fileBytes(folder.filePath("out/a.csv")), csv);

    // Two inputs of one name would write one output twice: refused before anything is written.
    QDir(folder.path()).mkdir("other");
    writeBytes(folder.filePath("other/a.yxdb"), sampleFile());
    call.arguments = QStringList{"read", "a.yxdb", "other/a.yxdb", "-o", "twice/"};
    EXPECT_EQ(runVostrel(call).exitCode, 2);
    // Not even the folder may be created.
    EXPECT_FALSE(QFile::exists(folder.filePath("twice")));

    // Several inputs without -o are a usage error.
    call.arguments = QStringList{"read", "a.yxdb", "b.yxdb"};
    EXPECT_EQ(runVostrel(call).exitCode, 2);
}
