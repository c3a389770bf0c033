// The audit columns of certificates made with the real libcrypto, each compared
// with what the openssl command prints for the same file.
#include "certificatemaker.h"
#include "opensslaudit.h"
#include "signaturecryptorun.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{
// Used to check that each audit cell is missing where no certificate could be read.
const QStringList auditColumns{"Certificate_SHA256_Fingerprint", "Certificate_SHA1_Fingerprint",
                               "Public_Key_Algorithm",           "Public_Key_Bits",
                               "Signature_Algorithm",            "Self_Signed"};

struct AuditCase
{
    const char* what;
    CertificateRecipe recipe;
    // The cells libcrypto gives; a null text is the missing value.
    QString keyAlgorithm, keyBits, signatureAlgorithm, selfSigned;
    bool unknownKeyAlgorithm = false; // the key's algorithm object replaced by one libcrypto does not know
};

// Recipe with the given key and digest; the signer and issuer stay at their defaults, which the
// cases expect to give a self-signed certificate.
CertificateRecipe recipe(KeyKind key, SignatureDigest digest = SignatureDigest::Sha256)
{
    CertificateRecipe r;
    r.key = key;
    r.digest = digest;
    return r;
}

// Changes a copy of the recipe and returns it. A null issuer leaves the certificate naming itself
// although another key signs it. The digest then goes with the signer: an Ed25519 key signed by
// P-384 with Sha384 reads as ecdsa-with-SHA384.
CertificateRecipe signedBy(CertificateRecipe r, KeyKind signer, const QString& issuer)
{
    r.signingKey = signer;
    r.issuerCommonName = issuer;
    return r;
}

// Self_Signed is "Yes" only where the certificate names itself and its own key made the signature,
// so the cases break the two conditions separately. The signature algorithm follows the signing
// key, not the certificate's key: the P-256 certificate signed by Ed448 expects "ED448" beside 256
// bits.
QVector<AuditCase> auditCases()
{
    using D = SignatureDigest;
    const QString ca = QStringLiteral("Vostrel Test CA");
    QVector<AuditCase> cases{
        {"RSA 2048, SHA-256", recipe(KeyKind::Rsa), "rsaEncryption", "2048", "sha256WithRSAEncryption", "Yes"},
        {"RSA 2048, SHA-1", recipe(KeyKind::Rsa, D::Sha1), "rsaEncryption", "2048", "sha1WithRSAEncryption", "Yes"},
        {"RSA 4096, SHA-384", recipe(KeyKind::Rsa4096, D::Sha384), "rsaEncryption", "4096",
         "sha384WithRSAEncryption", "Yes"},
        {"EC P-256, SHA-256", recipe(KeyKind::Ec), "id-ecPublicKey", "256", "ecdsa-with-SHA256", "Yes"},
        {"EC P-256, SHA-1", recipe(KeyKind::Ec, D::Sha1), "id-ecPublicKey", "256", "ecdsa-with-SHA1", "Yes"},
        {"EC P-384, SHA-384", recipe(KeyKind::EcP384, D::Sha384), "id-ecPublicKey", "384", "ecdsa-with-SHA384",
         "Yes"},
        {"Ed25519", recipe(KeyKind::Ed25519), "ED25519", "256", "ED25519", "Yes"},
        {"Ed448", recipe(KeyKind::Ed448), "ED448", "456", "ED448", "Yes"},
        {"RSA-PSS, SHA-256", recipe(KeyKind::RsaPss), "rsassaPss", "2048", "rsassaPss", "Yes"},
        {"EC P-256 signed by an RSA 4096 CA", signedBy(recipe(KeyKind::Ec), KeyKind::Rsa4096, ca), "id-ecPublicKey",
         "256", "sha256WithRSAEncryption", "No"},
        {"Ed25519 signed by an EC P-384 CA", signedBy(recipe(KeyKind::Ed25519, D::Sha384), KeyKind::EcP384, ca),
         "ED25519", "256", "ecdsa-with-SHA384", "No"},
        // Names itself as its issuer, but another key signed it.
        {"RSA 2048 naming itself, signed by RSA 4096", signedBy(recipe(KeyKind::Rsa), KeyKind::Rsa4096, QString()),
         "rsaEncryption", "2048", "sha256WithRSAEncryption", "No"},
        {"EC P-256 naming itself, signed by Ed448", signedBy(recipe(KeyKind::Ec), KeyKind::Ed448, QString()),
         "id-ecPublicKey", "256", "ED448", "No"},
    };
    // libcrypto reads the certificate but has no key to measure or to verify with.
    AuditCase unknown{"key algorithm unknown to libcrypto", recipe(KeyKind::Rsa), "1.2.840.113549.1.1.127",
                      QString(), "sha256WithRSAEncryption", QString()};
    // The signature algorithm can still be read, so just the key size and Self_Signed are missing,
    // and the key algorithm appears as dotted digits.
    unknown.unknownKeyAlgorithm = true;
    cases.append(unknown);
    return cases;
}

// The certificate with rsaEncryption (1.2.840.113549.1.1.1) as its key's
// algorithm changed to the unassigned 1.2.840.113549.1.1.127.
QByteArray withUnknownKeyAlgorithm(const QByteArray& pem)
{
    QByteArray der = QByteArray::fromBase64(pemBody(pem));
    // The encoded identifier with its tag 06 and length 09. Its last byte is the final number, 1.
    const QByteArray rsaEncryption = QByteArray::fromHex("06092a864886f70d010101");
    const int at = der.indexOf(rsaEncryption);
    EXPECT_GE(at, 0);
    // A second match would make it unclear which place belongs to the key. The signature's
    // sha256WithRSAEncryption ends in a different number and does not match.
    EXPECT_EQ(der.indexOf(rsaEncryption, at + 1), -1);
    // 127 still fits one byte in this encoding, so the size stays the same and no enclosing length
    // has to change.
    der[at + rsaEncryption.size() - 1] = char(0x7F);
    QByteArray text = "-----BEGIN CERTIFICATE-----\n";
    const QByteArray base64 = der.toBase64();
    // toBase64 returns one long line, which is cut here into the 64-character lines of PEM.
    for (int i = 0; i < base64.size(); i += 64)
        text += base64.mid(i, 64) + '\n';
    return text + "-----END CERTIFICATE-----\n";
}

// Inserts its two settings last, so they replace equal keys given by the caller.
SignatureCryptoRun runAudit(const QVector<QString>& cells, QMap<QString, QString> attributes = {})
{
    attributes.insert(QStringLiteral("addBE"), QStringLiteral("0"));
    attributes.insert(QStringLiteral("auditColumns"), QStringLiteral("1"));
    return runSignatureCrypto(attributes, cells);
}
} // namespace

// Gives the same PEM text to the plug-in as a cell and to the openssl command as a file, then
// compares the results row by row.
TEST(AuditColumns, MadeCertificatesReadAsTheOpensslCommandPrintsThem)
{
    const QVector<AuditCase> cases = auditCases();
    // Removes its files when it goes out of scope, so it has to live until the last opensslAudit
    // call.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QVector<QString> cells;
    QStringList paths;
    // The index ties case, cell, file and result row together; cells and paths have to grow in
    // step.
    for (int i = 0; i < cases.size(); ++i)
    {
        QByteArray pem = makeCertificatePem(cases.at(i).recipe);
        if (cases.at(i).unknownKeyAlgorithm)
            pem = withUnknownKeyAlgorithm(pem);
        const QString path = folder.filePath(QStringLiteral("%1.pem").arg(i));
        // Closed at the end of each round, which flushes the text to disk before the command reads
        // it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(pem) == pem.size());
        cells.append(QString::fromLatin1(pem));
        paths.append(path);
    }
    const SignatureCryptoRun run = runAudit(cells);
    ASSERT_FALSE(run.outcome.result.failed) << run.log().join("\n").toStdString();
    EXPECT_TRUE(run.log().isEmpty()) << run.log().join("\n").toStdString();
    ASSERT_EQ(run.outcome.table.rows.size(), cases.size());

    for (int row = 0; row < cases.size(); ++row)
    {
        const AuditCase& c = cases.at(row);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run.text(row, "Status"), "Ok");
        // Compared with the command first and with the fixed texts below second, so an error
        // shared by the plug-in and the command's reading would still show.
        expectAuditCellsAsPrinted(run, row, opensslAudit(paths.at(row)));
        EXPECT_EQ(run.text(row, "Public_Key_Algorithm"), c.keyAlgorithm);
        EXPECT_EQ(run.text(row, "Signature_Algorithm"), c.signatureAlgorithm);
        // The command shows no size for Edwards keys (nor for an unknown key); the table does.
        EXPECT_EQ(run.text(row, "Public_Key_Bits"), c.keyBits);
        EXPECT_EQ(run.text(row, "Self_Signed"), c.selfSigned);
    }
}

TEST(AuditColumns, FingerprintCellsAreColonSeparatedUpperCasePairs)
{
    const SignatureCryptoRun run = runAudit({QString::fromLatin1(makeCertificatePem(CertificateRecipe()))});
    const QString sha256 = run.text(0, "Certificate_SHA256_Fingerprint");
    const QString sha1 = run.text(0, "Certificate_SHA1_Fingerprint");
    // Two digits per byte and a colon between bytes: 32 bytes give 95 characters and 20 bytes give
    // 59.
    EXPECT_EQ(sha256.size(), 32 * 3 - 1);
    EXPECT_EQ(sha1.size(), 20 * 3 - 1);
    for (const QString& text : {sha256, sha1})
        for (int i = 0; i < text.size(); ++i)
            EXPECT_TRUE(i % 3 == 2 ? text.at(i) == QLatin1Char(':')
                                   : QStringLiteral("0123456789ABCDEF").contains(text.at(i)))
                << text.toStdString();
}

TEST(AuditColumns, UnreadableAndEmptyCellsLeaveAllSixMissing)
{
    // Runs with extractExtension off and on, since the audit cells have to stay missing either
    // way.
    for (const char* extensions : {"0", "1"})
    {
        SCOPED_TRACE(extensions);
        const SignatureCryptoRun run = runAudit({"not a certificate at all", "", QString()},
                                                {{QStringLiteral("extractExtension"), QLatin1String(extensions)}});
        // Unreadable text, an empty string and a null each keep their row.
        ASSERT_EQ(run.outcome.table.rows.size(), 3);
        EXPECT_EQ(run.text(0, "Status"), "Error");
        for (int row = 0; row < 3; ++row)
            for (const QString& name : auditColumns)
                EXPECT_TRUE(run.cell(row, name).isMissing()) << row << " " << name.toStdString();
        // A bad cell shows in its Status only; it neither fails the run nor writes to the log.
        EXPECT_FALSE(run.outcome.result.failed);
        EXPECT_TRUE(run.log().isEmpty());
    }
}
