/*
 * Writes a sample file of four records that between them hold present, empty and missing fields
 * and variable values in the tiny, short and long forms. sampleColumns() fixes the layout, and
 * writeSample() sets fields by their position in that list, so a change to its order has to be
 * carried into the setter calls. The layout must outlive the records, which keep a pointer to it.
 */
#include "yxdbwriter.h"

#include "shapebytes.h"

#include <QIODevice>
#include <algorithm>
#include <cmath>

namespace YxdbWriter
{
QVector<Column> sampleColumns()
{
    return {
        {QStringLiteral("Id"), QStringLiteral("Int32")},
        {QStringLiteral("Active"), QStringLiteral("Bool")},
        {QStringLiteral("Level"), QStringLiteral("Byte")},
        {QStringLiteral("Delta"), QStringLiteral("Int16")},
        {QStringLiteral("Count"), QStringLiteral("Int64")},
        {QStringLiteral("Ratio"), QStringLiteral("Float")},
        {QStringLiteral("Amount"), QStringLiteral("Double")},
        {QStringLiteral("Price"), QStringLiteral("FixedDecimal"), 12},
        {QStringLiteral("Code"), QStringLiteral("String"), 8},
        {QStringLiteral("Label"), QStringLiteral("WString"), 12},
        {QStringLiteral("Comment"), QStringLiteral("V_String"), 1000},
        {QStringLiteral("Title"), QStringLiteral("V_WString"), 1000},
        {QStringLiteral("Day"), QStringLiteral("Date")},
        {QStringLiteral("Clock"), QStringLiteral("Time")},
        {QStringLiteral("Stamp"), QStringLiteral("DateTime")},
        {QStringLiteral("Payload"), QStringLiteral("Blob"), 1000},
        {QStringLiteral("Shape"), QStringLiteral("SpatialObj"), 2147483647},
    };
}

namespace
{
// Clockwise, as shapefiles store outer rings.
ShapePart square(double x0, double y0, double x1, double y1)
{
    // The first corner comes again at the end to close the ring, so reversing the points turns the
    // direction and still leaves it closed.
    return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
}
} // namespace

int writeSample(QIODevice* out)
{
    const Layout layout(sampleColumns());
    FileWriter writer(out, layout);

    Record first(layout);
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so it comes back right only when
    // read as an integer.
    first.setInteger(0, 1).setBoolByte(1, 1).setInteger(2, 200).setInteger(3, -12).setInteger(4, 9007199254740993LL);
    first.setFloat(5, 0.1f).setDouble(6, 1234.5678).setBytes(7, "  12.50").setBytes(8, "AB-7");
    first.setWide(9, QStringLiteral("Zürich")).setBytes(10, "a comment, with \"quotes\"");
    first.setWide(11, QString::fromUtf8("caf\xc3\xa9 \xf0\x9f\x98\x80")).setBytes(12, "2024-02-29");
    first.setBytes(13, "23:59:59").setBytes(14, "2024-02-29 23:59:59").setBytes(15, QByteArray::fromHex("01ab"));
    // A single point stored as a MultiPoint of one, as real files hold it.
    first.setBytes(16, multiPointShape({{8.5417, 47.3769}}));
    writer.addRecord(first);

    Record second(layout);
    second.setInteger(0, 2).setBoolByte(1, 0).setInteger(2, 0).setInteger(3, 32767).setInteger(4, -1);
    // Empty text is not a missing field: in the fixed Code it leaves the null flag clear, and in
    // Comment below it makes the entry 0, where a missing one has 1.
    second.setFloat(5, std::nanf("")).setDouble(6, -INFINITY).setBytes(7, "-0.001").setBytes(8, "");
    second.setWide(9, QString()).setBytes(10, "").setWide(11, QStringLiteral("x")).setBytes(12, "1970-01-01");
    second.setBytes(13, "00:00:00").setBytes(14, "1970-01-01 00:00:00").setBytes(15, QByteArray(40, char(0x5A)));
    // An outer ring with a hole (counter-clockwise when stored).
    ShapePart hole = square(2, 2, 4, 4);
    std::reverse(hole.begin(), hole.end());
    second.setBytes(16, polygonShape({square(0, 0, 10, 10), hole}));
    writer.addRecord(second);

    // Every column missing.
    Record third(layout);
    // Only Id is set; the other fields keep the missing marks from the Record constructor.
    third.setInteger(0, 3);
    writer.addRecord(third);

    Record fourth(layout);
    fourth.setInteger(0, 4).setBoolByte(1, 1).setInteger(2, 7).setInteger(3, 0).setInteger(4, 42);
    fourth.setFloat(5, 3.5f).setDouble(6, 1e300).setBytes(7, "1e3").setBytes(8, "line\nbrk");
    // Over 127 bytes a value takes the long form: 300 bytes here, and in Title 150 units that also
    // make 300.
    fourth.setWide(9, QStringLiteral("tab\there")).setBytes(10, QByteArray(300, 'v'));
    fourth.setWide(11, QString(150, QLatin1Char('w'))).setBytes(12, "2000-01-01");
    fourth.setBytes(13, "12:00:00").setBytes(14, "2000-01-01 12:00:00").setBytes(15, QByteArray());
    fourth.setBytes(16, polygonShape({square(0, 0, 1, 1), square(2, 0, 3, 1)}));
    writer.addRecord(fourth);

    // Writes the last block and puts the count into the header, which needs a seekable out.
    writer.finish();
    return 4;
}
} // namespace YxdbWriter
