// Debian's real CA certificates, compared with what the openssl command prints
// for each of them, audit columns included.
#include "opensslaudit.h"
#include "host/rowsource.h"
#include "signaturecryptorun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace
{
const char caDirectory[] = "/usr/share/ca-certificates/mozilla";

// What the command prints for one certificate, already brought into the form of the plug-in's
// cells so that the test can compare texts directly.
struct OpensslView
{
    QString serial, subject, issuer, notBefore, notAfter, emails, publicKey, purposes;
};

// "name=/C=US/O=Org/CN=Name" in the old one-line form; X509_NAME_print
// separates the same entries with ", " where an upper-case key follows.
QString printedName(QString oneLine)
{
    // The lookahead leaves the key in place and replaces just the slash before it. With the
    // leading slash removed first, "/C=US/O=Org" becomes "C=US, O=Org". A slash before a longer or
    // lower-case key such as emailAddress stays.
    static const QRegularExpression separator(QStringLiteral("/(?=[A-Z]{1,2}=)"));
    oneLine.remove(0, 1);
    return oneLine.replace(separator, QStringLiteral(", "));
}

// "2011-05-05 09:37:37Z" -> "20110505"
QString isoDay(const QString& text)
{
    return text.left(10).remove(QLatin1Char('-'));
}

// Runs the command once and sorts its lines into sections. The parsing relies on the order fields,
// purposes, emails, key.
OpensslView opensslView(const QString& path)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"x509", "-in", path, "-noout", "-nameopt", "compat", "-dateopt", "iso_8601", "-serial", "-subject",
                   "-issuer", "-startdate", "-enddate", "-purpose", "-email", "-pubkey"});
    // Waits up to 30 seconds. If the command cannot run, the output is empty and the serial stays
    // empty, which the test checks before comparing.
    openssl.waitForFinished(30000);
    const QStringList lines = QString::fromUtf8(openssl.readAllStandardOutput()).split(QLatin1Char('\n'));
    OpensslView view;
    QStringList purposes, emails, key;
    enum
    {
        Fields,
        Purposes,
        Emails,
        Key
    } part = Fields;
    // Emails have no heading: the first line after the purposes without " : " starts them. The
    // key's BEGIN line is tested earlier in the chain, so it is not taken for an email when there
    // are none.
    for (const QString& line : lines)
    {
        if (line.isEmpty())
            continue;
        if (line == QLatin1String("Certificate purposes:"))
            part = Purposes;
        else if (line.startsWith(QLatin1String("-----BEGIN PUBLIC KEY")))
            part = Key;
        else if (part == Fields && line.startsWith(QLatin1String("serial=")))
            view.serial = line.mid(7).remove(QLatin1Char('-'));
        else if (part == Fields && line.startsWith(QLatin1String("subject=")))
            view.subject = printedName(line.mid(8));
        else if (part == Fields && line.startsWith(QLatin1String("issuer=")))
            view.issuer = printedName(line.mid(7));
        else if (part == Fields && line.startsWith(QLatin1String("notBefore=")))
            view.notBefore = isoDay(line.mid(10));
        else if (part == Fields && line.startsWith(QLatin1String("notAfter=")))
            view.notAfter = isoDay(line.mid(9));
        else if (part == Purposes && line.contains(QLatin1String(" : ")))
            // The command writes "name CA : ", the cell "nameCA : ".
            purposes.append(QString(line).replace(QLatin1String(" CA : "), QLatin1String("CA : ")));
        else if (part == Purposes || part == Emails)
        {
            part = Emails;
            emails.append(line);
        }
        // Stands after the chain so that the BEGIN line, which has just switched the section, is
        // kept as part of the key.
        if (part == Key)
            key.append(line);
    }
    // The cell ends with a line break, which join does not add after the last line.
    view.purposes = purposes.join(QLatin1Char('\n')) + QLatin1Char('\n');
    view.emails = emails.isEmpty() ? QString() : emails.join(QLatin1Char(','));
    view.publicKey = key.join(QLatin1Char('\n')) + QLatin1Char('\n');
    return view;
}
} // namespace

TEST(CaCertificates, EveryDebianRootReadsAsTheOpensslCommandPrintsIt)
{
    // Sorted by name; the same list later gives the path for each result row, so rows and files
    // have to stay in the same order.
    const QStringList files = QDir(QString::fromLatin1(caDirectory)).entryList({"*.crt"}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        GTEST_SKIP() << "no CA certificates under " << caDirectory << " (install Debian's ca-certificates)";

    QVector<QVector<QString>> rows;
    for (const QString& name : files)
    {
        QFile file(QString::fromLatin1(caDirectory) + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        rows.append({name, QString::fromUtf8(file.readAll())});
    }
    // The file name comes first and the certificate second, so the "col" setting has to select the
    // PEM column by name.
    RowSource source({"File", "PEM"}, rows);
    const SignatureCryptoRun run =
        runSignatureCryptoOn({{"col", "PEM"}, {"addBE", "0"}, {"auditColumns", "1"}}, &source);
    // Stops here if a row is lost or added, because the loop below pairs rows with files by index.
    ASSERT_EQ(run.outcome.table.rows.size(), files.size());

    for (int row = 0; row < files.size(); ++row)
    {
        const QString path = QString::fromLatin1(caDirectory) + QLatin1Char('/') + files.at(row);
        SCOPED_TRACE(path.toStdString());
        const OpensslView expected = opensslView(path);
        // Without this check a command that did not run would show up as a long list of differing
        // cells.
        ASSERT_FALSE(expected.serial.isEmpty()) << "the openssl command printed nothing";
        EXPECT_EQ(run.text(row, "Status"), "Ok");
        EXPECT_EQ(run.text(row, "Certificate_Serial_Number"), expected.serial);
        EXPECT_EQ(run.text(row, "Subject"), expected.subject);
        EXPECT_EQ(run.text(row, "Issuer"), expected.issuer);
        EXPECT_EQ(run.text(row, "NotBefore"), expected.notBefore);
        EXPECT_EQ(run.text(row, "NotAfter"), expected.notAfter);
        EXPECT_EQ(run.text(row, "EMail"), expected.emails);
        EXPECT_EQ(run.text(row, "Public_Key"), expected.publicKey);
        EXPECT_EQ(run.text(row, "Purpose"), expected.purposes);

        const OpensslAudit audit = opensslAudit(path);
        // Roots hold RSA and EC keys, whose size the command shows.
        EXPECT_FALSE(audit.publicKeyBits.isNull());
        expectAuditCellsAsPrinted(run, row, audit);
        // Every root names itself and signs itself.
        EXPECT_EQ(run.text(row, "Self_Signed"), "Yes");
    }
}
