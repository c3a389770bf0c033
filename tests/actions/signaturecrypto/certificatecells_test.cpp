// The date cell made from a validity time's characters, including the times
// whose text is too short for their form.
#include "host/cells.h"
#include "actions/signaturecrypto/certificatecells.h"
#include "host/rowbuffer.h"

#include <gtest/gtest.h>
#include <openssl/asn1.h>

namespace
{
// Builds the ASN1_STRING by hand, because libcrypto's own setters check a time's text and would
// refuse the damaged ones.
QString dateCell(RowBuffer* arena, int type, const QByteArray& text)
{
    // The struct only borrows these bytes, so the copy has to live until timeToCell returns; it
    // also gives the writable pointer that the data field wants.
    QByteArray data = text;
    ASN1_STRING time{};
    time.type = type;
    time.length = data.size();
    time.data = reinterpret_cast<unsigned char*>(data.data());
    const char* cell = timeToCell(arena, &time);
    return Cells::stringCellText(cell);
}
} // namespace

TEST(CertificateCells, TimeToCell)
{
    RowBuffer arena(256);
    struct Case
    {
        int type;
        QByteArray text;
        QString date; // null: the missing value
    };
    // The expected century turns between the two-digit years 69 and 70: "691231235959Z" gives
    // 2069, "700101000000Z" gives 1970. The date digits alone are enough, six for a UTCTime and
    // eight for a GeneralizedTime, so the texts of five and seven characters fall one short.
    const Case cases[] = {
        {V_ASN1_UTCTIME, "691231235959Z", "20691231"},
        {V_ASN1_UTCTIME, "700101000000Z", "19700101"},
        {V_ASN1_UTCTIME, "991231235959Z", "19991231"},
        {V_ASN1_UTCTIME, "000101000000Z", "20000101"},
        {V_ASN1_UTCTIME, "500101", "20500101"},
        {V_ASN1_GENERALIZEDTIME, "20500101000000Z", "20500101"},
        {V_ASN1_GENERALIZEDTIME, "19500101", "19500101"},
        {V_ASN1_UTCTIME, "70010", QString()},
        {V_ASN1_UTCTIME, "", QString()},
        {V_ASN1_GENERALIZEDTIME, "2050010", QString()},
        {V_ASN1_OCTET_STRING, "20500101000000Z", QString()},
    };
    for (const Case& c : cases)
    {
        const QString date = dateCell(&arena, c.type, c.text);
        // QString's comparison treats null and empty as equal, so the missing value needs a check
        // of its own.
        if (c.date.isNull())
            EXPECT_TRUE(date.isNull()) << c.text.constData() << " gave " << date.toStdString();
        else
            EXPECT_EQ(date, c.date) << c.text.constData();
    }
    EXPECT_TRUE(Cells::stringCellText(timeToCell(&arena, nullptr)).isNull());
}

TEST(CertificateCells, ConstantStatusCells)
{
    EXPECT_EQ(Cells::stringCellText(CertificateCells::statusOk), "Ok");
    EXPECT_EQ(Cells::stringCellText(CertificateCells::statusError), "Error");
}
