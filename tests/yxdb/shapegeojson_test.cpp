// Shapes made by the test writer against hand-written GeoJSON.
#include "yxdbwriter/shapebytes.h"
#include "yxdb/shapegeojson.h"
#include "yxdbwriter/yxdbwriter.h"

#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <random>

using namespace YxdbWriter;

namespace
{
typedef ShapeGeoJson::Outcome Outcome;

// A ring of the square from (x0, y0) to (x1, y1), closed, clockwise as shapefiles
// store outer rings, or counter-clockwise as they store holes.
ShapePart square(double x0, double y0, double x1, double y1, bool clockwise = true)
{
    // Both orders begin at (x0, y0). Rings keep their first point when they are turned, so the
    // text expected from ring() can begin at the same corner.
    if (clockwise)
        return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

// The same square as GeoJSON writes it: counter-clockwise, or clockwise for a hole.
std::string ring(int x0, int y0, int x1, int y1, bool hole = false)
{
    // Whole numbers only: to_string() of an int has no decimals, which is also how the converter
    // writes such coordinates.
    auto p = [](int x, int y) { return "[" + std::to_string(x) + "," + std::to_string(y) + "]"; };
    if (hole)
        return "[" + p(x0, y0) + "," + p(x0, y1) + "," + p(x1, y1) + "," + p(x1, y0) + "," + p(x0, y0) + "]";
    return "[" + p(x0, y0) + "," + p(x1, y0) + "," + p(x1, y1) + "," + p(x0, y1) + "," + p(x0, y0) + "]";
}

std::string polygon(std::initializer_list<std::string> rings)
{
    std::string out = "[";
    // A text longer than the opening bracket already has a ring in it, so a comma goes first.
    for (const std::string& r : rings)
        out += (out.size() > 1 ? "," : "") + r;
    return out + "]";
}

// Taken by value, so the caller's shape stays whole for the next case. Exactly four bytes are
// replaced, so the size and all later offsets stay the same.
QByteArray withInt(QByteArray bytes, int at, qint32 value)
{
    bytes.replace(at, 4, le32(quint32(value)));
    return bytes;
}

// The bytes in a heap block of exactly their size, so that a read past them is caught.
Outcome convert(ShapeGeoJson& converter, const QByteArray& bytes)
{
    // For an empty value this is still a valid pointer, to a block of no bytes. The block is freed
    // on return, so the converter's text, which is read later, must not depend on the input's
    // memory.
    std::unique_ptr<char[]> exact(new char[size_t(bytes.size())]);
    std::memcpy(exact.get(), bytes.constData(), size_t(bytes.size()));
    return converter.convert(exact.get(), size_t(bytes.size()));
}

// One shape with what becomes of it. Cases that are written leave the outcome out; the others name
// it and have an empty text.
struct ShapeCase
{
    const char* label;
    QByteArray shape;
    std::string expected; // empty: not written
    Outcome outcome = Outcome::Written;
};

const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

void runCases(const std::vector<ShapeCase>& cases)
{
    // One converter for the whole list, so anything a case leaves behind, such as points or text
    // after an invalid shape, would show in the cases that follow.
    ShapeGeoJson converter;
    for (const ShapeCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        const Outcome outcome = convert(converter, c.shape);
        // Compared as ints so that a failure prints plain numbers.
        EXPECT_EQ(int(outcome), int(c.outcome));
        // The text is compared only when it was both expected and written. Nothing is required of
        // it after any other outcome.
        if (c.outcome == Outcome::Written && outcome == Outcome::Written)
        {
            EXPECT_EQ(converter.text(), c.expected);
        }
    }
}
} // namespace

// A MultiPoint of one point is written as a Point, and a PolyLine of one part as a LineString. Z
// becomes a third number and M is dropped. Numbers have the fewest digits that read back as the
// same double, so 1/3 has sixteen and the smallest double is 5e-324, and the sign of -0 is kept.
TEST(ShapeGeoJson, PointsAndLines)
{
    const ShapePart line{{0, 0}, {1, 1}, {2, 0}};
    // Each point is x, y, z, M. The same points are written as Z and as M shapes: the first keeps
    // 7 and 8, the second drops them along with the M values.
    const ShapePart lineZ{{0, 0, 7, 1}, {1, 1, 8, 2}};
    runCases({
        {"Point", pointShape({1.5, -2}), R"({"type":"Point","coordinates":[1.5,-2]})"},
        {"Point Z, M left out", pointShape({1, 2, 3, 4}, ShapeDims::XYZ), R"({"type":"Point","coordinates":[1,2,3]})"},
        {"Point M", pointShape({1, 2, 0, 9}, ShapeDims::XYM), R"({"type":"Point","coordinates":[1,2]})"},
        {"MultiPoint of one point", multiPointShape({{-122.5, 37.25}}), R"({"type":"Point","coordinates":[-122.5,37.25]})"},
        {"MultiPoint", multiPointShape({{0, 0}, {1, 1}}), R"({"type":"MultiPoint","coordinates":[[0,0],[1,1]]})"},
        {"MultiPoint Z", multiPointShape({{0, 0, 5, 1}, {1, 1, 6, 2}}, ShapeDims::XYZ),
         R"({"type":"MultiPoint","coordinates":[[0,0,5],[1,1,6]]})"},
        {"MultiPoint M", multiPointShape({{0, 0, 0, 5}, {1, 1, 0, 6}}, ShapeDims::XYM),
         R"({"type":"MultiPoint","coordinates":[[0,0],[1,1]]})"},
        {"LineString", polyLineShape({line}), R"({"type":"LineString","coordinates":[[0,0],[1,1],[2,0]]})"},
        {"MultiLineString", polyLineShape({line, {{5, 5}, {6, 6}}}),
         R"({"type":"MultiLineString","coordinates":[[[0,0],[1,1],[2,0]],[[5,5],[6,6]]]})"},
        {"LineString Z", polyLineShape({lineZ}, ShapeDims::XYZ), R"({"type":"LineString","coordinates":[[0,0,7],[1,1,8]]})"},
        {"MultiLineString M", polyLineShape({lineZ, lineZ}, ShapeDims::XYM),
         R"({"type":"MultiLineString","coordinates":[[[0,0],[1,1]],[[0,0],[1,1]]]})"},
        {"shortest round-trip numbers", multiPointShape({{0.1, 1.0 / 3}, {1e21, -0.0}, {123456.789, 5e-324}}),
         R"({"type":"MultiPoint","coordinates":[[0.1,0.3333333333333333],[1e+21,-0],[123456.789,5e-324]]})"},
    });
}

// How deep a ring lies decides what it is, not the way it is stored: inside an even number of
// rings it is an outer ring, inside an odd number a hole of the smallest ring around it. Squares 0
// to 10, 2 to 8 and 4 to 6 lie at depths 0, 1 and 2, so the third starts a polygon of its own.
// Outer rings then turn counter-clockwise and holes clockwise.
TEST(ShapeGeoJson, PolygonsNestByContainmentAndTurnTheRightWay)
{
    // Shared by many cases: however these two squares are stored, turned, open or hole first, the
    // text must be the same.
    const std::string outer = ring(0, 0, 10, 10);
    const std::string hole = ring(2, 2, 4, 4, true);
    // Polygons come in the order of their outer rings, and holes in stored order within theirs.
    // The small ring far from the origin tests precision: products of its coordinates are about
    // 2.9e14, where neighbouring doubles are 0.0625 apart, while its area is 0.000001. Its
    // direction can be told only from differences between its points.
    runCases({
        {"one clockwise ring", polygonShape({square(0, 0, 10, 10)}), R"({"type":"Polygon","coordinates":)" + polygon({outer}) + "}"},
        {"one counter-clockwise ring stays", polygonShape({square(0, 0, 10, 10, false)}),
         R"({"type":"Polygon","coordinates":)" + polygon({outer}) + "}"},
        {"an open ring is closed", polygonShape({{{0, 0}, {0, 10}, {10, 10}, {10, 0}}}),
         R"({"type":"Polygon","coordinates":)" + polygon({outer}) + "}"},
        {"outer ring and hole", polygonShape({square(0, 0, 10, 10), square(2, 2, 4, 4, false)}),
         R"({"type":"Polygon","coordinates":)" + polygon({outer, hole}) + "}"},
        {"a hole stored clockwise still turns clockwise", polygonShape({square(0, 0, 10, 10), square(2, 2, 4, 4, true)}),
         R"({"type":"Polygon","coordinates":)" + polygon({outer, hole}) + "}"},
        {"a hole listed before its outer ring", polygonShape({square(2, 2, 4, 4, false), square(0, 0, 10, 10)}),
         R"({"type":"Polygon","coordinates":)" + polygon({outer, hole}) + "}"},
        {"four separate rings are four polygons",
         polygonShape({square(0, 0, 1, 1), square(2, 0, 3, 1), square(0, 2, 1, 3), square(2, 2, 3, 3)}),
         R"({"type":"MultiPolygon","coordinates":[)" + polygon({ring(0, 0, 1, 1)}) + "," + polygon({ring(2, 0, 3, 1)}) +
             "," + polygon({ring(0, 2, 1, 3)}) + "," + polygon({ring(2, 2, 3, 3)}) + "]}"},
        {"holes in two of three polygons, interleaved",
         polygonShape({square(0, 0, 10, 10), square(40, 0, 50, 10), square(42, 2, 44, 4, false), square(2, 2, 4, 4, false),
                       square(20, 0, 30, 10), square(6, 6, 8, 8, false)}),
         R"({"type":"MultiPolygon","coordinates":[)" + polygon({outer, hole, ring(6, 6, 8, 8, true)}) + "," +
             polygon({ring(40, 0, 50, 10), ring(42, 2, 44, 4, true)}) + "," + polygon({ring(20, 0, 30, 10)}) + "]}"},
        {"an island in a lake is a polygon of its own",
         polygonShape({square(0, 0, 10, 10), square(2, 2, 8, 8, false), square(4, 4, 6, 6)}),
         R"({"type":"MultiPolygon","coordinates":[)" + polygon({outer, ring(2, 2, 8, 8, true)}) + "," +
             polygon({ring(4, 4, 6, 6)}) + "]}"},
        {"a hole of the smallest ring around it",
         polygonShape({square(0, 0, 100, 100), square(10, 10, 90, 90, false), square(20, 20, 80, 80), square(40, 40, 50, 50, false)}),
         R"({"type":"MultiPolygon","coordinates":[)" + polygon({ring(0, 0, 100, 100), ring(10, 10, 90, 90, true)}) + "," +
             polygon({ring(20, 20, 80, 80), ring(40, 40, 50, 50, true)}) + "]}"},
        {"a hole whose first point touches the outer ring",
         polygonShape({square(0, 0, 10, 10), {{0, 5}, {5, 2}, {5, 8}, {0, 5}}}),
         R"({"type":"Polygon","coordinates":[)" + outer + R"(,[[0,5],[5,8],[5,2],[0,5]]]})"},
        // Each holds the other's first point: both at depth 1, with no outer ring around them.
        {"holes around no outer ring stand alone",
         polygonShape({{{10, 10}, {10, 0}, {0, 0}, {0, 10}, {10, 10}}, square(5, 5, 15, 15)}),
         R"({"type":"MultiPolygon","coordinates":[[[[10,10],[0,10],[0,0],[10,0],[10,10]]],)" +
             polygon({ring(5, 5, 15, 15)}) + "]}"},
        {"Polygon Z: z turns with its point",
         polygonShape({{{0, 0, 1}, {0, 1, 2}, {1, 1, 3}, {1, 0, 4}, {0, 0, 1}}}, ShapeDims::XYZ),
         R"({"type":"Polygon","coordinates":[[[0,0,1],[1,0,4],[1,1,3],[0,1,2],[0,0,1]]]})"},
        {"a small clockwise ring far from the origin still turns",
         polygonShape({square(12345678.001, 23456789.001, 12345678.002, 23456789.002)}),
         R"({"type":"Polygon","coordinates":[[[12345678.001,23456789.001],[12345678.002,23456789.001],)"
         R"([12345678.002,23456789.002],[12345678.001,23456789.002],[12345678.001,23456789.001]]]})"},
        {"Polygon M", polygonShape({square(0, 0, 10, 10)}, ShapeDims::XYM),
         R"({"type":"Polygon","coordinates":)" + polygon({outer}) + "}"},
    });
}

// Empty is not damaged: a value with no bytes, a null shape, or a shape that counts no points is
// Missing. Bytes after a null shape do not matter.
TEST(ShapeGeoJson, NothingToShowIsMissing)
{
    // In the last case, le32(0) makes room for the index of the one part that the changed count
    // claims. Without it the value would be too short for its own header, and the case would test
    // something else.
    runCases({
        {"no bytes", QByteArray(), "", Outcome::Missing},
        {"null shape", nullShape(), "", Outcome::Missing},
        {"null shape with bytes after it", nullShape() + QByteArray(40, 'x'), "", Outcome::Missing},
        {"MultiPoint without points", multiPointShape({}), "", Outcome::Missing},
        {"PolyLine without parts or points", polyLineShape({}), "", Outcome::Missing},
        {"Polygon Z without points", polygonShape({}, ShapeDims::XYZ), "", Outcome::Missing},
        {"a part but no points", withInt(polygonShape({}) + le32(0), shapePartCountAt, 1), "", Outcome::Missing},
    });
}

// Each case spoils one thing in a shape that is otherwise whole, so the outcome can come only from
// that. Counts and indexes must be checked before they are used to find bytes: 0x7FFFFFFF points
// of 16 bytes each do not fit a 32-bit size, so a product kept in 32 bits could pass for a small
// one.
TEST(ShapeGeoJson, DamagedValuesAreInvalid)
{
    // Two parts of two points, so the part indexes are 0 and 2 and the point count is 4. Setting
    // the second index to 0 empties the first part, and 4 is just past the last point.
    const QByteArray line = polyLineShape({{{0, 0}, {1, 1}}, {{2, 2}, {3, 3}}});
    // One part of two points, with 16 bytes of z values. The cut below takes the 32 bytes of M
    // range and M values after them and one byte more, so it reaches the last z.
    const QByteArray lineZ = polyLineShape({{{0, 0, 1}, {1, 1, 2}}}, ShapeDims::XYZ);
    // The same 32 bytes of M are at the end here, but no z comes before them. Cutting them off
    // leaves all that is written, so this one case expects a text.
    const QByteArray lineM = polyLineShape({{{0, 0, 0, 1}, {1, 1, 0, 2}}}, ShapeDims::XYM);
    // The point count is at offset 36, after the type and the four doubles of the box, and the
    // header ends at 40, so 39 bytes cut it by one.
    const QByteArray points = multiPointShape({{0, 0}, {1, 1}});
    // The cut below takes 41 bytes: 32 of M, then 9 of the 16 that hold the two z values.
    const QByteArray pointsZ = multiPointShape({{0, 0, 1}, {1, 1, 2}}, ShapeDims::XYZ);
    // A plain Point needs 20 bytes and one with z needs 28, so both are cut by one. A line part
    // needs two points. A ring needs four positions including the closing one: two open points
    // make only three once closed. A coordinate that is NaN or infinite makes the whole value
    // invalid, as JSON has no number for it.
    runCases({
        {"three bytes", QByteArray("\0\0\0", 3), "", Outcome::Invalid},
        {"unknown type 2", withInt(pointShape({0, 0}), 0, 2), "", Outcome::Invalid},
        {"MultiPatch (31)", withInt(polygonShape({square(0, 0, 1, 1)}), 0, 31), "", Outcome::Invalid},
        {"negative type", withInt(pointShape({0, 0}), 0, -1), "", Outcome::Invalid},
        {"Point cut short", pointShape({0, 0}).left(19), "", Outcome::Invalid},
        {"Point Z without its z", pointShape({0, 0, 1}, ShapeDims::XYZ).left(27), "", Outcome::Invalid},
        {"MultiPoint header cut short", points.left(39), "", Outcome::Invalid},
        {"MultiPoint negative count", withInt(points, 36, -1), "", Outcome::Invalid},
        {"MultiPoint count beyond its bytes", withInt(points, 36, 3), "", Outcome::Invalid},
        {"MultiPoint huge count", withInt(points, 36, 0x7FFFFFFF), "", Outcome::Invalid},
        {"MultiPoint Z without its z values", pointsZ.left(pointsZ.size() - 16 - 8 - 1 - 16), "", Outcome::Invalid},
        {"PolyLine header cut short", line.left(43), "", Outcome::Invalid},
        {"negative part count", withInt(line, shapePartCountAt, -2), "", Outcome::Invalid},
        {"negative point count", withInt(line, shapePointCountAt, -4), "", Outcome::Invalid},
        {"points but no parts", withInt(line, shapePartCountAt, 0), "", Outcome::Invalid},
        {"more parts than bytes", withInt(line, shapePartCountAt, 0x7FFFFFFF), "", Outcome::Invalid},
        {"more points than bytes", withInt(line, shapePointCountAt, 5), "", Outcome::Invalid},
        {"first part index not 0", withInt(line, shapePartIndexesAt, 1), "", Outcome::Invalid},
        {"part indexes going back", withInt(line, shapePartIndexesAt + 4, 0), "", Outcome::Invalid},
        {"part index past the points", withInt(line, shapePartIndexesAt + 4, 4), "", Outcome::Invalid},
        {"negative part index", withInt(line, shapePartIndexesAt + 4, -1), "", Outcome::Invalid},
        {"PolyLine Z cut in its z values", lineZ.left(lineZ.size() - 16 - 16 - 1), "", Outcome::Invalid},
        {"line part of one point", polyLineShape({{{0, 0}}, {{1, 1}, {2, 2}}}), "", Outcome::Invalid},
        {"ring of three positions", polygonShape({{{0, 0}, {1, 1}, {0, 0}}}), "", Outcome::Invalid},
        {"ring of two points, open", polygonShape({{{0, 0}, {1, 1}}}), "", Outcome::Invalid},
        {"NaN coordinate", multiPointShape({{0, 0}, {notANumber, 1}}), "", Outcome::Invalid},
        {"infinite z", pointShape({0, 0, inf}, ShapeDims::XYZ), "", Outcome::Invalid},
        {"NaN in a ring", polygonShape({{{0, 0}, {0, 1}, {notANumber, 1}, {1, 0}, {0, 0}}}), "", Outcome::Invalid},
        // M values are not read, so an M shape without them still has what it needs.
        {"PolyLine M without its M values", lineM.left(lineM.size() - 32), R"({"type":"LineString","coordinates":[[0,0],[1,1]]})"},
    });
}

TEST(ShapeGeoJson, EveryCutOfAValueReadsOnlyItsBytes)
{
    // All have z, so every cut falls in the type, the header, the points, the z values or the M
    // part at the end.
    const QByteArray shapes[] = {
        pointShape({1, 2, 3, 4}, ShapeDims::XYZ),
        multiPointShape({{0, 0, 1}, {1, 1, 2}}, ShapeDims::XYZ),
        polyLineShape({{{0, 0, 1}, {1, 1, 2}}, {{3, 3, 3}, {4, 4, 4}}}, ShapeDims::XYZ),
        polygonShape({square(0, 0, 10, 10), square(2, 2, 4, 4, false)}, ShapeDims::XYZ),
    };
    ShapeGeoJson converter;
    for (const QByteArray& shape : shapes)
    {
        // From no byte up to the whole value, both included.
        for (int length = 0; length <= shape.size(); ++length)
        {
            // The M range and values are not needed; cuts before them are invalid.
            const Outcome outcome = convert(converter, shape.left(length));
            // Only an empty value is Missing. One to three bytes cannot even hold the type and are
            // damaged, not empty. A cut within the M part may still be written, so between the two
            // ends the test rules out Missing and nothing more.
            if (length == 0)
                EXPECT_EQ(int(outcome), int(Outcome::Missing));
            else if (length == shape.size())
                EXPECT_EQ(int(outcome), int(Outcome::Written));
            else
                EXPECT_NE(int(outcome), int(Outcome::Missing)) << length;
        }
    }
}

TEST(ShapeGeoJson, ManyRingsNestAsWithoutTheIndex)
{
    // Rings of random squares and triangles, nested, overlapping and touching, on a
    // small grid of coordinates so that shared edges and corners are frequent.
    std::mt19937 random(20261224);
    // Whole numbers from 0 to 40, so that many rings meet. The generator has a fixed seed, so a
    // failing round can be run again.
    auto coordinate = [&random] { return double(std::uniform_int_distribution<int>(0, 40)(random)); };
    ShapeGeoJson indexed, tried;
    // Each shape has at least two rings, so this converter uses the index for all of them, while
    // the limit of the other is out of reach. Neither has an expected text: each is checked
    // against the other.
    indexed.indexedFrom = 2;
    tried.indexedFrom = std::numeric_limits<size_t>::max();
    int multi = 0;
    for (int round = 0; round < 300; ++round)
    {
        QVector<ShapePart> rings;
        const int count = std::uniform_int_distribution<int>(2, 90)(random);
        for (int r = 0; r < count; ++r)
        {
            const double x0 = coordinate(), y0 = coordinate();
            // Now and then a ring over most of the others, which the index keeps apart.
            const int most = random() % 8 == 0 ? 40 : 12;
            // At least 1, so no ring shrinks to a point or a line, which has no inside and no
            // direction.
            const double size = 1 + double(std::uniform_int_distribution<int>(0, most)(random));
            const bool clockwise = random() % 2;
            // About a quarter are triangles. Their slanting sides cross the squares at points off
            // the grid, which squares alone would not do.
            if (random() % 4 == 0)
                rings.append({{x0, y0}, {x0 + size, y0 + size / 2}, {x0, y0 + size}, {x0, y0}});
            else
                rings.append(square(x0, y0, x0 + size, y0 + size, clockwise));
        }
        const QByteArray shape = polygonShape(rings);
        SCOPED_TRACE(round);
        // Both must be written before the texts are compared; otherwise two equal failures could
        // look like agreement.
        ASSERT_EQ(int(convert(indexed, shape)), int(Outcome::Written));
        ASSERT_EQ(int(convert(tried, shape)), int(Outcome::Written));
        EXPECT_EQ(indexed.text(), tried.text());
        // 22 is the length of the text compared with, so this counts the rounds that gave more
        // than one polygon.
        multi += indexed.text().compare(0, 22, R"({"type":"MultiPolygon")") == 0;
    }
    // Makes sure the rounds were not mostly single polygons, where there is little nesting to get
    // wrong.
    EXPECT_GT(multi, 100);
}

// 6000 rings in one shape, with the converter's own setting for when to use the index. Each lake
// must find its island among 3000 and be written after it, although it is stored first.
TEST(ShapeGeoJson, ThousandsOfIslandsWithLakes)
{
    // 3,000 islands in a row, each with a lake, stored lake first; the default index.
    QVector<ShapePart> rings;
    std::string expected = R"({"type":"MultiPolygon","coordinates":[)";
    for (int i = 0; i < 3000; ++i)
    {
        // Island 1 goes from 10 to 16 with its lake from 12 to 14, and island 2 starts at 20. The
        // islands do not touch, so each lake lies in exactly one ring.
        rings.append(square(10 * i + 2, 2, 10 * i + 4, 4, false));
        rings.append(square(10 * i, 0, 10 * i + 6, 6));
        // The lake is given as a hole, so it is expected clockwise although it is stored
        // counter-clockwise, and its island the other way round.
        expected += (i ? "," : "") + polygon({ring(10 * i, 0, 10 * i + 6, 6), ring(10 * i + 2, 2, 10 * i + 4, 4, true)});
    }
    ShapeGeoJson converter;
    ASSERT_EQ(int(convert(converter, polygonShape(rings))), int(Outcome::Written));
    EXPECT_EQ(converter.text(), expected + "]}");
}
