// SpatialObj columns as GeoJSON, read through the plug-in: shapes from the test
// writer and the real files, against hand-written GeoJSON.

#include "readerharness.h"
#include "yxdbwriter/shapebytes.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace YxdbWriter;

namespace
{
// The tests pass this as it is, or copy it first when a run needs a further key, because the
// object is const.
const Settings geoJson{{QStringLiteral("spatialAsGeoJSON"), QStringLiteral("1")}};

QString unreadableMessage(qint64 count, const char* column, qint64 firstLine, const QString& path)
{
    return QStringLiteral("Warning: %1 value(s) of column '%2' are not valid shapes and were delivered as missing, the "
                          "first at line %3 of file '%4'")
        .arg(QString::number(count), QString::fromLatin1(column), QString::number(firstLine), path);
}

// Closed ring of five points that starts and ends at (x0, y0). The flag holds only for x0 < x1 and
// y0 < y1, with y pointing up. The cases use clockwise rings as outer rings and the others as
// holes.
ShapePart square(double x0, double y0, double x1, double y1, bool clockwise = true)
{
    if (clockwise)
        return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

struct SpatialCase
{
    const char* label;
    QByteArray shape;
    // Goes to setBytes with the shape, so that the same decoding is checked behind differently
    // stored lengths.
    VarForm form;
    const char* expected; // null: the missing cell
    // Separates two ways to a missing cell: a null shape, an empty value and a shape without
    // points are missing without a warning, while damaged bytes are also counted in the log.
    bool unreadable;      // counted as not a valid shape
};
} // namespace

// Writes each case to a file of its own, reads it back through the plug-in and compares the cell
// text, the neighbouring column and the log.
TEST(SpatialGeoJson, EveryShapeBecomesItsGeometry)
{
    // Rings come out reversed: the outer ring (0,0), (0,10), (10,10) starts (0,0), (10,0), (10,10)
    // in the GeoJSON. The outer ring precedes its holes even if stored later, and each hole lands
    // in the polygon around it. M values are dropped, Z is kept. The damaged cases patch good
    // bytes: offset 36 claims two points where one follows, offset 44 starts a part at point 5 of
    // two, and 3 bytes are too few for the 4-byte type.
    const SpatialCase cases[] = {
        {"Point", pointShape({1.5, -2}), VarForm::Auto, R"({"type":"Point","coordinates":[1.5,-2]})", false},
        {"Point Z", pointShape({1, 2, 3, 4}, ShapeDims::XYZ), VarForm::Auto, R"({"type":"Point","coordinates":[1,2,3]})", false},
        {"MultiPoint of one point, short length", multiPointShape({{-96.5, 37.25}}), VarForm::ShortLength,
         R"({"type":"Point","coordinates":[-96.5,37.25]})", false},
        {"MultiPoint M", multiPointShape({{0, 0, 0, 9}, {1, 1, 0, 9}}, ShapeDims::XYM), VarForm::Auto,
         R"({"type":"MultiPoint","coordinates":[[0,0],[1,1]]})", false},
        {"LineString, long length", polyLineShape({{{0, 0}, {1, 1}}}), VarForm::LongLength,
         R"({"type":"LineString","coordinates":[[0,0],[1,1]]})", false},
        {"MultiLineString Z", polyLineShape({{{0, 0, 5}, {1, 1, 6}}, {{2, 2, 7}, {3, 3, 8}}}, ShapeDims::XYZ), VarForm::Auto,
         R"({"type":"MultiLineString","coordinates":[[[0,0,5],[1,1,6]],[[2,2,7],[3,3,8]]]})", false},
        {"Polygon with a hole listed first", polygonShape({square(2, 2, 4, 4, false), square(0, 0, 10, 10)}), VarForm::Auto,
         R"({"type":"Polygon","coordinates":[[[0,0],[10,0],[10,10],[0,10],[0,0]],[[2,2],[2,4],[4,4],[4,2],[2,2]]]})", false},
        {"MultiPolygon with holes in two of its polygons",
         polygonShape({square(0, 0, 10, 10), square(2, 2, 4, 4, false), square(20, 0, 30, 10), square(40, 0, 50, 10),
                       square(42, 2, 44, 4, false)}),
         VarForm::Auto,
         R"({"type":"MultiPolygon","coordinates":[)"
         R"([[[0,0],[10,0],[10,10],[0,10],[0,0]],[[2,2],[2,4],[4,4],[4,2],[2,2]]],)"
         R"([[[20,0],[30,0],[30,10],[20,10],[20,0]]],)"
         R"([[[40,0],[50,0],[50,10],[40,10],[40,0]],[[42,2],[42,4],[44,4],[44,2],[42,2]]]]})",
         false},
        {"Polygon Z M", polygonShape({{{0, 0, 1, 7}, {0, 1, 2, 7}, {1, 1, 3, 7}, {1, 0, 4, 7}, {0, 0, 1, 7}}}, ShapeDims::XYZ),
         VarForm::Auto, R"({"type":"Polygon","coordinates":[[[0,0,1],[1,0,4],[1,1,3],[0,1,2],[0,0,1]]]})", false},
        {"null shape", nullShape(), VarForm::ShortLength, nullptr, false},
        {"null shape, tiny", nullShape().left(3), VarForm::Tiny, nullptr, true},
        {"empty value", QByteArray(), VarForm::Auto, nullptr, false},
        {"shape without points", polygonShape({}), VarForm::Auto, nullptr, false},
        {"unknown type", le32(7) + QByteArray(40, '\0'), VarForm::Auto, nullptr, true},
        {"count beyond the value", multiPointShape({{0, 0}}).replace(36, 4, le32(2)), VarForm::Auto, nullptr, true},
        {"part index past the points", polyLineShape({{{0, 0}, {1, 1}}}).replace(44, 4, le32(5)), VarForm::Auto, nullptr,
         true},
        {"cut short", polygonShape({square(0, 0, 1, 1)}).left(60), VarForm::Auto, nullptr, true},
    };
    for (const SpatialCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The shape between two columns, so that its bytes end where the next value begins.
        const Layout layout(columnsOf({"id:Int32", "shape:SpatialObj:2147483647", "after:V_String:100"}));
        Record record(layout);
        record.setInteger(0, 7).setBytes(1, c.shape, c.form).setBytes(2, "a text after the shape");
        FixtureFiles files;
        // The record is written twice, so the second row shows that reading goes on at the right
        // place after the shape.
        const QString path = files.write(fileBytes(layout, {record, record}));
        const ReadOutcome read = readYxdbFile(path, geoJson);
        ASSERT_FALSE(read.failed) << read.lastMessage().toStdString();
        ASSERT_EQ(read.rowCount(), 2);
        EXPECT_EQ(read.table.types.at(1), MetaTypeString);
        for (int row = 0; row < 2; ++row)
        {
            if (c.expected)
            {
                EXPECT_EQ(read.cell(row, 1).kind, CellValue::Text);
                EXPECT_EQ(read.cell(row, 1).text, QString::fromLatin1(c.expected));
            }
            else
                EXPECT_TRUE(read.cell(row, 1).isMissing());
            // A wrongly measured shape would shift this text, even where the geometry itself looks
            // right.
            EXPECT_EQ(read.cell(row, 2).text, QStringLiteral("a text after the shape"));
        }
        if (c.unreadable)
            EXPECT_EQ(read.log, QStringList{unreadableMessage(2, "shape", 0, path)});
        else
            EXPECT_TRUE(read.log.isEmpty()) << read.log.join('\n').toStdString();
    }
}

TEST(SpatialGeoJson, TheLogCountsUnreadableValuesPerColumnWithTheFirstLine)
{
    const Layout layout(columnsOf({"a:SpatialObj", "b:SpatialObj", "c:SpatialObj"}));
    const QByteArray good = pointShape({1, 2});
    // Four bytes with a type code that is not a known shape, and nothing after them.
    const QByteArray bad = le32(99);
    QVector<Record> records;
    for (int n = 0; n < 6; ++n)
    {
        Record record(layout);
        // Column a is bad in records 2, 3 and 5. The good value in record 4 shows that the count
        // goes on after a gap and that the first line stays 2.
        record.setBytes(0, n >= 2 && n != 4 ? bad : good);
        record.setBytes(1, n == 5 ? bad : good);
        record.setBytes(2, good);
        records.append(record);
    }
    FixtureFiles files;
    const QString path = files.write(fileBytes(layout, records));
    const ReadOutcome read = readYxdbFile(path, geoJson);
    ASSERT_FALSE(read.failed);
    ASSERT_EQ(read.rowCount(), 6);
    EXPECT_TRUE(read.cell(2, 0).isMissing());
    EXPECT_EQ(read.cell(4, 0).text, QStringLiteral(R"({"type":"Point","coordinates":[1,2]})"));
    EXPECT_EQ(read.log, (QStringList{unreadableMessage(3, "a", 2, path), unreadableMessage(1, "b", 5, path)}));

    // A second run counts afresh.
    const ReadOutcome again = readYxdbFile(path, geoJson);
    // Counts kept from the first run would show here as 6 and 2 instead of 3 and 1.
    EXPECT_EQ(again.log, read.log);
}

// Makes the second record fail on its integer column, while both records hold an unreadable shape.
TEST(SpatialGeoJson, AFailedRunStillReportsWhatItCounted)
{
    const Layout layout(columnsOf({"n:Int16", "shape:SpatialObj"}));
    QVector<Record> records;
    records.append(Record(layout).setInteger(0, 1).setBytes(1, le32(99)));
    records.append(Record(layout).setInteger(0, -1).setBytes(1, le32(99)));
    FixtureFiles files;
    const QString path = files.write(fileBytes(layout, records));
    Settings settings = geoJson;
    // Turns the Int16 column into a key, which rejects the -1 of the second record.
    settings.insert(QStringLiteral("int16ToKey"), QStringLiteral("1"));
    const ReadOutcome read = readYxdbFile(path, settings);
    ASSERT_TRUE(read.failed);
    // The row completed before the failure is still delivered.
    EXPECT_EQ(read.rowCount(), 1);
    // The shape of the failing record was decoded first (last column first).
    ASSERT_EQ(read.log.size(), 2);
    EXPECT_TRUE(read.log.at(0).startsWith(QStringLiteral("Error: negative value for a Key (-1) at line 1, column 0")));
    // The count is 2 although one row was delivered, and the warning follows the error in the log.
    EXPECT_EQ(read.log.at(1), unreadableMessage(2, "shape", 0, path));
}

TEST(SpatialGeoJson, TheSettingTakesSpatialColumnsOnlyAndOverridesDoBlob)
{
    const Layout layout(columnsOf({"blob:Blob", "shape:SpatialObj"}));
    const QByteArray point = pointShape({3, 4});
    Record record(layout);
    record.setBytes(0, QByteArray::fromHex("01ab")).setBytes(1, point);
    const QByteArray bytes = fileBytes(layout, {record});
    const QString geometry = QStringLiteral(R"({"type":"Point","coordinates":[3,4]})");
    // Expected hex text of the shape, with the low half of each byte first: 0x01 gives "10" and
    // 0xAB gives "BA", as in the blob's "0x10BA". The cast to quint8 keeps bytes from 0x80 up from
    // being shifted as negative numbers.
    QString pointHex = QStringLiteral("0x");
    for (const char b : point)
        pointHex += QString::number(quint8(b) & 15, 16).toUpper() + QString::number(quint8(b) >> 4, 16).toUpper();

    struct SettingCase
    {
        Settings settings;
        QString blob;  // null: missing
        QString shape; // null: missing
    };
    // Without settings both columns are missing. doBlob alone delivers both as hex, the spatial
    // setting alone fills just the shape, and with both set the shape is GeoJSON while the blob
    // stays hex. A value of "0" acts like an absent setting.
    const SettingCase cases[] = {
        {Settings(), QString(), QString()},
        {{{QStringLiteral("doBlob"), QStringLiteral("1")}}, QStringLiteral("0x10BA"), pointHex},
        {geoJson, QString(), geometry},
        {{{QStringLiteral("doBlob"), QStringLiteral("1")}, {QStringLiteral("spatialAsGeoJSON"), QStringLiteral("1")}},
         QStringLiteral("0x10BA"), geometry},
        {{{QStringLiteral("spatialAsGeoJSON"), QStringLiteral("0")}}, QString(), QString()},
    };
    for (const SettingCase& c : cases)
    {
        SCOPED_TRACE(QStringList(c.settings.keys()).join(',').toStdString() + " " +
                     QStringList(c.settings.values()).join(',').toStdString());
        const ReadOutcome read = readYxdbBytes(bytes, c.settings);
        ASSERT_FALSE(read.failed);
        // Both columns are typed as strings under each setting, even when their cells are missing.
        EXPECT_EQ(read.table.types, (QVector<MetaTypeColumn>{MetaTypeString, MetaTypeString}));
        EXPECT_EQ(read.cell(0, 0).text, c.blob);
        // Checked apart from the text, because Qt compares a null QString equal to an empty one.
        EXPECT_EQ(read.cell(0, 0).isMissing(), c.blob.isNull());
        EXPECT_EQ(read.cell(0, 1).text, c.shape);
        EXPECT_EQ(read.cell(0, 1).isMissing(), c.shape.isNull());
    }
}

TEST(SpatialGeoJson, RealFilesReadAsTheirGeometry)
{
    // The macro has to expand to a string literal, since it is joined with "/yxdb" at compile
    // time.
    const QString dir = QStringLiteral(VOSTREL_SHARED_FIXTURES "/yxdb");
    const QString point = dir + QStringLiteral("/point.yxdb");
    const QString nullSpatial = dir + QStringLiteral("/null-spatial.yxdb");
    // Both files are needed; if either is absent the test is skipped rather than failed.
    if (!QFileInfo::exists(point) || !QFileInfo::exists(nullSpatial))
        GTEST_SKIP() << "the real .yxdb files are not here: " << dir.toStdString();

    const ReadOutcome read = readYxdbFile(point, geoJson);
    ASSERT_FALSE(read.failed) << read.lastMessage().toStdString();
    ASSERT_EQ(read.rowCount(), 1);
    // Stored as a MultiPoint of one point.
    EXPECT_EQ(read.cell(0, 1).text, QStringLiteral(R"({"type":"Point","coordinates":[-96.679688,37.230328]})"));
    EXPECT_TRUE(read.log.isEmpty());

    const ReadOutcome missing = readYxdbFile(nullSpatial, geoJson);
    ASSERT_FALSE(missing.failed) << missing.lastMessage().toStdString();
    ASSERT_EQ(missing.rowCount(), 1);
    // The column keeps its string type even though its single value is missing.
    EXPECT_EQ(missing.table.types.at(1), MetaTypeString);
    EXPECT_TRUE(missing.cell(0, 1).isMissing());
    EXPECT_TRUE(missing.log.isEmpty());
}
