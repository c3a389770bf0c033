// Both actions' settings and descriptors, reached as the host reaches them.
#include "host/actionitem.h"
#include "host/helpandicons.h"
#include "tests/support/testhost.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <memory>

namespace
{
// Uses a fresh stream on each call, so the texts of two calls can be compared whole.
QString saved(ActionItem* action)
{
    SettingsStream stream;
    action->saveSettings(stream, QString());
    return settingsText(stream);
}

// One row of the table in SavedExactly: the attributes an action is built from, and the whole text
// it must save, its closing line feed included.
struct SettingsCase
{
    const char* type;
    QMap<QString, QString> attributes;
    const char* expected;
};
} // namespace

// Each case goes round twice: attributes to action to text, then that text to a second action and
// to text again. Both texts must equal the expected one to the letter.
TEST(ActionSettings, SavedExactly)
{
    // The rows pin several rules. fileName and col are written even when empty, other settings
    // only when they differ from their default. The order is the action's own: the map hands over
    // encoding before fileName, yet fileName is saved first. Values out of range are brought back
    // to a known one (encoding 2 saves as 1, job 2 as 1) or dropped (threads -2 or many). A
    // recordLimit of 0 is kept while -1 and -7 vanish, so zero is a real limit and a negative one
    // means none. The limit 10000000000 needs more than 32 bits.
    const SettingsCase cases[] = {
        {"ReadAlteryx", {}, "<Action type='ReadAlteryx' version='2.29' fileName=''/>\n"},
        {"ReadAlteryx",
         {{"fileName", "sales.yxdb"}, {"int32ToKey", "1"}, {"encoding", "1"}},
         "<Action type='ReadAlteryx' version='2.4' fileName='sales.yxdb' int32ToKey='1' encoding='1'/>\n"},
        {"ReadAlteryx",
         {{"fileName", "a.yxdb"}, {"int16ToKey", "1"}, {"int32ToKey", "0"}, {"int64ToKey", "1"}, {"doBlob", "1"}, {"encoding", "2"}},
         "<Action type='ReadAlteryx' version='2.4' fileName='a.yxdb' int16ToKey='1' int64ToKey='1' doBlob='1' encoding='1'/>\n"},
        {"ReadAlteryx", {{"encoding", "0"}, {"doBlob", "0"}}, "<Action type='ReadAlteryx' version='2.29' fileName=''/>\n"},
        // threads: written only when not automatic.
        {"ReadAlteryx", {{"fileName", "a.yxdb"}, {"threads", "3"}, {"encoding", "1"}},
         "<Action type='ReadAlteryx' version='2.4' fileName='a.yxdb' encoding='1' threads='3'/>\n"},
        {"ReadAlteryx", {{"threads", "1"}}, "<Action type='ReadAlteryx' version='2.29' fileName='' threads='1'/>\n"},
        {"ReadAlteryx", {{"threads", "0"}}, "<Action type='ReadAlteryx' version='2.29' fileName=''/>\n"},
        {"ReadAlteryx", {{"threads", "-2"}}, "<Action type='ReadAlteryx' version='2.29' fileName=''/>\n"},
        {"ReadAlteryx", {{"threads", "many"}}, "<Action type='ReadAlteryx' version='2.29' fileName=''/>\n"},
        {"ReadAlteryx", {{"fileName", "s.yxdb"}, {"spatialAsGeoJSON", "1"}},
         "<Action type='ReadAlteryx' version='2.29' fileName='s.yxdb' spatialAsGeoJSON='1'/>\n"},
        {"ReadAlteryx", {{"doBlob", "1"}, {"encoding", "1"}, {"spatialAsGeoJSON", "1"}},
         "<Action type='ReadAlteryx' version='2.4' fileName='' doBlob='1' encoding='1' spatialAsGeoJSON='1'/>\n"},
        {"ReadAlteryx", {{"spatialAsGeoJSON", "0"}}, "<Action type='ReadAlteryx' version='2.29' fileName=''/>\n"},
        {"ReadAlteryx", {{"int64AsText", "1"}, {"fixedDecimalAsText", "1"}},
         "<Action type='ReadAlteryx' version='2.29' fileName='' int64AsText='1' fixedDecimalAsText='1'/>\n"},
        {"ReadAlteryx", {{"int64AsText", "0"}, {"fixedDecimalAsText", "0"}},
         "<Action type='ReadAlteryx' version='2.29' fileName=''/>\n"},
        // The detected encoding is written only when on; the version follows encoding alone.
        {"ReadAlteryx", {{"detectEncoding", "1"}}, "<Action type='ReadAlteryx' version='2.29' fileName='' detectEncoding='1'/>\n"},
        {"ReadAlteryx",
         {{"fileName", "b.yxdb"}, {"encoding", "1"}, {"detectEncoding", "1"}},
         "<Action type='ReadAlteryx' version='2.4' fileName='b.yxdb' encoding='1' detectEncoding='1'/>\n"},
        {"ReadAlteryx", {{"detectEncoding", "0"}}, "<Action type='ReadAlteryx' version='2.29' fileName=''/>\n"},
        // The record window and the columns: written only when they cut the read.
        {"ReadAlteryx", {{"recordLimit", "-1"}, {"recordOffset", "0"}, {"columns", ""}},
         "<Action type='ReadAlteryx' version='2.29' fileName=''/>\n"},
        {"ReadAlteryx", {{"recordLimit", "0"}}, "<Action type='ReadAlteryx' version='2.29' fileName='' recordLimit='0'/>\n"},
        {"ReadAlteryx",
         {{"fileName", "c.yxdb"}, {"recordLimit", "10000000000"}, {"recordOffset", "4900000"}, {"columns", "b\na, c"}},
         "<Action type='ReadAlteryx' version='2.29' fileName='c.yxdb' recordLimit='10000000000' recordOffset='4900000' "
         "columns='b&#10;a, c'/>\n"},
        {"ReadAlteryx", {{"recordLimit", "-7"}, {"recordOffset", "-3"}}, "<Action type='ReadAlteryx' version='2.29' fileName=''/>\n"},
        {"ReadAlteryx", {{"recordLimit", "ten"}, {"recordOffset", "x"}}, "<Action type='ReadAlteryx' version='2.29' fileName=''/>\n"},
        {"SignatureCrypto", {}, "<Action type='SignatureCrypto' version='2.56' col=''/>\n"},
        {"SignatureCrypto",
         {{"col", "sig"}, {"job", "1"}, {"nCertif", "3"}, {"addBE", "0"}, {"prefix", "s_"}},
         "<Action type='SignatureCrypto' version='2.56' col='sig' job='1' nCertif='3' addBE='0' prefix='s_'/>\n"},
        {"SignatureCrypto",
         {{"col", "pem"}, {"job", "2"}, {"nCertif", "0"}, {"extractExtension", "0"}},
         "<Action type='SignatureCrypto' version='2.56' col='pem' job='1' nCertif='0' extractExtension='0'/>\n"},
        {"SignatureCrypto", {{"nCertif", "1"}, {"addBE", "1"}, {"extractExtension", "1"}, {"prefix", ""}, {"auditColumns", "0"}},
         "<Action type='SignatureCrypto' version='2.56' col=''/>\n"},
        {"SignatureCrypto", {{"col", "pem"}, {"auditColumns", "1"}, {"prefix", "c_"}},
         "<Action type='SignatureCrypto' version='2.56' col='pem' prefix='c_' auditColumns='1'/>\n"},
        {"SignatureCrypto", {{"job", "1"}, {"auditColumns", "1"}},
         "<Action type='SignatureCrypto' version='2.56' col='' job='1' auditColumns='1'/>\n"},
        {"SignatureCrypto",
         {{"inventoryColumns", "0"}, {"trustFile", ""}, {"intermediatesFile", ""}, {"asOf", ""},
          {"oneRowPerCertificate", "0"}},
         "<Action type='SignatureCrypto' version='2.56' col=''/>\n"},
        {"SignatureCrypto",
         {{"col", "pem"}, {"oneRowPerCertificate", "1"}, {"asOf", "2026-06-01"}, {"inventoryColumns", "1"},
          {"trustFile", "/etc/roots.pem"}, {"intermediatesFile", "chain.pem"}},
         "<Action type='SignatureCrypto' version='2.56' col='pem' inventoryColumns='1' trustFile='/etc/roots.pem' "
         "intermediatesFile='chain.pem' asOf='2026-06-01' oneRowPerCertificate='1'/>\n"},
    };
    // Declared outside the loop because each action keeps this object's address, as the check of
    // globalParameters shows, so it has to outlive them.
    GlobalParameters parameters;
    for (const SettingsCase& c : cases)
    {
        // The cases share their type names, so the expected text is what tells a reader which one
        // failed.
        SCOPED_TRACE(c.expected);
        // makeAction writes the attributes into an XML element and parses it, so the values take
        // the same road as settings read from a saved document.
        std::unique_ptr<ActionItem> action = makeAction(QString::fromLatin1(c.type), c.attributes, &parameters);
        // Ends the whole test rather than this one case, since the pointer is used right below.
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->globalParameters, &parameters);
        EXPECT_EQ(saved(action.get()), QString::fromLatin1(c.expected));
        // What is saved builds the same action again.
        std::unique_ptr<ActionItem> again(action->createFromXML(XMLNode::parseString(saved(action.get())), &parameters));
        // Shows that saving is stable. In the case with encoding 2, the first save gives
        // encoding='1', and reading that must give 1 once more. For settings left out, the second
        // action has to arrive at the same defaults by itself.
        EXPECT_EQ(saved(again.get()), QString::fromLatin1(c.expected));
    }
}

TEST(ActionSettings, AwkwardTextsReadBackUnchanged)
{
    // Holds the characters that XML treats specially. The apostrophe would end the value, since
    // the saved attributes stand in single quotes. A raw tab or line feed in an attribute is read
    // back as a space by XML's rules, so both must be saved as character references, as the line
    // feed in the columns case above is.
    const QString awkward = QStringLiteral("it's <a> & \"b\"\ttwo\nlines");
    GlobalParameters parameters;
    // Lists the settings that take free text, for each action. A new one of that kind belongs here
    // too.
    const QPair<const char*, QStringList> cases[] = {{"ReadAlteryx", {QStringLiteral("fileName")}},
                                                     {"SignatureCrypto", {QStringLiteral("col"), QStringLiteral("prefix"), QStringLiteral("trustFile"), QStringLiteral("intermediatesFile"), QStringLiteral("asOf")}}};
    for (const auto& c : cases)
    {
        QMap<QString, QString> attributes;
        for (const QString& name : c.second)
            attributes.insert(name, awkward);
        std::unique_ptr<ActionItem> action = makeAction(QString::fromLatin1(c.first), attributes, &parameters);
        // Reads the attributes from the parsed node instead of from a second action, so what is
        // compared is the saved text itself.
        const XMLNode node = XMLNode::parseString(saved(action.get()));
        // One character escaped badly could spoil the whole element, so this is settled before
        // single attributes are looked at.
        ASSERT_FALSE(node.isEmpty());
        for (const QString& name : c.second)
            EXPECT_EQ(xmltoa(node.getAttribute(name)), awkward) << name.toStdString();
    }
}

TEST(ActionDescriptors, PaletteEntries)
{
    // createAction hands over a new object, which the pointer here must delete.
    std::unique_ptr<ActionItem> reader(testPlugin().createAction(QStringLiteral("ReadAlteryx")));
    std::unique_ptr<ActionItem> crypto(testPlugin().createAction(QStringLiteral("SignatureCrypto")));
    EXPECT_EQ(reader->getDescription(), QStringLiteral("Read a .yxdb file"));
    EXPECT_EQ(crypto->getDescription(), QStringLiteral("Extract data from Cryptographic Signatures"));
    // The file type is given without a dot, unlike the keyword .yxdb below. The other action reads
    // no file of its own and gives an empty list.
    EXPECT_EQ(reader->getFileTypes(), QStringList{QStringLiteral("yxdb")});
    EXPECT_EQ(crypto->getFileTypes(), QStringList());
    EXPECT_EQ(reader->getCategories(), QStringList{QStringLiteral("Uncommon")});
    EXPECT_EQ(crypto->getCategories(), QStringList{QStringLiteral("Uncommon")});
    // Lists compare in order, so moving a keyword fails the test as much as losing one.
    const QStringList readerWords = QStringLiteral("in read .yxdb alteryx load input import file").split(QLatin1Char(' '));
    const QStringList cryptoWords =
        QStringLiteral("in extract x509 pem pkcs7 input crypto signature certificate").split(QLatin1Char(' '));
    // Asks twice because a list that the action kept and appended to on each call would be right
    // the first time and doubled the second.
    for (int call = 0; call < 2; ++call)
    {
        EXPECT_EQ(reader->getKeywords(), readerWords);
        EXPECT_EQ(crypto->getKeywords(), cryptoWords);
    }
    // The reader has no input pin and so starts a chain; the other action works on the rows of one
    // input.
    EXPECT_EQ(reader->inputPinCount, 0);
    EXPECT_EQ(reader->outputPinCount, 1);
    EXPECT_EQ(crypto->inputPinCount, 1);
    EXPECT_EQ(crypto->outputPinCount, 1);

    QStringList helpIds;
    // The listener holds helpIds by reference and stays set until it is replaced.
    setHelpListener([&](const QString& id) { helpIds.append(id); });
    reader->showHelp();
    crypto->showHelp();
    // Must come before helpIds goes out of scope, or a later showHelp would write into a dead
    // list.
    setHelpListener(nullptr);
    // The exact list also proves that each call reported one id, in the order of the calls.
    EXPECT_EQ(helpIds, (QStringList{QStringLiteral("5_2_29_read_yxdb_alteryx_file"),
                                    QStringLiteral("5_2_32_extract_data_from_crypto")}));
}

// Checks the same descriptors from outside, through the text that the runner program prints.
TEST(ActionDescriptors, RunnerListsThePalette)
{
    QProcess process;
    process.start(QStringLiteral(VOSTREL_VOSTREL_PATH), {QStringLiteral("actions")});
    // False after 30 seconds, and also when the program could not be started. The exit code means
    // something only once this holds.
    ASSERT_TRUE(process.waitForFinished(30000));
    // The error text is read only when the check fails, because the message after the macro is not
    // evaluated otherwise.
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    // Must open the output, which pins the reader to index 0. The next check can only search,
    // since the rest of the reader's entry stands in between.
    EXPECT_TRUE(out.startsWith(QLatin1String("0 ReadAlteryx\n  description: Read a .yxdb file\n")));
    EXPECT_TRUE(out.contains(QLatin1String("1 SignatureCrypto\n")));

    // The process object can start again because its first run has ended. QProcess hands the
    // arguments over without a shell, so the apostrophe needs no quoting here and reaches the
    // program as it is.
    process.start(QStringLiteral(VOSTREL_VOSTREL_PATH),
                  {QStringLiteral("settings"), QStringLiteral("ReadAlteryx"), QStringLiteral("fileName=it's.yxdb")});
    ASSERT_TRUE(process.waitForFinished(30000));
    // The apostrophe comes out as an entity, since the value stands in single quotes. The equality
    // also rules out any other output.
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()),
              QStringLiteral("<Action type='ReadAlteryx' version='2.29' fileName='it&apos;s.yxdb'/>\n"));
}
