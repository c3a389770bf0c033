/*
 * Runs the openssl command on a certificate file and picks out of its printed text the values that
 * a row's audit cells are compared with. The output becomes a list of lines, and each search over
 * it stops at its first match; without a match the field stays null. opensslAudit fills the record
 * and expectAuditCellsAsPrinted holds it against one row of a finished run, so the expected values
 * come from outside the action under test.
 */
#include "opensslaudit.h"

#include "signaturecryptorun.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace
{
QStringList opensslLines(const QStringList& arguments)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), arguments);
    // Waits 30 seconds at most. A command that cannot start leaves no output, which split turns
    // into a single empty line, so the searches then find nothing.
    openssl.waitForFinished(30000);
    return QString::fromUtf8(openssl.readAllStandardOutput()).split(QLatin1Char('\n'));
}

QString fingerprint(const QStringList& lines)
{
    // The digest's name stands before the word, so "sha256 Fingerprint=AB:CD" gives "AB:CD".
    for (const QString& line : lines)
        if (line.contains(QLatin1String("Fingerprint=")))
            return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    return QString();
}

// The text after "heading: " on the first line that holds it, trimmed.
QString after(const QStringList& lines, const QString& heading)
{
    for (const QString& line : lines)
    {
        const int at = line.indexOf(heading);
        if (at >= 0)
            return line.mid(at + heading.size()).trimmed();
    }
    return QString();
}
} // namespace

OpensslAudit opensslAudit(const QString& path)
{
    OpensslAudit audit;
    const QStringList text = opensslLines({"x509", "-in", path, "-noout", "-fingerprint", "-sha256", "-text"});
    audit.sha256Fingerprint = fingerprint(text);
    audit.sha1Fingerprint = fingerprint(opensslLines({"x509", "-in", path, "-noout", "-fingerprint", "-sha1"}));
    audit.publicKeyAlgorithm = after(text, QStringLiteral("Public Key Algorithm: "));
    audit.signatureAlgorithm = after(text, QStringLiteral("Signature Algorithm: "));
    // "Public-Key: (2048 bit)" gives "2048".
    static const QRegularExpression size(QStringLiteral("Public-Key: \\((\\d+) bit\\)"));
    for (const QString& line : text)
    {
        const QRegularExpressionMatch match = size.match(line);
        if (match.hasMatch())
        {
            audit.publicKeyBits = match.captured(1);
            break;
        }
    }
    return audit;
}

void expectAuditCellsAsPrinted(const SignatureCryptoRun& run, int row, const OpensslAudit& printed)
{
    // ASSERT leaves only this function; the caller's test goes on.
    ASSERT_FALSE(printed.sha256Fingerprint.isEmpty()) << "the openssl command printed nothing";
    EXPECT_EQ(run.text(row, "Certificate_SHA256_Fingerprint"), printed.sha256Fingerprint);
    EXPECT_EQ(run.text(row, "Certificate_SHA1_Fingerprint"), printed.sha1Fingerprint);
    EXPECT_EQ(run.text(row, "Public_Key_Algorithm"), printed.publicKeyAlgorithm);
    EXPECT_EQ(run.text(row, "Signature_Algorithm"), printed.signatureAlgorithm);
    if (!printed.publicKeyBits.isNull())
    {
        EXPECT_EQ(run.text(row, "Public_Key_Bits"), printed.publicKeyBits);
    }
}
