// The vostrel certs command, run as a program.
#include "tests/actions/signaturecrypto/certificatemaker.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{
// The exit code stays -1 for a run that crashed, so it cannot pass for a code the command chose
// itself.
struct CommandRun
{
    int exitCode = -1;
    QList<QJsonObject> rows;
    QString errors;
};

CommandRun runCerts(const QStringList& arguments, const QString& libcrypto = QString())
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Set on every run, so that a value exported in the shell running the tests never reaches the
    // command.
    environment.insert("VOSTREL_LIBCRYPTO", libcrypto);
    process.setProcessEnvironment(environment);
    // JSON lines keep a null cell apart from a column that is not there, which CSV could not show.
    // Tests of the CSV text start the process themselves.
    process.start(QStringLiteral(VOSTREL_VOSTREL_PATH), QStringList{"certs"} + arguments + QStringList{"--format", "jsonl"});
    process.waitForFinished(60000);
    CommandRun run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.errors = QString::fromUtf8(process.readAllStandardError());
    // The output ends in a line break, so the split leaves an empty last piece that must not count
    // as a row.
    for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            run.rows.append(QJsonDocument::fromJson(line).object());
    return run;
}

// The file is closed when the function returns, so its bytes are on disk before a command is
// started on it. Writing to a name again replaces the old content, which lets the loops below
// reuse table.csv.
QString writeFile(const QTemporaryDir& directory, const QString& name, const QByteArray& bytes)
{
    const QString path = directory.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// Quotes are doubled and the whole is enclosed, so a"b becomes "a""b". The enclosing quotes are
// what lets a PEM text with its line breaks sit in one cell. The text is taken by value because
// replace changes it in place.
QByteArray csvQuoted(QByteArray text)
{
    return '"' + text.replace("\"", "\"\"") + '"';
}
} // namespace

TEST(CertsCommand, PemFilesGiveOneRowPerBlock)
{
    QTemporaryDir directory;
    CertificateRecipe first;
    first.serial = QByteArray::fromHex("0101");
    CertificateRecipe second;
    second.serial = QByteArray::fromHex("0202");
    // The words before the first BEGIN line must not become a row: this file gives two rows, one
    // for each block, and junk.txt gives the third.
    const QString bundle =
        writeFile(directory, "bundle.pem", "two:\n" + makeCertificatePem(first) + makeCertificatePem(second));
    const QString junk = writeFile(directory, "junk.txt", "nothing to read");

    const CommandRun run = runCerts({"--pem", bundle, junk});
    // A file without any certificate is reported in its row's Status and does not fail the run.
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    ASSERT_EQ(run.rows.size(), 3);
    EXPECT_EQ(run.rows.at(0).value("File").toString(), bundle);
    EXPECT_EQ(run.rows.at(0).value("Certificate_Serial_Number").toString(), "0101");
    EXPECT_EQ(run.rows.at(1).value("Certificate_Serial_Number").toString(), "0202");
    EXPECT_EQ(run.rows.at(2).value("PEM").toString(), "nothing to read");
    EXPECT_EQ(run.rows.at(2).value("Status").toString(), "Error");
    // File and PEM, the nine columns that remain under --no-extensions, and seven more for the
    // extensions, which are on by default.
    EXPECT_EQ(run.rows.at(0).keys().size(), 18);
}

TEST(CertsCommand, PemFilesOfSignatures)
{
    QTemporaryDir directory;
    const QByteArray certificate = makeCertificatePem(CertificateRecipe());
    // The same certificate twice: the count of 2 below shows that duplicates are not merged.
    const QString signature = writeFile(directory, "sig.p7", makeSignedPkcs7Pem({certificate, certificate}));
    const CommandRun run = runCerts({"--pem", signature, "--pkcs7", "--ncertif", "3", "--prefix", "s_"});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    ASSERT_EQ(run.rows.size(), 1);
    const QJsonObject row = run.rows.at(0);
    EXPECT_EQ(row.value("s_NCertificate").toInt(), 2);
    EXPECT_EQ(row.value("s_Signature_Certificate_1").toString(), QString::fromLatin1(pemBody(certificate)));
    // Three columns were asked for and two certificates found, so the third is null. isNull is
    // false for a key that is missing, so this also proves that the column is there.
    EXPECT_TRUE(row.value("s_Signature_Certificate_3").isNull());
}

TEST(CertsCommand, AuditAddsSixColumnsToCertificatesOnly)
{
    QTemporaryDir directory;
    CertificateRecipe recipe;
    recipe.key = KeyKind::Ec;
    const QByteArray certificate = makeCertificatePem(recipe);
    const QString file = writeFile(directory, "leaf.pem", certificate);

    const CommandRun run = runCerts({"--pem", file, "--audit", "--no-extensions", "--prefix", "a_"});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    ASSERT_EQ(run.rows.size(), 1);
    const QJsonObject row = run.rows.at(0);
    // File and PEM, nine certificate columns without the extensions, and the six of the audit.
    EXPECT_EQ(row.keys().size(), 2 + 9 + 6);
    // The fingerprint is taken over the DER bytes, so the Base64 body is decoded before hashing;
    // the expected form is upper-case hex pairs joined by colons.
    const QByteArray der = QByteArray::fromBase64(pemBody(certificate));
    const QString sha1 =
        QString::fromLatin1(QCryptographicHash::hash(der, QCryptographicHash::Sha1).toHex(':').toUpper());
    EXPECT_EQ(row.value("a_Certificate_SHA1_Fingerprint").toString(), sha1);
    EXPECT_EQ(row.value("a_Public_Key_Algorithm").toString(), "id-ecPublicKey");
    // toString gives an empty string for a JSON number, so this also fixes that the size is
    // written as text.
    EXPECT_EQ(row.value("a_Public_Key_Bits").toString(), "256");
    EXPECT_EQ(row.value("a_Signature_Algorithm").toString(), "ecdsa-with-SHA256");
    EXPECT_EQ(row.value("a_Self_Signed").toString(), "Yes");

    // The same option on signatures is accepted but adds nothing: beside File and PEM there are
    // just two columns.
    const QString signature = writeFile(directory, "sig.p7", makeSignedPkcs7Pem({certificate}));
    const CommandRun signatures = runCerts({"--pem", signature, "--pkcs7", "--audit"});
    ASSERT_EQ(signatures.exitCode, 0) << signatures.errors.toStdString();
    ASSERT_EQ(signatures.rows.size(), 1);
    EXPECT_EQ(signatures.rows.at(0).keys().size(), 2 + 2);
}

TEST(CertsCommand, CsvColumnWithBoundaryLinesByDefault)
{
    QTemporaryDir directory;
    const QByteArray body = pemBody(makeCertificatePem(CertificateRecipe()));
    // Three kinds of cell: a certificate's Base64 without boundary lines, Base64 that decodes but
    // holds no certificate, and an empty cell.
    const QString table =
        writeFile(directory, "table.csv", "Name,Cert\nbody," + csvQuoted(body) + "\nbroken,\"AAAA\nBBBB\"\nnone,\n");

    const CommandRun wrapped = runCerts({table, "--col", "Cert", "--no-extensions"});
    ASSERT_EQ(wrapped.exitCode, 0) << wrapped.errors.toStdString();
    ASSERT_EQ(wrapped.rows.size(), 3);
    // Name and Cert from the input, then nine columns of the certificate.
    EXPECT_EQ(wrapped.rows.at(0).keys().size(), 11);
    // The boundary lines are added only for reading; the input's own column goes out unchanged.
    EXPECT_EQ(wrapped.rows.at(0).value("Cert").toString(), QString::fromLatin1(body));
    EXPECT_EQ(wrapped.rows.at(0).value("Status").toString(), "Ok");
    EXPECT_EQ(wrapped.rows.at(1).value("Status").toString(), "Error");
    // An empty cell is not an error: its Status is null, where the unreadable cell above has
    // Error.
    EXPECT_TRUE(wrapped.rows.at(2).value("Status").isNull());

    // With the wrapping turned off, the body that was Ok above can no longer be read, yet the run
    // itself still succeeds.
    const CommandRun bare = runCerts({table, "--col", "Cert", "--no-boundaries"});
    ASSERT_EQ(bare.exitCode, 0);
    EXPECT_EQ(bare.rows.at(0).value("Status").toString(), "Error");
}

TEST(CertsCommand, FailedRunsExitWithTheMessage)
{
    QTemporaryDir directory;
    const QString table = writeFile(directory, "table.csv", "Name,Cert\na,b\n");
    // A column the input lacks is named, with the input's columns, before the action runs.
    const CommandRun noColumn = runCerts({table, "--col", "Certificates"});
    // Exit code 2 stands for a slip in the arguments; a run that fails on its input or library
    // ends with 1 in the tests below.
    EXPECT_EQ(noColumn.exitCode, 2);
    EXPECT_TRUE(noColumn.errors.contains("no column 'Certificates'; its columns: 'Name', 'Cert'"))
        << noColumn.errors.toStdString();

    // Nothing creates this path in the fresh directory, so loading must fail, and the message has
    // to name the very path that was set.
    const QString missing = directory.filePath("lib/libcrypto.so.3");
    const CommandRun noLibrary = runCerts({table, "--col", "Cert"}, missing);
    EXPECT_NE(noLibrary.exitCode, 0);
    EXPECT_TRUE(noLibrary.errors.contains("I am searching for '" + missing + "'")) << noLibrary.errors.toStdString();
    EXPECT_TRUE(noLibrary.rows.isEmpty());

    // Neither a table nor --pem: there is nothing to read.
    const CommandRun neither = runCerts({});
    EXPECT_NE(neither.exitCode, 0);
}

namespace
{
// fromBase64 skips the line breaks of the PEM body, so they need no removal first.
QByteArray derOf(const QByteArray& pem)
{
    return QByteArray::fromBase64(pemBody(pem));
}
} // namespace

TEST(CertsCommand, TablesOfEveryShape)
{
    QTemporaryDir directory;
    // A null error means that no message is checked; rows counts those written before the run
    // ended, also when it failed.
    struct Case
    {
        const char* label;
        QByteArray csv;
        int exitCode;
        int rows;
        const char* error;
    };
    const Case cases[] = {
        {"header only", "Name,Cert\n", 0, 0, nullptr},
        {"a row with fewer fields", "Name,Cert,Note\nfirst\n", 0, 1, nullptr},
        {"a row with more fields", "Name,Cert\na,b\n\"two\nlines\",c\nd,e,f\n", 1, 2,
         "table.csv: line 5: record 3 has 3 fields, the header 2"},
        {"blank and CRLF lines", "Name,Cert\r\n\r\na,b\r\nc,d,e\r\n", 1, 1, "table.csv: line 4: record 2 has 3 fields"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const QString table = writeFile(directory, "table.csv", c.csv);
        const CommandRun run = runCerts({table, "--col", "Cert", "--no-extensions"});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.errors.toStdString();
        EXPECT_EQ(run.rows.size(), c.rows);
        if (c.error)
        {
            EXPECT_TRUE(run.errors.contains(c.error)) << run.errors.toStdString();
        }
        else if (c.rows == 1)
        {
            // Reached only by the row with fewer fields, since the other case with one row expects
            // an error. Its missing field must come out as a null column, not be left out.
            EXPECT_TRUE(run.rows.at(0).value("Note").isNull());
        }
    }
    // A header-only table still gives the header row of the output.
    QProcess process;
    // Started directly because JSON lines have no header to show when there are no rows.
    process.start(QStringLiteral(VOSTREL_VOSTREL_PATH),
                  {"certs", writeFile(directory, "empty.csv", "Name,Cert\n"), "--col", "Cert", "--no-extensions"});
    process.waitForFinished(60000);
    EXPECT_EQ(process.readAllStandardOutput(),
              "Name,Cert,Status,Certificate_Serial_Number,Subject,Issuer,NotBefore,NotAfter,Public_Key,EMail,Purpose\r\n");
}

// CSV lines end in CRLF unless --line-ending lf, a line break inside a cell (the PEM text) kept.
TEST(CertsCommand, LineEndingOfCsv)
{
    const QString certificate = QStringLiteral("/usr/share/ca-certificates/mozilla/ISRG_Root_X1.crt");
    if (!QFile::exists(certificate))
        GTEST_SKIP() << "Debian's CA certificates are not installed: " << certificate.toStdString();
    // A lambda that returns a value can't use the ASSERT macros, which return nothing, so the exit
    // code is checked with EXPECT.
    const auto table = [&](const QStringList& more) {
        QProcess process;
        process.start(QStringLiteral(VOSTREL_VOSTREL_PATH), QStringList{"certs", "--pem", certificate} + more);
        process.waitForFinished(60000);
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return process.readAllStandardOutput();
    };
    const QByteArray crlf = table({});
    const QByteArray lf = table({"--line-ending", "LF"});
    // One CRLF ends the header and one the only row. The breaks inside the PEM cell are bare LF;
    // had they been converted too, the count would be far higher.
    ASSERT_EQ(crlf.count("\r\n"), 2) << crlf.toStdString();
    QByteArray expected = crlf;
    expected.replace("\r\n", "\n");
    EXPECT_EQ(lf, expected);
    // The cell's own line breaks must survive, not just the ends of the rows.
    EXPECT_TRUE(lf.contains("\n-----END CERTIFICATE-----")) << lf.toStdString();
}

TEST(CertsCommand, DerFilesAreReadAsPem)
{
    QTemporaryDir directory;
    CertificateRecipe recipe;
    recipe.serial = QByteArray::fromHex("0A0B");
    const QByteArray certificate = makeCertificatePem(recipe);
    // Raw DER has no label saying what it holds, so --pkcs7 alone tells the signature from the
    // certificate.
    const QString der = writeFile(directory, "cert.der", derOf(certificate));
    const QString signature = writeFile(directory, "sig.p7b", derOf(makeSignedPkcs7Pem({certificate})));

    const CommandRun run = runCerts({"--pem", der});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    ASSERT_EQ(run.rows.size(), 1);
    EXPECT_EQ(run.rows.at(0).value("Certificate_Serial_Number").toString(), "0A0B");
    // The PEM column shows the text made from the DER bytes, with boundary lines added.
    EXPECT_TRUE(run.rows.at(0).value("PEM").toString().startsWith("-----BEGIN CERTIFICATE-----\n"));

    const CommandRun signed7 = runCerts({"--pem", signature, "--pkcs7"});
    ASSERT_EQ(signed7.exitCode, 0) << signed7.errors.toStdString();
    EXPECT_EQ(signed7.rows.at(0).value("NCertificate").toInt(), 1);
}

TEST(CertsCommand, HintsWhenEveryRowFails)
{
    QTemporaryDir directory;
    const QByteArray certificate = makeCertificatePem(CertificateRecipe());
    const QByteArray signature = makeSignedPkcs7Pem({certificate});
    // A null hint means that the word must not appear in the messages at all.
    struct Case
    {
        const char* label;
        QByteArray cell;
        QStringList arguments;
        const char* hint;
    };
    // Each cell but the first and last fails for a different reason, and the hint must fit that
    // reason. In the second, the text before BEGIN keeps the cell from being taken as one with its
    // own boundary lines, so the default wrapping spoils it and --no-boundaries is the advice.
    const Case cases[] = {
        {"a cell that holds its boundary lines is read as it is", certificate, {}, nullptr},
        {"boundary lines after other text", "seen:\n" + certificate, {}, "the cells already hold BEGIN/END lines: try --no-boundaries"},
        {"a signature read as a certificate", signature, {"--no-boundaries"}, "the cells hold signatures: try --pkcs7"},
        {"nothing readable", "AAAA", {}, "the cells hold no certificate the library can read"},
        {"one row fine", pemBody(certificate), {}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The table has a single data row, so one Error is already every row.
        const QString table = writeFile(directory, "table.csv", "Cert\n" + csvQuoted(c.cell) + "\n");
        const CommandRun run = runCerts(QStringList{table, "--col", "Cert"} + c.arguments);
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        if (c.hint)
        {
            EXPECT_TRUE(run.errors.contains(QStringLiteral("every row's Status is Error; ") + c.hint))
                << run.errors.toStdString();
        }
        else
        {
            EXPECT_FALSE(run.errors.contains("hint")) << run.errors.toStdString();
        }
    }
}

TEST(CertsCommand, UsageSlipsAreNamed)
{
    QTemporaryDir directory;
    const QString table = writeFile(directory, "table.csv", "Cert,Status\nx,y\n");
    // The -1 has to be taken as the value of --ncertif, not as an unknown option, for the message
    // to quote it.
    const CommandRun negative = runCerts({table, "--col", "Cert", "--pkcs7", "--ncertif", "-1"});
    EXPECT_EQ(negative.exitCode, 2);
    EXPECT_TRUE(negative.errors.contains("0 or more, not -1")) << negative.errors.toStdString();

    const CommandRun noCol = runCerts({table});
    EXPECT_EQ(noCol.exitCode, 2);
    EXPECT_TRUE(noCol.errors.contains("--col NAME; the input's columns: 'Cert', 'Status'")) << noCol.errors.toStdString();

    // The input's Status column collides with one the command adds. That is a warning and not a
    // failure, and a prefix makes it go away.
    const CommandRun clash = runCerts({table, "--col", "Cert"});
    EXPECT_EQ(clash.exitCode, 0);
    EXPECT_TRUE(clash.errors.contains("the input already has a column named 'Status'; give --prefix P"))
        << clash.errors.toStdString();
    const CommandRun prefixed = runCerts({table, "--col", "Cert", "--prefix", "c_"});
    EXPECT_FALSE(prefixed.errors.contains("warning")) << prefixed.errors.toStdString();
}

// A signature labelled CMS (as openssl cms writes it) is the PKCS7 one; --pem -
// reads standard input; a .yxdb file given as CSV and a libcrypto that does not
// load are named for what they are.
TEST(CertsCommand, InputsNamedForWhatTheyAre)
{
    QTemporaryDir directory;
    const QByteArray certificate = makeCertificatePem(CertificateRecipe());
    QByteArray cms = makeSignedPkcs7Pem({certificate, certificate});
    // replace works in place and returns the same array, so both labels change in one chain.
    cms.replace("-----BEGIN PKCS7-----", "-----BEGIN CMS-----").replace("-----END PKCS7-----", "-----END CMS-----");
    // If the maker's label were another one, the replacement would do nothing and the rest would
    // test a plain PKCS7 text.
    ASSERT_TRUE(cms.startsWith("-----BEGIN CMS-----"));
    const CommandRun labelled = runCerts({"--pem", writeFile(directory, "sig.cms", cms), "--pkcs7"});
    ASSERT_EQ(labelled.exitCode, 0) << labelled.errors.toStdString();
    ASSERT_EQ(labelled.rows.size(), 1);
    EXPECT_EQ(labelled.rows.at(0).value("NCertificate").toInt(), 2);
    EXPECT_EQ(labelled.rows.at(0).value("PEM").toString(), QString::fromLatin1(cms)); // the cell as it was
    // No --no-boundaries here: a cell labelled CMS must be recognised as already having its
    // boundary lines.
    const CommandRun inCsv = runCerts({writeFile(directory, "cms.csv", "Sig\n" + csvQuoted(cms) + "\n"), "--col", "Sig", "--pkcs7"});
    ASSERT_EQ(inCsv.rows.size(), 1) << inCsv.errors.toStdString();
    EXPECT_EQ(inCsv.rows.at(0).value("NCertificate").toInt(), 2);

    // Boundary lines added where a cell lacks them, not where it holds its own.
    const QString mixed = writeFile(directory, "mixed.csv", "Cert\n" + csvQuoted(certificate) + "\n" + csvQuoted(pemBody(certificate)) + "\n");
    const CommandRun both = runCerts({mixed, "--col", "Cert"});
    ASSERT_EQ(both.rows.size(), 2) << both.errors.toStdString();
    EXPECT_EQ(both.rows.at(0).value("Status").toString(), "Ok");
    EXPECT_EQ(both.rows.at(1).value("Status").toString(), "Ok");

    QProcess standardInput;
    standardInput.start(QStringLiteral(VOSTREL_VOSTREL_PATH), {"certs", "--pem", "-", "--pkcs7", "--format", "jsonl"});
    standardInput.write(cms);
    // Closing the channel gives the command its end of input; without it the command would wait
    // for more and the test would run into the timeout.
    standardInput.closeWriteChannel();
    ASSERT_TRUE(standardInput.waitForFinished(60000));
    EXPECT_EQ(standardInput.exitCode(), 0) << standardInput.readAllStandardError().toStdString();
    // value(0) gives an empty array when there was no output, so the check fails instead of the
    // test program.
    EXPECT_EQ(QJsonDocument::fromJson(standardInput.readAllStandardOutput().split('\n').value(0)).object().value("NCertificate").toInt(), 2);

    // The leading text is what tells a .yxdb file; the zeros bring it to 623 bytes, longer than
    // the 512-byte header.
    QByteArray yxdb("Alteryx Database File\r\n");
    yxdb.append(QByteArray(600, '\0'));
    const CommandRun notCsv = runCerts({writeFile(directory, "table.yxdb", yxdb), "--col", "PEM"});
    EXPECT_EQ(notCsv.exitCode, 1);
    EXPECT_TRUE(notCsv.errors.contains("table.yxdb is a .yxdb file, not CSV")) << notCsv.errors.toStdString();

    // Checks three parts of one message: that the loader is quoted, what it said, and how to point
    // the command to another library.
    const CommandRun noLibrary = runCerts({"--pem", writeFile(directory, "c.pem", certificate)}, directory.filePath("libcrypto.so.3"));
    EXPECT_EQ(noLibrary.exitCode, 1);
    EXPECT_TRUE(noLibrary.errors.contains("the system's loader says: ")) << noLibrary.errors.toStdString();
    EXPECT_TRUE(noLibrary.errors.contains("No such file or directory")) << noLibrary.errors.toStdString();
    EXPECT_TRUE(noLibrary.errors.contains("set VOSTREL_LIBCRYPTO to the path")) << noLibrary.errors.toStdString();
}
