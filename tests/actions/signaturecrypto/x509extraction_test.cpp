// X509 mode through the real road: certificates made with libcrypto, the
// plug-in's action run by the host's run driver.
#include "certificatemaker.h"
#include "signaturecryptorun.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace
{
// One column per certificate extension. A readable certificate without extensions leaves all of
// these missing while its Status is still Ok.
const QStringList extensionColumns{
    "Ext_Basic_Constraints",       "Ext_Authority_Key_Identifier", "Ext_Authority_Information_Access",
    "Ext_Certificate_Policies",    "Ext_CRL_Distribution_Points",  "Ext_Subject_Key_Identifier",
    "Subject_Alternative_Name"};
const QStringList fieldColumns{"Certificate_Serial_Number", "Subject", "Issuer", "NotBefore", "NotAfter",
                               "Public_Key", "EMail", "Purpose"};

QString pemText(const CertificateRecipe& recipe)
{
    return QString::fromLatin1(makeCertificatePem(recipe));
}

// Cells hold whole PEM texts unless a test wraps a bare body.
SignatureCryptoRun runX509(const QVector<QString>& cells, bool addBE = false)
{
    // With addBE true the attribute is left out and the action's own default applies, which
    // BoundaryLinesAddedAroundTheBody expects to be wrapping.
    QMap<QString, QString> attributes;
    if (!addBE)
        attributes.insert(QStringLiteral("addBE"), QStringLiteral("0"));
    return runSignatureCrypto(attributes, cells);
}

// One certificate made from the recipe; the expected texts of some columns
// (a null QString: the missing value).
struct ExtractionCase
{
    const char* what;
    CertificateRecipe recipe;
    // Only the columns named here are compared; the others of the row are left unchecked.
    QMap<QString, QString> expected;
};

// All cases go through one run, so the place of a case in this list is also its row number and its
// Id.
QVector<ExtractionCase> extractionCases()
{
    QVector<ExtractionCase> cases;
    // Each case starts from a fresh default recipe, and shape changes only what the case is about,
    // so no setting leaks from one case into the next.
    auto add = [&](const char* what, const std::function<void(CertificateRecipe&)>& shape,
                   QMap<QString, QString> expected) {
        CertificateRecipe recipe;
        shape(recipe);
        cases.append({what, recipe, expected});
    };
    add("no e-mail", [](CertificateRecipe&) {}, {{"EMail", QString()}, {"Subject", "CN=Vostrel Test"}});
    add("one e-mail", [](CertificateRecipe& r) { r.subjectEmails = {"one@example.org"}; },
        {{"EMail", "one@example.org"}, {"Subject", "CN=Vostrel Test/emailAddress=one@example.org"}});
    // Addresses from the subject come before those of the alternative name and are joined by a
    // comma without a space. The alternative name also keeps its own column, there with the
    // "email:" label.
    add("two e-mails",
        [](CertificateRecipe& r) {
            r.subjectEmails = {"one@example.org"};
            r.extensions = {{"subjectAltName", "email:two@example.org"}};
        },
        {{"EMail", "one@example.org,two@example.org"}, {"Subject_Alternative_Name", "email:two@example.org"}});
    // The recipe's list has no space after the comma; the space in the expected text comes with
    // the printed form of the extension.
    add("subject alternative name",
        [](CertificateRecipe& r) { r.extensions = {{"subjectAltName", "DNS:one.example,DNS:two.example"}}; },
        {{"Subject_Alternative_Name", "DNS:one.example, DNS:two.example"}});
    // The critical mark makes this column missing, whereas the next case expects basic constraints
    // to keep their text with "critical, " in front.
    add("critical subject alternative name",
        [](CertificateRecipe& r) { r.extensions = {{"subjectAltName", "critical,DNS:one.example"}}; },
        {{"Subject_Alternative_Name", QString()}});
    add("critical basic constraints",
        [](CertificateRecipe& r) { r.extensions = {{"basicConstraints", "critical,CA:TRUE,pathlen:2"}}; },
        {{"Ext_Basic_Constraints", "critical, CA:TRUE, pathlen:2"}});
    add("basic constraints", [](CertificateRecipe& r) { r.extensions = {{"basicConstraints", "CA:FALSE"}}; },
        {{"Ext_Basic_Constraints", "CA:FALSE"}});
    add("two policies",
        [](CertificateRecipe& r) { r.extensions = {{"certificatePolicies", "1.2.3.4,2.23.140.1.2.1"}}; },
        {{"Ext_Certificate_Policies", "1.2.3.4,2.23.140.1.2.1"}});
    // The extension prints over several lines, which the cell joins with ", ". The heading "Full
    // Name:" is a line of its own and so shows up as an entry before each address.
    add("CRL distribution points",
        [](CertificateRecipe& r) {
            r.extensions = {{"crlDistributionPoints", "URI:http://crl.example/a.crl,URI:http://crl.example/b.crl"}};
        },
        {{"Ext_CRL_Distribution_Points",
          "Full Name:, URI:http://crl.example/a.crl, Full Name:, URI:http://crl.example/b.crl"}});
    add("authority information access",
        [](CertificateRecipe& r) {
            r.extensions = {
                {"authorityInfoAccess", "OCSP;URI:http://ocsp.example,caIssuers;URI:http://ca.example/ca.crt"}};
        },
        {{"Ext_Authority_Information_Access",
          "OCSP - URI:http://ocsp.example, CA Issuers - URI:http://ca.example/ca.crt"}});
    // Each byte gives two digits, so 0a has to read "0A"; a plain hex number would lose the
    // leading zero.
    add("serial with a first byte below 0x10", [](CertificateRecipe& r) { r.serial = QByteArray::fromHex("0a0bff"); },
        {{"Certificate_Serial_Number", "0A0BFF"}});
    // The zero byte that keeps a DER INTEGER positive is no content byte of the number.
    add("serial padded with a zero byte", [](CertificateRecipe& r) { r.serial = QByteArray::fromHex("008f01"); },
        {{"Certificate_Serial_Number", "8F01"}});
    // Here the zero byte is the whole number and stays, unlike the padding byte of the case above.
    add("serial zero", [](CertificateRecipe& r) { r.serial = QByteArray::fromHex("00"); },
        {{"Certificate_Serial_Number", "00"}});
    // Two-digit years up to 69 belong to the 2000s and those from 70 on to the 1900s: 69 becomes
    // 2069 and 70 becomes 1970. The start then lies after the end, and the row is still expected
    // to be Ok.
    add("UTCTime before the change of century",
        [](CertificateRecipe& r) {
            r.notBefore = "691231235959Z";
            r.notAfter = "700101000000Z";
        },
        {{"NotBefore", "20691231"}, {"NotAfter", "19700101"}});
    add("GeneralizedTime", [](CertificateRecipe& r) { r.notAfter = "20500101000000Z"; },
        {{"NotBefore", "20230101"}, {"NotAfter", "20500101"}});
    // Six digits are enough for a date: "700101" gives 19700101, while the five of "70010" give a
    // missing cell. The bad date does not change the Status of the row.
    add("UTCTime too short for its form",
        [](CertificateRecipe& r) {
            r.notBefore = "70010";
            r.notAfter = "700101";
        },
        {{"NotBefore", QString()}, {"NotAfter", "19700101"}});
    add("RSA key", [](CertificateRecipe& r) { r.key = KeyKind::Rsa; },
        {{"Public_Key", QString::fromLatin1(publicKeyPem(KeyKind::Rsa))}});
    add("EC key", [](CertificateRecipe& r) { r.key = KeyKind::Ec; },
        {{"Public_Key", QString::fromLatin1(publicKeyPem(KeyKind::Ec))}});
    return cases;
}
} // namespace

TEST(X509Extraction, FieldsOfMadeCertificates)
{
    const QVector<ExtractionCase> cases = extractionCases();
    QVector<QString> cells;
    for (const ExtractionCase& c : cases)
        cells.append(pemText(c.recipe));
    const SignatureCryptoRun run = runX509(cells);
    ASSERT_FALSE(run.outcome.result.failed) << run.log().join("\n").toStdString();
    // Has to stop the test on a mismatch, since the loop below pairs rows and cases by index.
    ASSERT_EQ(run.outcome.table.rows.size(), cases.size());
    for (int row = 0; row < cases.size(); ++row)
    {
        SCOPED_TRACE(cases.at(row).what);
        EXPECT_EQ(run.text(row, "Status"), "Ok");
        EXPECT_EQ(run.text(row, "Id"), QString::number(row));
        for (auto it = cases.at(row).expected.constBegin(); it != cases.at(row).expected.constEnd(); ++it)
        {
            // Takes the cell itself rather than text(), because a null expectation asks for
            // isMissing() and not just for a cell without text.
            const CellValue& value = run.cell(row, it.key());
            if (it.value().isNull())
                EXPECT_TRUE(value.isMissing()) << it.key().toStdString() << ": " << value.text.toStdString();
            else
                EXPECT_EQ(value.text, it.value()) << it.key().toStdString();
        }
    }
}

TEST(X509Extraction, DateCellIsEightCharactersInSeventeenBytes)
{
    CertificateRecipe recipe;
    recipe.notAfter = "20500101000000Z";
    const SignatureCryptoRun run = runX509({pemText(recipe)});
    // One leading byte, then eight UTF-16 units with the low byte first: 1 + 8 * 2 = 17. The
    // length 16 is passed because the text holds zero bytes, and the literal is split because "\0"
    // directly followed by "0" would be read as one octal escape.
    const QByteArray expected = QByteArray("\x89") + QByteArray("2\0" "0\0" "5\0" "0\0" "0\0" "1\0" "0\0" "1\0", 16);
    EXPECT_EQ(run.cell(0, "NotAfter").raw, expected);
}

TEST(X509Extraction, KeyIdentifiersAreTheKeyDigest)
{
    CertificateRecipe recipe;
    recipe.extensions = {{"subjectKeyIdentifier", "hash"}, {"authorityKeyIdentifier", "keyid:always"}};
    const SignatureCryptoRun run = runX509({pemText(recipe)});
    const QString subjectKey = run.text(0, "Ext_Subject_Key_Identifier");
    // Twenty bytes, the length of a SHA-1 digest, as upper-case hex: nineteen pairs with a colon
    // and a last one without.
    EXPECT_TRUE(QRegularExpression("^([0-9A-F]{2}:){19}[0-9A-F]{2}$").match(subjectKey).hasMatch())
        << subjectKey.toStdString();
    // Self-signed: the authority's key is the subject's own.
    EXPECT_EQ(run.text(0, "Ext_Authority_Key_Identifier"), subjectKey);
}

TEST(X509Extraction, NoExtensionsGiveSevenMissingCells)
{
    const SignatureCryptoRun run = runX509({pemText(CertificateRecipe())});
    ASSERT_EQ(run.outcome.table.rows.size(), 1);
    EXPECT_EQ(run.text(0, "Status"), "Ok");
    for (const QString& name : extensionColumns)
        EXPECT_TRUE(run.cell(0, name).isMissing()) << name.toStdString();
}

TEST(X509Extraction, PoliciesScanRunsPastItsBlock)
{
    // A policy mark in a later extension's text is collected as well.
    CertificateRecipe recipe;
    recipe.extensions = {{"certificatePolicies", "1.2.3.4"},
                         {"subjectAltName", "URI:http://example.org/Policy:9.9"}};
    const SignatureCryptoRun run = runX509({pemText(recipe)});
    EXPECT_EQ(run.text(0, "Ext_Certificate_Policies"), "1.2.3.4,9.9");
}

TEST(X509Extraction, UnreadableAndEmptyCells)
{
    // Unreadable text gives the Status "Error", while an empty and a null text leave even the
    // Status missing. None of the three makes the run itself fail.
    const SignatureCryptoRun run = runX509({"not a certificate at all", "", QString()});
    ASSERT_EQ(run.outcome.table.rows.size(), 3);
    EXPECT_EQ(run.text(0, "Status"), "Error");
    for (int row = 1; row < 3; ++row)
        EXPECT_TRUE(run.cell(row, "Status").isMissing()) << row;
    for (int row = 0; row < 3; ++row)
        for (const QString& name : fieldColumns + extensionColumns)
            EXPECT_TRUE(run.cell(row, name).isMissing()) << row << " " << name.toStdString();
    EXPECT_FALSE(run.outcome.result.failed);
}

TEST(X509Extraction, BoundaryLinesAddedAroundTheBody)
{
    CertificateRecipe recipe;
    recipe.serial = QByteArray::fromHex("4242");
    const QString body = QString::fromLatin1(pemBody(makeCertificatePem(recipe)));
    // The body may end without a line break, with LF or with CRLF; the added END line has to come
    // out right after each.
    const QVector<QString> cells{body, body + "\n", body + "\r\n"};

    const SignatureCryptoRun wrapped = runX509(cells, true);
    ASSERT_EQ(wrapped.outcome.table.rows.size(), cells.size());
    for (int row = 0; row < cells.size(); ++row)
    {
        EXPECT_EQ(wrapped.text(row, "Status"), "Ok") << row;
        EXPECT_EQ(wrapped.text(row, "Certificate_Serial_Number"), "4242") << row;
    }
    // The same bodies with addBE "0" have to fail, which shows that the added lines made them
    // readable above.
    const SignatureCryptoRun bare = runX509(cells, false);
    for (int row = 0; row < cells.size(); ++row)
        EXPECT_EQ(bare.text(row, "Status"), "Error") << row;
}

TEST(X509Extraction, FirstOfTwoCertificatesAndWideCharacters)
{
    CertificateRecipe first;
    first.serial = QByteArray::fromHex("11");
    CertificateRecipe second;
    second.serial = QByteArray::fromHex("22");
    // Two certificates in one cell still give one row, filled from the first.
    const QString both = pemText(first) + pemText(second);
    // A unit beyond U+00FF counts by its low byte: U+0141 reads as 'A'.
    QString wide = pemText(second);
    // The search starts at 40 to get past the BEGIN line, which is 27 characters long and has an
    // 'A' of its own in "CERTIFICATE". The unit replaced is therefore part of the Base64 body.
    const int at = wide.indexOf(QLatin1Char('A'), 40);
    ASSERT_GT(at, 0);
    // The low byte of 0x0141 is 0x41, which is 'A' again, so the certificate has to decode
    // unchanged and show the serial 22.
    wide[at] = QChar(0x0141);

    const SignatureCryptoRun run = runX509({both, wide});
    EXPECT_EQ(run.text(0, "Certificate_Serial_Number"), "11");
    EXPECT_EQ(run.text(1, "Status"), "Ok");
    EXPECT_EQ(run.text(1, "Certificate_Serial_Number"), "22");
}

TEST(X509Extraction, PurposesAsEndEntityAndAsCa)
{
    // This certificate has no basic constraints and counts as a CA through keyCertSign alone;
    // digitalSignature keeps the end entity answers at Yes. The leaf says CA:FALSE and has no key
    // usage, so only its CA answers turn to No.
    CertificateRecipe ca;
    ca.extensions = {{"keyUsage", "keyCertSign,digitalSignature"}};
    CertificateRecipe leaf;
    leaf.extensions = {{"basicConstraints", "CA:FALSE"}};
    const SignatureCryptoRun run = runX509({pemText(ca), pemText(leaf)});
    const QString expectedStart[] = {"SSL client : Yes\nSSL clientCA : Yes\nSSL server : Yes\nSSL serverCA : Yes\n",
                                     "SSL client : Yes\nSSL clientCA : No\nSSL server : Yes\nSSL serverCA : No\n"};
    for (int row = 0; row < 2; ++row)
    {
        const QString purposes = run.text(row, "Purpose");
        EXPECT_TRUE(purposes.startsWith(expectedStart[row])) << purposes.toStdString();
        EXPECT_TRUE(purposes.endsWith("\n"));
        // Two lines per purpose of the library's table (nine in libcrypto 3.0).
        EXPECT_EQ(purposes.count('\n') % 2, 0);
        // Nine purposes with two lines each make 18. A lower bound is used so that a library with
        // more purposes passes too.
        EXPECT_GE(purposes.count('\n'), 18);
    }
}
