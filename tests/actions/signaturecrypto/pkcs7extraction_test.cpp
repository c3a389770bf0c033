// PKCS7 mode through the real road.
#include "certificatemaker.h"
#include "signaturecryptorun.h"

#include <gtest/gtest.h>

namespace
{
QVector<QByteArray> madeCertificates(int count)
{
    QVector<QByteArray> pems;
    for (int i = 0; i < count; ++i)
    {
        CertificateRecipe recipe;
        // Serial and name both change with i: the first certificate has serial byte 0x30 and
        // "Signer 1", the second 0x31 and "Signer 2". A certificate that lands in the wrong column
        // therefore cannot compare equal.
        recipe.serial = QByteArray(1, char(0x30 + i));
        recipe.commonName = QStringLiteral("Signer %1").arg(i + 1);
        pems.append(makeCertificatePem(recipe));
    }
    return pems;
}

SignatureCryptoRun runPkcs7(int nCertif, const QVector<QString>& cells, bool addBE = false)
{
    // addBE is named only to switch it off. When it is left out, the action's own default holds,
    // which BodyAloneNeedsBoundaryLines expects to supply the boundary lines.
    QMap<QString, QString> attributes{{"job", "1"}, {"nCertif", QString::number(nCertif)}};
    if (!addBE)
        attributes.insert("addBE", "0");
    return runSignatureCrypto(attributes, cells);
}

QString certificateColumn(int k)
{
    return QStringLiteral("Signature_Certificate_%1").arg(k);
}

quint32 certificateCount(const SignatureCryptoRun& run, int row)
{
    // The count is a key cell, so it is read from the key field and not from the text.
    const CellValue& value = run.cell(row, "NCertificate");
    EXPECT_EQ(value.kind, CellValue::Key);
    return value.key;
}
} // namespace

TEST(Pkcs7Extraction, CertificatesOfSignedData)
{
    const QVector<QByteArray> three = madeCertificates(3);
    const QString oneSigned = QString::fromLatin1(makeSignedPkcs7Pem({three.at(0)}));
    const QString threeSigned = QString::fromLatin1(makeSignedPkcs7Pem(three));

    struct Case
    {
        int nCertif;
        QString pem;
        quint32 count;
        int filled;
    };
    // The count is that of the signed data, whatever nCertif says, while the filled columns are
    // the smaller of the two: three certificates with nCertif 1 still count 3 but fill one column,
    // and one certificate with nCertif 5 leaves columns 2 to 5 missing.
    const Case cases[] = {{1, oneSigned, 1, 1}, {5, oneSigned, 1, 1}, {1, threeSigned, 3, 1}, {5, threeSigned, 3, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "nCertif " << c.nCertif << ", count " << c.count);
        const SignatureCryptoRun run = runPkcs7(c.nCertif, {c.pem});
        ASSERT_EQ(run.outcome.table.rows.size(), 1);
        EXPECT_EQ(certificateCount(run, 0), c.count);
        for (int k = 1; k <= c.nCertif; ++k)
        {
            const CellValue& value = run.cell(0, certificateColumn(k));
            // Columns count from 1 and the vector from 0. Since oneSigned holds three.at(0), the
            // same lookup serves both inputs.
            if (k <= c.filled)
                EXPECT_EQ(value.text, QString::fromLatin1(pemBody(three.at(k - 1)))) << k;
            else
                EXPECT_TRUE(value.isMissing()) << k;
        }
    }
}

TEST(Pkcs7Extraction, RowsWithoutCertificates)
{
    const QByteArray recipient = madeCertificates(1).at(0);
    // In order: enveloped data, which carries a recipient but no signer's certificates; text that
    // is not PEM; an empty cell; a null cell; signed data without certificates. Each keeps its
    // row, with count 0 and not a missing count.
    const QVector<QString> cells{QString::fromLatin1(makeEnvelopedPkcs7Pem(recipient)), "garbage\n", "", QString(),
                                 QString::fromLatin1(makeSignedPkcs7Pem({}))};
    const SignatureCryptoRun run = runPkcs7(2, cells);
    ASSERT_EQ(run.outcome.table.rows.size(), cells.size());
    for (int row = 0; row < cells.size(); ++row)
    {
        EXPECT_EQ(certificateCount(run, row), 0u) << row;
        EXPECT_TRUE(run.cell(row, certificateColumn(1)).isMissing()) << row;
        EXPECT_TRUE(run.cell(row, certificateColumn(2)).isMissing()) << row;
    }
}

TEST(Pkcs7Extraction, CountOfEachRowStaysWithItsRow)
{
    const QVector<QByteArray> certificates = madeCertificates(3);
    // The garbage row between two good ones would show 3 if a count were carried over. The last
    // row holds the third certificate alone, so one left from the first row would differ as well.
    const QVector<QString> cells{QString::fromLatin1(makeSignedPkcs7Pem(certificates)), "garbage",
                                 QString::fromLatin1(makeSignedPkcs7Pem({certificates.at(2)}))};
    const SignatureCryptoRun run = runPkcs7(1, cells);
    ASSERT_EQ(run.outcome.table.rows.size(), 3);
    EXPECT_EQ(certificateCount(run, 0), 3u);
    EXPECT_EQ(certificateCount(run, 1), 0u);
    EXPECT_EQ(certificateCount(run, 2), 1u);
    EXPECT_EQ(run.text(2, certificateColumn(1)), QString::fromLatin1(pemBody(certificates.at(2))));
}

TEST(Pkcs7Extraction, BodyAloneNeedsBoundaryLines)
{
    const QVector<QByteArray> certificates = madeCertificates(2);
    const QString body = QString::fromLatin1(pemBody(makeSignedPkcs7Pem(certificates)));
    // The body is tried with and without a line end after it, as the closing boundary line has to
    // stand on a line of its own.
    const QVector<QString> cells{body, body + "\n"};

    const SignatureCryptoRun wrapped = runPkcs7(1, cells, true);
    for (int row = 0; row < cells.size(); ++row)
        EXPECT_EQ(certificateCount(wrapped, row), 2u) << row;
    const SignatureCryptoRun bare = runPkcs7(1, cells, false);
    for (int row = 0; row < cells.size(); ++row)
    {
        EXPECT_EQ(certificateCount(bare, row), 0u) << row;
        EXPECT_TRUE(bare.cell(row, certificateColumn(1)).isMissing()) << row;
    }
}
