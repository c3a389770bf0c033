// The inventory columns and one row per certificate, on chains made with the
// real libcrypto and verified by it, through the plug-in.
#include "chainmaker.h"
#include "signaturecryptorun.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{
constexpr qint64 hour = 3600;
constexpr qint64 day = 24 * hour;
// The validity times in Chains are offsets from this moment, so runs that pass it as asOf give the
// same result on any day.
const char* const asOfText = "2026-06-01T00:00:00Z";

// SCT log IDs are 32 bytes, which the SCT_Logs column shows as 64 hex digits.
const QByteArray logA = QByteArray(32, char(0x01));
const QByteArray logB = QByteArray::fromHex("A4B90990B418581487BB13A2CC67700A3C359804F91BDFB8E377CD0EC80DDC10");

// Certificates made once for the whole program.
struct Chains
{
    // The initializer runs before the constructor's body, which computes the validity times from
    // it.
    qint64 asOf = utcMoment(asOfText);
    MadeCertificate root, intermediate, leaf, expired, future, wrongIssuer, lone, otherRoot;
    // Removes the PEM files when it is destroyed. As part of the static object in chains(), it
    // keeps the paths below usable while the tests run.
    QTemporaryDir directory;
    QString trustRoot, trustOther, intermediates;

    // Issuers have to be made before what they sign, because makeChainCertificate needs the
    // issuer's PEM and private key.
    Chains()
    {
        // The values follow ChainRecipe's field order: common name, start, end, ca and, where
        // given, keyIdentifiers. Reordering that struct would silently change these recipes.
        ChainRecipe ca{QStringLiteral("Vostrel Inventory Root"), asOf - 365 * day, asOf + 3650 * day, true};
        root = makeChainCertificate(ca, nullptr);
        ca.commonName = QStringLiteral("Vostrel Inventory Intermediate");
        intermediate = makeChainCertificate(ca, &root);

        // Ends a quarter of a day after asOf, which rounds down to 0 days; the expired certificate
        // ends a quarter of a day before it, which rounds down to -1.
        ChainRecipe end{QStringLiteral("leaf.example.com"), asOf - 30 * day, asOf + 6 * hour};
        // The IPv6 address has two zero runs of equal length. Only one may be shortened, and the
        // test expects the first: 2001:db8::1:0:0:1.
        end.extensions = {{"subjectAltName", "DNS:leaf.example.com, DNS:www.example.com, IP:192.0.2.7, "
                                             "IP:2001:db8:0:0:1:0:0:1, email:ops@example.com, "
                                             "URI:https://example.com/ca"},
                          {"certificatePolicies", "2.23.140.1.2.1"}};
        // The times are in milliseconds. The second one ends in 999 ms, which the column drops:
        // 1777680001999 shows as 2026-05-02T00:00:01Z.
        end.scts = {{logA, 1777636800000ull}, {logB, 1777680001999ull}};
        leaf = makeChainCertificate(end, &intermediate);

        ChainRecipe old{QStringLiteral("expired.example.com"), asOf - 365 * day, asOf - 6 * hour};
        expired = makeChainCertificate(old, &intermediate);
        ChainRecipe early{QStringLiteral("future.example.com"), asOf + day, asOf + 365 * day};
        future = makeChainCertificate(early, &intermediate);

        // Signed by another key under the intermediate's name, without key
        // identifiers: libcrypto finds the intermediate by name, and its key
        // does not verify the signature.
        ChainRecipe impostorRecipe{QStringLiteral("Vostrel Inventory Intermediate"), asOf - day, asOf + 365 * day,
                                   true, false};
        // Kept local, since only its name and key are needed, to sign wrongIssuer. Its fresh key
        // is what sets it apart from the real intermediate.
        const MadeCertificate impostor = makeChainCertificate(impostorRecipe, nullptr);
        ChainRecipe misled{QStringLiteral("wrong.example.com"), asOf - day, asOf + 365 * day, false, false};
        wrongIssuer = makeChainCertificate(misled, &impostor);

        lone = makeChainCertificate({QStringLiteral("Vostrel Lone"), asOf - day, asOf + 10 * day}, nullptr);
        otherRoot = makeChainCertificate({QStringLiteral("Vostrel Other Root"), asOf - day, asOf + 365 * day, true},
                                         nullptr);

        trustRoot = write(QStringLiteral("root.pem"), root.pem);
        trustOther = write(QStringLiteral("other.pem"), otherRoot.pem);
        // Holds the unrelated lone certificate too, so a chain built with this file has to pick
        // the right one of two.
        intermediates = write(QStringLiteral("intermediates.pem"), intermediate.pem + lone.pem);
    }

    // The file is closed, and so flushed, when the QFile goes out of scope on return; the plug-in
    // then opens it by path.
    QString write(const QString& name, const QByteArray& bytes) const
    {
        const QString path = QDir(directory.path()).filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }
};

const Chains& chains()
{
    // Built on the first call and shared from then on. It is const, so one test cannot change the
    // chains another relies on.
    static const Chains made;
    return made;
}

// The settings most tests start from. intermediatesFile is left out altogether when no path is
// given, and tests add, replace or remove single entries in the returned copy.
QMap<QString, QString> inventory(const QString& trust, const QString& intermediates = QString())
{
    QMap<QString, QString> settings{{"addBE", "0"},     {"extractExtension", "0"},
                                    {"inventoryColumns", "1"}, {"asOf", QLatin1String(asOfText)},
                                    {"trustFile", trust}};
    if (!intermediates.isEmpty())
        settings.insert("intermediatesFile", intermediates);
    return settings;
}
} // namespace

// Each case's status is libcrypto's own (X509_verify_cert as of asOf).
TEST(InventoryColumns, VerificationOfMadeChains)
{
    const Chains& c = chains();
    struct Case
    {
        const char* what;
        QByteArray cell;
        QString trust, intermediates;
        QString status, depth, days;
    };
    // Verify_Depth counts the certificates of the chain that was built, including a root that
    // comes from the trust file alone: leaf, intermediate and trusted root give 3. Where no issuer
    // is found it stays at 1. Days_To_Expiry is independent of the status: the certificate valid
    // from tomorrow still counts 365 days from asOf.
    const Case cases[] = {
        {"leaf and intermediate, the root trusted", c.leaf.pem + c.intermediate.pem, c.trustRoot, {}, "ok", "3", "0"},
        {"leaf alone", c.leaf.pem, c.trustRoot, {}, "unable to get local issuer certificate", "1", "0"},
        {"leaf alone, the intermediate from the input", c.leaf.pem, c.trustRoot, c.intermediates, "ok", "3", "0"},
        {"leaf, intermediate and root, another root trusted", c.leaf.pem + c.intermediate.pem + c.root.pem,
         c.trustOther, {}, "self-signed certificate in certificate chain", "3", "0"},
        {"expired six hours ago", c.expired.pem + c.intermediate.pem, c.trustRoot, {}, "certificate has expired", "3",
         "-1"},
        {"valid from tomorrow", c.future.pem + c.intermediate.pem, c.trustRoot, {}, "certificate is not yet valid", "3",
         "365"},
        {"signed by another key than its issuer's", c.wrongIssuer.pem + c.intermediate.pem, c.trustRoot, {},
         "certificate signature failure", "3", "365"},
        {"self-signed, not trusted", c.lone.pem, c.trustRoot, {}, "self-signed certificate", "1", "10"},
        {"the trusted root itself", c.root.pem, c.trustRoot, {}, "ok", "1", "3650"},
        {"intermediate, root in the cell", c.intermediate.pem + c.root.pem, c.trustRoot, {}, "ok", "2", "3650"},
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.what);
        const SignatureCryptoRun run = runSignatureCrypto(inventory(t.trust, t.intermediates), {t.cell});
        // A certificate that does not verify is a result in the row, not a failure of the run.
        ASSERT_FALSE(run.outcome.result.failed) << run.log().join("\n").toStdString();
        // Without oneRowPerCertificate a cell gives a single row, however many certificates it
        // holds; its values are those of the first one.
        ASSERT_EQ(run.outcome.table.rows.size(), 1);
        EXPECT_EQ(run.text(0, "Verify_Status"), t.status);
        EXPECT_EQ(run.text(0, "Verify_Depth"), t.depth);
        EXPECT_EQ(run.text(0, "Days_To_Expiry"), t.days);
    }
}

TEST(InventoryColumns, TimestampsLevelsAndAlternativeNames)
{
    const Chains& c = chains();
    // Two cells, so row 0 is the leaf with its extensions and row 1 the intermediate, which has
    // neither SCTs nor names.
    const SignatureCryptoRun run = runSignatureCrypto(inventory(c.trustRoot), {c.leaf.pem, c.intermediate.pem});
    ASSERT_EQ(run.outcome.table.rows.size(), 2);
    EXPECT_EQ(run.text(0, "SCT_Count"), "2");
    EXPECT_EQ(run.text(0, "SCT_Logs"),
              "0101010101010101010101010101010101010101010101010101010101010101 2026-05-01T12:00:00Z; "
              "A4B90990B418581487BB13A2CC67700A3C359804F91BDFB8E377CD0EC80DDC10 2026-05-02T00:00:01Z");
    EXPECT_EQ(run.text(0, "Validation_Level"), "DV");
    EXPECT_EQ(run.text(0, "SAN_DNS"), "leaf.example.com; www.example.com");
    EXPECT_EQ(run.text(0, "SAN_IP"), "192.0.2.7; 2001:db8::1:0:0:1");
    EXPECT_EQ(run.text(0, "SAN_Email"), "ops@example.com");
    EXPECT_EQ(run.text(0, "SAN_URI"), "https://example.com/ca");
    // Without the extensions: no SCT, no level, no names.
    EXPECT_EQ(run.text(1, "SCT_Count"), "0");
    // Absent lists are null and not empty strings, while the count above is a real "0".
    for (const char* column : {"SCT_Logs", "Validation_Level", "SAN_DNS", "SAN_IP", "SAN_Email", "SAN_URI"})
        EXPECT_TRUE(run.text(1, column).isNull()) << column;

    struct Level
    {
        const char* policies;
        const char* level;
    };
    const qint64 asOf = c.asOf;
    for (const Level& t : {Level{"2.23.140.1.1", "EV"}, Level{"1.2.3.4, 2.23.140.1.2.2", "OV"},
                           Level{"2.23.140.1.2.3", "IV"}, Level{"2.23.140.1.2.1, 2.23.140.1.1", "EV"},
                           Level{"1.3.6.1.4.1.11129.2.5.3", nullptr}})
    {
        SCOPED_TRACE(t.policies);
        ChainRecipe recipe{QStringLiteral("policies"), asOf - day, asOf + day};
        recipe.extensions = {{"certificatePolicies", t.policies}};
        // These certificates are self-signed and not in the trust file, so the level has to come
        // from the policies whatever the verification says.
        const SignatureCryptoRun level =
            runSignatureCrypto(inventory(c.trustRoot), {makeChainCertificate(recipe, nullptr).pem});
        EXPECT_EQ(level.text(0, "Validation_Level"), t.level ? QString::fromLatin1(t.level) : QString());
    }
}

// Days are whole days rounded down, against asOf given as a date or a moment.
TEST(InventoryColumns, DaysToExpiryRoundDown)
{
    const Chains& c = chains();
    struct Case
    {
        const char* asOf;
        QString leaf, expired;
    };
    // The leaf ends on 2026-06-01 at 06:00:00 and the expired one on 2026-05-31 at 18:00:00. One
    // second past the leaf's end is already -1, since rounding goes down and not towards zero.
    // Exactly 24 hours before its end gives 1. A bare date counts as midnight UTC, so the first
    // two cases agree.
    for (const Case& t : {Case{"2026-06-01T00:00:00Z", "0", "-1"}, Case{"2026-06-01", "0", "-1"},
                          Case{"2026-05-31T18:00:00Z", "0", "0"}, Case{"2026-06-01T06:00:00Z", "0", "-1"},
                          Case{"2026-06-01T06:00:01Z", "-1", "-1"}, Case{"2026-05-31T18:00:01Z", "0", "-1"},
                          Case{"2026-05-31T06:00:00Z", "1", "0"}, Case{"2026-05-31T05:59:59Z", "1", "0"}})
    {
        SCOPED_TRACE(t.asOf);
        QMap<QString, QString> settings = inventory(c.trustRoot);
        settings["asOf"] = QLatin1String(t.asOf);
        const SignatureCryptoRun run = runSignatureCrypto(settings, {c.leaf.pem, c.expired.pem});
        EXPECT_EQ(run.text(0, "Days_To_Expiry"), t.leaf);
        EXPECT_EQ(run.text(1, "Days_To_Expiry"), t.expired);
        // The log names the full moment even when asOf was a date. Index 10 tells the two forms
        // apart: a moment has its 'T' there, a ten-character date its terminating zero, and then
        // midnight is expected.
        EXPECT_EQ(run.log().value(0).toStdString(),
                  QStringLiteral("Certificates are verified and their days to expiry counted as of %1.")
                      .arg(QDateTime::fromSecsSinceEpoch(utcMoment(t.asOf[10] ? t.asOf : "2026-06-01T00:00:00Z"),
                                                         Qt::UTC)
                               .toString(Qt::ISODate))
                      .toStdString());
    }
}

// Without asOf the run measures against its start, and says which moment that was.
TEST(InventoryColumns, DefaultMomentIsTheRunsStartAndIsLogged)
{
    const Chains& c = chains();
    QMap<QString, QString> settings = inventory(c.trustRoot);
    settings.remove("asOf");
    // The clock is read on both sides of the run, and the logged moment must lie between them. The
    // bounds are inclusive because whole seconds are compared and the run may start and end within
    // one.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const SignatureCryptoRun run = runSignatureCrypto(settings, {c.leaf.pem + c.intermediate.pem});
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    ASSERT_EQ(run.log().size(), 1);
    const QString line = run.log().first();
    const QString prefix = QStringLiteral("Certificates are verified and their days to expiry counted as of ");
    ASSERT_TRUE(line.startsWith(prefix)) << line.toStdString();
    // Takes the 20 characters of a moment such as 2026-06-01T00:00:00Z, leaving off the full stop
    // that ends the sentence.
    QDateTime moment = QDateTime::fromString(line.mid(prefix.size(), 20), Qt::ISODate);
    const qint64 logged = moment.toSecsSinceEpoch();
    EXPECT_GE(logged, before);
    EXPECT_LE(logged, after);
    // The leaf ends six hours after 2026-06-01: before then it is valid, after it expired.
    EXPECT_EQ(run.text(0, "Verify_Status"), logged < c.asOf + 6 * hour ? "ok" : "certificate has expired");
}

TEST(InventoryColumns, UnusableSettingsStopTheRun)
{
    const Chains& c = chains();
    struct Case
    {
        QString name, value, message;
    };
    // A month of 13 has the right shape but is no date, and the second value has a space where the
    // 'T' belongs. A null message means that only the failure is checked, not its wording.
    const Case cases[] = {
        {"asOf", "2026-13-01", "Cannot make the inventory: asOf is YYYY-MM-DD or YYYY-MM-DDThh:mm:ssZ, not '2026-13-01'."},
        {"asOf", "2026-06-01 00:00", "Cannot make the inventory: asOf is YYYY-MM-DD or YYYY-MM-DDThh:mm:ssZ, not '2026-06-01 00:00'."},
        {"trustFile", c.trustRoot + ".absent",
         QStringLiteral("Cannot make the inventory: cannot read the trust file '%1.absent': No such file or directory.")
             .arg(c.trustRoot)},
        {"trustFile", c.intermediates + "/..", QString()},
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.value.toStdString());
        QMap<QString, QString> settings = inventory(c.trustRoot);
        // Replaces one entry of otherwise usable settings, so the failure can only come from the
        // value under test.
        settings[t.name] = t.value;
        const SignatureCryptoRun run = runSignatureCrypto(settings, {c.leaf.pem});
        EXPECT_TRUE(run.outcome.result.failed);
        EXPECT_EQ(run.runStatus, 5);
        // Unusable settings stop the run before it gives rows, although the cell itself holds a
        // readable certificate.
        EXPECT_TRUE(run.outcome.table.rows.isEmpty());
        if (!t.message.isNull())
            EXPECT_EQ(run.log().value(0).toStdString(), t.message.toStdString());
    }
    // A file without any certificate is no trust store.
    QTemporaryDir directory;
    const QString empty = QDir(directory.path()).filePath("empty.pem");
    QFile file(empty);
    file.open(QIODevice::WriteOnly);
    file.write("not a certificate\n");
    // The QFile stays in scope during the run, so it is closed here to get its bytes onto the disk
    // first.
    file.close();
    const SignatureCryptoRun run = runSignatureCrypto(inventory(empty), {c.leaf.pem});
    EXPECT_EQ(run.log().value(0).toStdString(),
              QStringLiteral("Cannot make the inventory: the trust file '%1' holds no PEM certificate.")
                  .arg(empty)
                  .toStdString());
}

// One row per certificate of a cell: its index, its role in the chain that
// libcrypto builds from the cell, and its issuer's index.
TEST(InventoryColumns, OneRowPerCertificate)
{
    const Chains& c = chains();
    // The expected cells of one certificate's row; a null issuer means that the issuer is not in
    // the cell.
    struct Row
    {
        QString subject, index, role, issuer, status, depth;
    };
    struct Case
    {
        const char* what;
        QByteArray cell;
        QVector<Row> rows;
    };
    const QString leaf = "CN=leaf.example.com", intermediate = "CN=Vostrel Inventory Intermediate",
                  root = "CN=Vostrel Inventory Root", lone = "CN=Vostrel Lone";
    // Rows keep the order of the cell, and Issuer_Index is a position in that cell. In the
    // reversed chain the leaf at 2 points to 1 and the intermediate at 1 points to 0. A
    // self-signed certificate points to itself, as the root and the lone one do. In the bundle the
    // intermediate has no issuer index but still verifies with depth 2, because its root comes
    // from the trust file.
    const Case cases[] = {
        {"a chain in order", c.leaf.pem + c.intermediate.pem + c.root.pem,
         {{leaf, "0", "leaf", "1", "ok", "3"},
          {intermediate, "1", "intermediate", "2", "ok", "2"},
          {root, "2", "root", "2", "ok", "1"}}},
        {"a chain in reverse order", c.root.pem + c.intermediate.pem + c.leaf.pem,
         {{root, "0", "root", "0", "ok", "1"},
          {intermediate, "1", "intermediate", "0", "ok", "2"},
          {leaf, "2", "leaf", "1", "ok", "3"}}},
        {"a bundle with an unrelated certificate", c.leaf.pem + c.lone.pem + c.intermediate.pem,
         {{leaf, "0", "leaf", "2", "ok", "3"},
          {lone, "1", "unrelated", "1", "self-signed certificate", "1"},
          {intermediate, "2", "intermediate", QString(), "ok", "2"}}},
        {"one certificate", c.leaf.pem, {{leaf, "0", "leaf", QString(), "unable to get local issuer certificate", "1"}}},
    };
    QMap<QString, QString> settings = inventory(c.trustRoot);
    settings["oneRowPerCertificate"] = "1";
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.what);
        // The empty cell and the unreadable one follow the certificates, so the table has two rows
        // more than the case lists.
        const SignatureCryptoRun run = runSignatureCrypto(settings, {t.cell, QString(), QStringLiteral("garbage")});
        ASSERT_EQ(run.outcome.table.rows.size(), t.rows.size() + 2);
        const QVector<QString> names = run.outcome.table.names;
        // The three columns come last, after the inventory columns.
        EXPECT_EQ(names.mid(names.size() - 3), (QVector<QString>{"Cert_Index", "Chain_Role", "Issuer_Index"}));
        for (int i = 0; i < t.rows.size(); ++i)
        {
            SCOPED_TRACE(i);
            const Row& r = t.rows.at(i);
            // The rows of one cell repeat its Id and its whole text, so PEM holds the full chain
            // in each row and not the row's own certificate.
            EXPECT_EQ(run.text(i, "Id"), "0");
            EXPECT_EQ(run.text(i, "PEM"), QString::fromLatin1(t.cell));
            EXPECT_EQ(run.text(i, "Subject"), r.subject);
            EXPECT_EQ(run.text(i, "Cert_Index"), r.index);
            EXPECT_EQ(run.text(i, "Chain_Role"), r.role);
            EXPECT_EQ(run.text(i, "Issuer_Index"), r.issuer);
            EXPECT_EQ(run.text(i, "Verify_Status"), r.status);
            EXPECT_EQ(run.text(i, "Verify_Depth"), r.depth);
        }
        // A cell without text and one the library cannot read: one row each, as without the setting.
        const int empty = t.rows.size();
        EXPECT_EQ(run.text(empty, "Id"), "1");
        // No text means no status at all, whereas text that cannot be read is an "Error".
        EXPECT_TRUE(run.text(empty, "Status").isNull());
        EXPECT_EQ(run.text(empty + 1, "Id"), "2");
        EXPECT_EQ(run.text(empty + 1, "Status"), "Error");
        for (const char* column : {"Cert_Index", "Chain_Role", "Issuer_Index", "Verify_Status"})
        {
            EXPECT_TRUE(run.text(empty, column).isNull()) << column;
            EXPECT_TRUE(run.text(empty + 1, column).isNull()) << column;
        }
    }
    // Without the inventory columns: the rows and their places alone.
    const SignatureCryptoRun places = runSignatureCrypto(
        {{"addBE", "0"}, {"oneRowPerCertificate", "1"}, {"trustFile", c.trustRoot}},
        {c.root.pem + c.intermediate.pem + c.leaf.pem});
    // The reversed chain again: the leaf is the last row, and its issuer is the intermediate at
    // index 1. Roles and indexes do not need the Verify_Status column to be there.
    ASSERT_EQ(places.outcome.table.rows.size(), 3);
    EXPECT_EQ(places.outcome.table.names.indexOf("Verify_Status"), -1);
    EXPECT_EQ(places.text(2, "Chain_Role"), "leaf");
    EXPECT_EQ(places.text(2, "Issuer_Index"), "1");
}

// Every root of Debian's bundle, trusted through the bundle itself: its status
// is what `openssl verify` says of the same file at the same moment.
TEST(InventoryColumns, CaBundleRootsVerifyAsTheOpensslCommandSays)
{
    const QDir mozilla(QStringLiteral("/usr/share/ca-certificates/mozilla"));
    // The list is sorted once and its order kept: cell i, row i and files.at(i) are the same
    // certificate throughout.
    const QStringList files = mozilla.entryList({QStringLiteral("*.crt")}, QDir::Files, QDir::Name);
    // The bundle and the command belong to the system and may be absent, in which case the test is
    // skipped and does not fail.
    if (files.isEmpty())
        GTEST_SKIP() << "no " << mozilla.path().toStdString() << " (install Debian's ca-certificates)";
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        GTEST_SKIP() << "no openssl command";
    QByteArray bundle;
    QVector<QString> cells;
    for (const QString& name : files)
    {
        QFile file(mozilla.filePath(name));
        file.open(QIODevice::ReadOnly);
        const QByteArray pem = file.readAll();
        bundle += pem;
        cells << QString::fromLatin1(pem);
    }
    QTemporaryDir directory;
    const QString trust = QDir(directory.path()).filePath("bundle.pem");
    QFile out(trust);
    out.open(QIODevice::WriteOnly);
    out.write(bundle);
    // Both the plug-in and the openssl process open this file by path, so it must be complete
    // before either starts.
    out.close();

    const SignatureCryptoRun run = runSignatureCrypto(inventory(trust), cells);
    ASSERT_EQ(run.outcome.table.rows.size(), cells.size());
    // -attime takes seconds since 1970, so the command judges at the same moment as the run's
    // asOf.
    const QString attime = QString::number(utcMoment(asOfText));
    for (int i = 0; i < cells.size(); ++i)
    {
        SCOPED_TRACE(files.at(i).toStdString());
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"), {"verify", "-CAfile", trust, "-attime", attime, mozilla.filePath(files.at(i))});
        // Waits at most 30 seconds for each certificate, so a hanging command fails the test and
        // does not block it.
        ASSERT_TRUE(openssl.waitForFinished(30000));
        // Success and error lines go to different streams, so both are searched together.
        const QString said = QString::fromUtf8(openssl.readAllStandardOutput() + openssl.readAllStandardError());
        // From "error 10 at 0 depth lookup: certificate has expired" the capture keeps
        // "certificate has expired", the wording that Verify_Status shows.
        static const QRegularExpression reason(QStringLiteral("error \\d+ at \\d+ depth lookup: ([^\\n]+)"));
        const QRegularExpressionMatch match = reason.match(said);
        const QString expected = said.trimmed().endsWith(QLatin1String(": OK")) ? QStringLiteral("ok") : match.captured(1);
        // Output that matches neither form leaves the expectation empty; stopping here shows what
        // the command really said.
        ASSERT_FALSE(expected.isEmpty()) << said.toStdString();
        // Status tells that the certificate could be read, so it is "Ok" even for a root that has
        // expired by asOf.
        EXPECT_EQ(run.text(i, "Status"), "Ok");
        EXPECT_EQ(run.text(i, "Verify_Status"), expected);
        // A trusted root is a whole chain by itself, hence 1. Other statuses leave the depth open.
        if (expected == QLatin1String("ok"))
            EXPECT_EQ(run.text(i, "Verify_Depth"), "1");
        // NotAfter keeps the date only: the whole days are as many or one less.
        const QString notAfter = run.text(i, "NotAfter");
        // A NotAfter of 20260610 gives 9 here, and the check below accepts 9 or 8.
        const qint64 days = QDate(2026, 6, 1).daysTo(QDate::fromString(notAfter, QStringLiteral("yyyyMMdd")));
        const qint64 counted = run.text(i, "Days_To_Expiry").toLongLong();
        EXPECT_TRUE(counted == days || counted == days - 1) << counted << " for " << notAfter.toStdString();
        EXPECT_TRUE(run.text(i, "Validation_Level").isNull());
    }
}
