// The columns that a run declares, and the two ways a run fails.
#include "certificatemaker.h"
#include "host/rowsource.h"
#include "signaturecryptorun.h"

#include <gtest/gtest.h>

namespace
{
// The order counts, since the tests compare whole lists. The first nine names, up to Purpose, are
// the ones that remain when extractExtension is 0; the tests take them with mid(0, 9), so a name
// put among them moves that limit.
const QVector<QString> x509Names{"Status",
                                 "Certificate_Serial_Number",
                                 "Subject",
                                 "Issuer",
                                 "NotBefore",
                                 "NotAfter",
                                 "Public_Key",
                                 "EMail",
                                 "Purpose",
                                 "Ext_Basic_Constraints",
                                 "Ext_Authority_Key_Identifier",
                                 "Ext_Authority_Information_Access",
                                 "Ext_Certificate_Policies",
                                 "Ext_CRL_Distribution_Points",
                                 "Ext_Subject_Key_Identifier",
                                 "Subject_Alternative_Name"};
// These follow the last X509 column of the layout, whether the extensions are there or not, and
// PKCS7 mode leaves them out even when they are asked for.
const QVector<QString> auditNames{"Certificate_SHA256_Fingerprint", "Certificate_SHA1_Fingerprint",
                                  "Public_Key_Algorithm",           "Public_Key_Bits",
                                  "Signature_Algorithm",            "Self_Signed"};

QVector<QString> prefixed(const QString& prefix, const QVector<QString>& names)
{
    QVector<QString> result;
    for (const QString& name : names)
        result.append(prefix + name);
    return result;
}
} // namespace

TEST(SignatureColumns, NamesAndTypesOfEachLayout)
{
    struct Case
    {
        const char* what;
        QMap<QString, QString> attributes;
        // The names expected after the input's own Id and PEM.
        QVector<QString> added;
    };
    const Case cases[] = {
        {"X509 with extensions", {}, x509Names},
        {"X509 with prefix, no extensions", {{"prefix", "c_"}, {"extractExtension", "0"}},
         prefixed("c_", x509Names.mid(0, 9))},
        {"X509 with prefix and extensions", {{"prefix", "c_"}}, prefixed("c_", x509Names)},
        {"X509 with extensions and audit", {{"auditColumns", "1"}}, x509Names + auditNames},
        {"X509 with prefix and audit, no extensions",
         {{"prefix", "c_"}, {"extractExtension", "0"}, {"auditColumns", "1"}},
         prefixed("c_", x509Names.mid(0, 9) + auditNames)},
        {"X509 with audit off", {{"auditColumns", "0"}}, x509Names},
        {"PKCS7 with audit", {{"job", "1"}, {"auditColumns", "1"}}, {"NCertificate", "Signature_Certificate_1"}},
        {"PKCS7 with three certificates", {{"job", "1"}, {"nCertif", "3"}, {"prefix", "s_"}},
         {"s_NCertificate", "s_Signature_Certificate_1", "s_Signature_Certificate_2", "s_Signature_Certificate_3"}},
        {"PKCS7 with no certificate column", {{"job", "1"}, {"nCertif", "0"}}, {"NCertificate"}},
        {"PKCS7 with a count below zero", {{"job", "2"}, {"nCertif", "-4"}}, {"NCertificate"}},
        {"PKCS7 and extensions off", {{"job", "1"}, {"extractExtension", "0"}},
         {"NCertificate", "Signature_Certificate_1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Neither cell is a certificate or PKCS7 data. The layout depends on the settings and not
        // on what the cells hold, and both rows must still come out.
        const SignatureCryptoRun run = runSignatureCrypto(c.attributes, {"x", "y"});
        ASSERT_FALSE(run.outcome.result.failed);
        const QVector<QString> expected = QVector<QString>{"Id", "PEM"} + c.added;
        EXPECT_EQ(run.outcome.table.names, expected);
        ASSERT_EQ(run.outcome.table.types.size(), expected.size());
        // Naming job is enough to tell the mode here, because each case that names it gives it a
        // value other than 0. Index 2 is then NCertificate, the first column after Id and PEM and
        // the only one of key type.
        const bool pkcs7 = c.attributes.contains("job");
        for (int i = 0; i < expected.size(); ++i)
            EXPECT_EQ(run.outcome.table.types.at(i), pkcs7 && i == 2 ? MetaTypeKey : MetaTypeString) << i;
        EXPECT_EQ(run.outcome.table.rows.size(), 2);
    }
}

TEST(SignatureColumns, AddedNameMayRepeatAnInputName)
{
    RowSource source({"Status", "PEM"}, {{"mine", "garbage"}});
    const SignatureCryptoRun run = runSignatureCryptoOn({{"col", "PEM"}, {"extractExtension", "0"}}, &source);
    // Two input columns and the nine without extensions make 11. The cells are read by index
    // because a search by name would stop at the input's Status in column 0 and not reach the
    // added one in column 2.
    ASSERT_EQ(run.outcome.table.names.size(), 11);
    EXPECT_EQ(run.outcome.table.names.at(0), "Status");
    EXPECT_EQ(run.outcome.table.names.at(2), "Status");
    EXPECT_EQ(run.outcome.table.rows.at(0).at(0).text, "mine");
    EXPECT_EQ(run.outcome.table.rows.at(0).at(2).text, "Error");
}

TEST(SignatureColumns, RunFailsWithoutAStringPemColumn)
{
    RowSource numbers({"Id", "PEM"}, {{"1", "2.5"}});
    // Column 1 is PEM. It is found by its name but refused for its type, which has a message
    // different from that of a column that is not there.
    numbers.setColumnType(1, MetaTypeFloat);
    RowSource texts({"Id", "PEM"}, {{"1", "x"}});
    // Each case has a source of its own, so none depends on what an earlier run left behind in it.
    RowSource textsAgain({"Id", "PEM"}, {{"1", "x"}});

    struct Case
    {
        const char* what;
        QString col;
        InputPin* source;
        const char* message;
    };
    const Case cases[] = {
        {"numeric column", "PEM", &numbers, "Column with PEM data must be of String type."},
        {"unknown column", "Certificates", &texts, "No Column with PEM data?"},
        {"empty column name", "", &textsAgain, "No Column with PEM data?"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const SignatureCryptoRun run = runSignatureCryptoOn({{"col", c.col}}, c.source);
        EXPECT_TRUE(run.outcome.result.failed);
        EXPECT_EQ(run.runStatus, 5);
        EXPECT_EQ(run.log(), QStringList{c.message});
        EXPECT_EQ(run.outcome.result.rows, 0);
        // The failure comes before any columns are passed on, so the end of the chain sees neither
        // names nor rows.
        EXPECT_FALSE(run.outcome.table.columnsSeen);
    }
}

TEST(SignatureColumns, EmptyInputEndsWithoutColumns)
{
    // Both modes are tried. An input without rows is no failure: the status stays 0 and the log
    // empty, but not even the input's own names, Id and PEM, reach the end of the chain.
    for (const char* job : {"0", "1"})
    {
        RowSource empty({"Id", "PEM"}, QVector<QVector<QString>>{});
        const SignatureCryptoRun run = runSignatureCryptoOn({{"col", "PEM"}, {"job", job}}, &empty);
        EXPECT_FALSE(run.outcome.result.failed) << job;
        EXPECT_EQ(run.runStatus, 0);
        EXPECT_TRUE(run.log().isEmpty());
        EXPECT_EQ(run.outcome.result.rows, 0);
        EXPECT_TRUE(run.outcome.table.names.isEmpty()) << job;
    }
}

TEST(SignatureColumns, ActionRunsAgainAfterARun)
{
    GlobalParameters parameters;
    // One action and one set of parameters serve both rounds; only the source is new. Columns or
    // state kept from the first round would show in the second as a wrong number of names or a
    // wrong status.
    std::unique_ptr<ActionItem> action = makeAction("SignatureCrypto", {{"col", "PEM"}, {"addBE", "0"}}, &parameters);
    const QString pem = QString::fromLatin1(makeCertificatePem(CertificateRecipe()));
    for (int round = 0; round < 2; ++round)
    {
        RowSource source({"PEM"}, {{pem}, {"garbage"}});
        const RunOutcome outcome = runChain(&parameters, {action.get()}, &source);
        ASSERT_EQ(outcome.table.rows.size(), 2) << round;
        // PEM and the 16 X509 columns, as extensions are on by default. Status is the first added
        // column, hence index 1 below.
        EXPECT_EQ(outcome.table.names.size(), 17);
        EXPECT_EQ(outcome.table.rows.at(0).at(1).text, "Ok");
        EXPECT_EQ(outcome.table.rows.at(1).at(1).text, "Error");
    }
}
