// vostrel certs --inventory, --each, --chain-from-input and --csv-safe, run as a program.
#include "tests/actions/signaturecrypto/chainmaker.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{
// In seconds, the unit of the moments below.
constexpr qint64 day = 86400;

// Keeps the output as raw bytes, because some tests compare CSV or TSV text exactly; rows parses
// it anew on each call and makes sense only for JSON lines.
struct Output
{
    int exitCode = -1;
    QByteArray out;
    QString errors;
    QList<QJsonObject> rows() const
    {
        QList<QJsonObject> objects;
        for (const QByteArray& line : out.split('\n'))
            if (!line.isEmpty())
                objects.append(QJsonDocument::fromJson(line).object());
        return objects;
    }
};

// Adds no format of its own, so each test names the one it needs or gets the default.
Output certs(const QStringList& arguments, const QByteArray& input = QByteArray())
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VOSTREL_LIBCRYPTO", QString());
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VOSTREL_VOSTREL_PATH), QStringList{"certs"} + arguments);
    process.write(input);
    // Closed even when there is no input, so a command that reads standard input sees its end at
    // once.
    process.closeWriteChannel();
    process.waitForFinished(60000);
    Output run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString writeFile(const QTemporaryDir& directory, const QString& name, const QByteArray& bytes)
{
    const QString path = directory.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// Takes a single PEM block. Trimming comes first: with the final line break left in, the last
// piece would be empty, and removeLast would drop that and keep the END line.
QByteArray body(const QByteArray& pem)
{
    QList<QByteArray> lines = pem.trimmed().split('\n');
    lines.removeFirst();
    lines.removeLast();
    return lines.join('\n');
}

// A chain of three in which each certificate is signed by the one before, so they must be made in
// this order. The leaf is valid for 10 days after asOf and the others for 100, which gives the
// tests a known count of days.
struct Made
{
    qint64 asOf = utcMoment("2026-06-01T00:00:00Z");
    MadeCertificate root, intermediate, leaf;
    Made()
    {
        root = makeChainCertificate({"Command Root", asOf - day, asOf + 100 * day, true}, nullptr);
        intermediate = makeChainCertificate({"Command Intermediate", asOf - day, asOf + 100 * day, true}, &root);
        // The name starts with an equals sign for the test of --csv-safe, where it shows up as
        // CN==leaf.example.com.
        ChainRecipe end{"=leaf.example.com", asOf - day, asOf + 10 * day};
        end.extensions = {{"subjectAltName", "DNS:leaf.example.com"}};
        leaf = makeChainCertificate(end, &intermediate);
    }
};

// Made on first use and then shared by the tests, which saves making keys again and gives them all
// the same chain; const keeps one test from changing it for the next.
const Made& made()
{
    static const Made certificates;
    return certificates;
}

// The fixed moment equals asOf above, so neither the verification nor the days to expiry depend on
// the clock.
const QStringList inventory{"--inventory", "--as-of", "2026-06-01", "--no-extensions", "--format", "jsonl"};
} // namespace

TEST(CertsCommand, InventoryVerifiesWithTheInputsIntermediates)
{
    const Made& m = made();
    QTemporaryDir directory;
    const QString trust = writeFile(directory, "root.pem", m.root.pem);
    const QString chain = writeFile(directory, "chain.pem", m.leaf.pem + m.intermediate.pem);

    // One row per block: the leaf finds its intermediate only in the input.
    const Output alone = certs(QStringList{"--pem", chain, "--trust", trust} + inventory);
    ASSERT_EQ(alone.exitCode, 0) << alone.errors.toStdString();
    // The whole of standard error is compared, so any further warning fails the test too. A date
    // alone counts as midnight UTC.
    EXPECT_EQ(alone.errors, "vostrel certs: Certificates are verified and their days to expiry counted as of "
                            "2026-06-01T00:00:00Z.\n");
    ASSERT_EQ(alone.rows().size(), 2);
    // Only the root is trusted, and each block is checked by itself, so the leaf's issuer is
    // unknown although it stands in the next row. The intermediate was signed by the root directly
    // and passes.
    EXPECT_EQ(alone.rows().at(0).value("Verify_Status").toString(), "unable to get local issuer certificate");
    EXPECT_EQ(alone.rows().at(0).value("Days_To_Expiry").toString(), "10");
    EXPECT_EQ(alone.rows().at(0).value("SAN_DNS").toString(), "leaf.example.com");
    EXPECT_EQ(alone.rows().at(1).value("Verify_Status").toString(), "ok");

    const Output joined = certs(QStringList{"--pem", chain, "--trust", trust, "--chain-from-input"} + inventory);
    ASSERT_EQ(joined.exitCode, 0) << joined.errors.toStdString();
    ASSERT_EQ(joined.rows().size(), 2);
    EXPECT_EQ(joined.rows().at(0).value("Verify_Status").toString(), "ok");
    // The path counts both ends: leaf, intermediate and root make 3.
    EXPECT_EQ(joined.rows().at(0).value("Verify_Depth").toString(), "3");

    // CSV cells of Base64 alone, wrapped in boundary lines by default, the same way.
    const QByteArray csv = "Id,PEM\n1,\"" + body(m.leaf.pem) + "\"\n2,\"" + body(m.intermediate.pem) + "\"\n";
    const QString table = writeFile(directory, "table.csv", csv);
    const Output fromCsv = certs(QStringList{table, "--col", "PEM", "--trust", trust, "--chain-from-input"} + inventory);
    ASSERT_EQ(fromCsv.exitCode, 0) << fromCsv.errors.toStdString();
    ASSERT_EQ(fromCsv.rows().size(), 2);
    EXPECT_EQ(fromCsv.rows().at(0).value("Verify_Status").toString(), "ok");

    // Standard input cannot be read twice; a wrong moment stops the run.
    const Output piped = certs(QStringList{"-", "--col", "PEM", "--chain-from-input"} + inventory, csv);
    EXPECT_EQ(piped.exitCode, 1);
    EXPECT_EQ(piped.errors, "vostrel certs: --chain-from-input reads the input twice: give a file, not standard input\n");
    // The refusal comes before any row is written.
    EXPECT_TRUE(piped.out.isEmpty());
    // Settings of the inventory without it, and signatures, are usage slips.
    const struct
    {
        QStringList arguments;
        const char* message;
    } slips[] = {
        {{"--trust", trust}, "vostrel certs: --trust, --as-of and --chain-from-input go with --inventory or --each\n"},
        {{"--chain-from-input"}, "vostrel certs: --trust, --as-of and --chain-from-input go with --inventory or --each\n"},
        {{"--each", "--pkcs7"}, "vostrel certs: --inventory and --each read certificates, not --pkcs7 signatures\n"},
    };
    for (const auto& slip : slips)
    {
        // The shared inventory arguments are left out here, as their --inventory would make the
        // first two slips valid.
        const Output run = certs(QStringList{"--pem", chain} + slip.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.errors, slip.message);
    }
    const Output wrongMoment = certs({"--pem", chain, "--inventory", "--as-of", "1 June 2026"});
    EXPECT_EQ(wrongMoment.exitCode, 1);
    EXPECT_TRUE(wrongMoment.errors.contains(
        "vostrel certs: Cannot make the inventory: asOf is YYYY-MM-DD or YYYY-MM-DDThh:mm:ssZ, not '1 June 2026'."))
        << wrongMoment.errors.toStdString();
}

TEST(CertsCommand, EachGivesOneRowPerCertificateOfACell)
{
    const Made& m = made();
    QTemporaryDir directory;
    const QString trust = writeFile(directory, "root.pem", m.root.pem);
    // The root comes first and the leaf last, the reverse of the usual order, so the roles can't
    // simply follow a leaf-first habit.
    const QByteArray csv = "Id,PEM,Note\n7,\"" + m.root.pem + m.intermediate.pem + m.leaf.pem + "\",kept\n";
    const QString table = writeFile(directory, "table.csv", csv);
    const Output run =
        certs(QStringList{table, "--col", "PEM", "--no-boundaries", "--each", "--trust", trust} + inventory);
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QList<QJsonObject> rows = run.rows();
    ASSERT_EQ(rows.size(), 3);
    // Positions count from 0 within the cell. The root is its own issuer, hence 0; the
    // intermediate points to the root at 0 and the leaf to the intermediate at 1.
    const char* const roles[] = {"root", "intermediate", "leaf"};
    const char* const issuers[] = {"0", "0", "1"};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        // The other columns of the input row are repeated on each of its three rows.
        EXPECT_EQ(rows.at(i).value("Id").toString(), "7");
        EXPECT_EQ(rows.at(i).value("Note").toString(), "kept");
        EXPECT_EQ(rows.at(i).value("Cert_Index").toString(), QString::number(i));
        EXPECT_EQ(rows.at(i).value("Chain_Role").toString(), roles[i]);
        EXPECT_EQ(rows.at(i).value("Issuer_Index").toString(), issuers[i]);
        // No --chain-from-input is given: the leaf finds its intermediate among the certificates
        // of its own cell.
        EXPECT_EQ(rows.at(i).value("Verify_Status").toString(), "ok");
        // The path grows with the distance from the root: 1 for the root itself, 2 and 3 for the
        // others.
        EXPECT_EQ(rows.at(i).value("Verify_Depth").toString(), QString::number(i + 1));
    }
}

// Texts that a spreadsheet would take for formulas, in every table the command writes.
TEST(CertsCommand, CsvSafeQuotesFormulaLikeTexts)
{
    const Made& m = made();
    QTemporaryDir directory;
    const QByteArray csv = "Id,PEM,Note\n=1+1,\"" + m.leaf.pem + "\",@SUM(A1)\n";
    const QString table = writeFile(directory, "table.csv", csv);
    const QStringList common{table, "--col", "PEM", "--no-boundaries", "--no-extensions"};

    // Without the option the text goes out as it is, which shows that the quoting below comes from
    // --csv-safe.
    const Output plain = certs(common + QStringList{"--format", "csv"});
    ASSERT_EQ(plain.exitCode, 0) << plain.errors.toStdString();
    EXPECT_TRUE(plain.out.contains("\r\n=1+1,")) << plain.out.constData();

    for (const char* format : {"csv", "tsv"})
    {
        SCOPED_TRACE(format);
        const Output safe = certs(common + QStringList{"--format", format, "--csv-safe"});
        ASSERT_EQ(safe.exitCode, 0) << safe.errors.toStdString();
        const char separator = format[0] == 'c' ? ',' : '\t';
        EXPECT_TRUE(safe.out.contains("\n'=1+1" + QByteArray(1, separator))) << safe.out.constData();
        EXPECT_TRUE(safe.out.contains("'@SUM(A1)")) << safe.out.constData();
        // Only the first character counts; the PEM texts begin with a hyphen.
        EXPECT_TRUE(safe.out.contains(separator + QByteArray("CN==leaf.example.com"))) << safe.out.constData();
        // A hyphen counts as the start of a formula as well, so the key's PEM text gets the
        // apostrophe too.
        EXPECT_TRUE(safe.out.contains("'-----BEGIN PUBLIC KEY-----")) << safe.out.constData();
        EXPECT_FALSE(safe.out.contains(QByteArray(1, separator) + "=1+1"));
    }
    // A file output, named by its extension, is written the same way.
    const QString written = directory.filePath("out.csv");
    ASSERT_EQ(certs(common + QStringList{"--csv-safe", "-o", written}).exitCode, 0);
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\r\n'=1+1,"));

    // The option leaves JSON lines alone: the texts come back without an apostrophe.
    const Output json = certs(common + QStringList{"--format", "jsonl", "--csv-safe"});
    ASSERT_EQ(json.exitCode, 0);
    EXPECT_EQ(json.rows().value(0).value("Id").toString(), "=1+1");
    EXPECT_EQ(json.rows().value(0).value("Note").toString(), "@SUM(A1)");
}
