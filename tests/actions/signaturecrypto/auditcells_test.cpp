// Names of algorithm objects as the openssl command prints them, at any length.
#include "actions/signaturecrypto/auditcells.h"
#include "host/cells.h"
#include "actions/signaturecrypto/libcrypto.h"
#include "host/rowbuffer.h"

#include <gtest/gtest.h>
#include <openssl/objects.h>

TEST(AuditCells, ObjectNames)
{
    // The library has to be loaded before its entry points are checked; a failure lists the names
    // that were not found.
    libCrypto.load();
    ASSERT_TRUE(libCrypto.isBound());
    ASSERT_TRUE(libCrypto.hasAuditEntryPoints()) << libCrypto.missingAuditEntryPoints.join(", ").toStdString();

    // Dotted digits past the 128 bytes that the cell's first attempt offers.
    QByteArray longIdentifier("1.3.6.1.4.1");
    // Starts with 11 characters and adds 11 per round, so it stops at 308, well past 128. Each
    // added number is the largest that fits 32 bits.
    while (longIdentifier.size() < 300)
        longIdentifier += ".4294967295";
    struct Case
    {
        QByteArray text; // as OBJ_txt2obj reads it
        QString name;
    };
    const Case cases[] = {
        {"1.2.840.113549.1.1.1", "rsaEncryption"},
        {"1.2.840.113549.1.1.10", "rsassaPss"},
        {"1.3.101.113", "ED448"},
        {"1.2.840.10045.4.3.3", "ecdsa-with-SHA384"},
        {"1.2.3.4", "1.2.3.4"},
        {longIdentifier, QString::fromLatin1(longIdentifier)},
    };
    RowBuffer arena(64);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text.constData());
        // The 1 accepts dotted digits only, not names. The object belongs to the test, which frees
        // it after reading the cell.
        ASN1_OBJECT* object = OBJ_txt2obj(c.text.constData(), 1);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(Cells::stringCellText(objectNameToCell(&arena, object)), c.name);
        ASN1_OBJECT_free(object);
    }
    // A null object gives a null text, not an empty name.
    EXPECT_TRUE(Cells::stringCellText(objectNameToCell(&arena, nullptr)).isNull());
}

TEST(AuditCells, ConstantCells)
{
    EXPECT_EQ(Cells::stringCellText(AuditCells::yes), "Yes");
    EXPECT_EQ(Cells::stringCellText(AuditCells::no), "No");
}
