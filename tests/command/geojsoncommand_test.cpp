// vostrel read --format geojson and --geojson, run as a program; GDAL's ogrinfo
// reads what it writes.
#include "yxdbwriter/shapebytes.h"
#include "tests/support/commandrun.h"
#include "yxdbwriter/yxdbwriter.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <sys/stat.h>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

using namespace YxdbWriter;

namespace
{
// EXPECT is used because ASSERT needs a function returning void. Text that fails to parse is
// reported and gives an empty array, so callers check the size where they rely on it. Indexing
// past the end of a QJsonArray gives an undefined value rather than a crash.
QJsonArray featuresOf(const QByteArray& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << text.toStdString();
    EXPECT_EQ(document.object().value("type").toString(), "FeatureCollection");
    return document.object().value("features").toArray();
}

// Expected geometries are compared as objects, so key order and spacing in the program's output do
// not matter. The literal has to be valid JSON: a mistyped one becomes an empty object without any
// report.
QJsonObject parsed(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

// Returns the path so the call can stand directly in an argument list. A failed write is recorded
// but does not stop the test, so the command run on the path fails after it.
QString writeYxdb(const QTemporaryDir& directory, const QString& name, const Layout& layout, const QVector<Record>& records)
{
    const QString path = directory.filePath(name);
    EXPECT_TRUE(writeFile(path, fileBytes(layout, records)));
    return path;
}

// What ogrinfo prints, opening the file read-only.
QString ogrinfoOutput(const QString& ogrinfo, const QStringList& arguments)
{
    QProcess process;
    process.start(ogrinfo, QStringList{"-ro"} + arguments);
    // False on a timeout of 60 seconds and also when the program could not be started, so both end
    // up as a test failure and not as a hang.
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The geometry type of each feature as GDAL reads it ("" for none), through OGR SQL.
QStringList geometryTypes(const QString& ogrinfo, const QString& path)
{
    // The SQL needs a layer name, and GDAL names the layer of these files after the file without
    // its last suffix: kinds.geojson gives the layer kinds.
    const QString layer = QFileInfo(path).completeBaseName();
    // With -geom=NO the geometry itself is not printed, so the type names come from the selected
    // OGR_GEOMETRY field alone.
    const QString listing =
        ogrinfoOutput(ogrinfo, {"-q", "-geom=NO", "-sql", QStringLiteral("SELECT OGR_GEOMETRY FROM \"%1\"").arg(layer), path});
    QStringList types;
    // A feature without geometry still has its line, and the capture is then empty because the
    // group may match nothing. The list therefore keeps one entry per feature, in file order, and
    // can be compared position by position.
    const QRegularExpression line(QStringLiteral("OGR_GEOMETRY \\(String\\) = ?([A-Z]*)"));
    for (auto match = line.globalMatch(listing); match.hasNext();)
        types << match.next().captured(1);
    return types;
}

// The ring runs clockwise with y pointing up and repeats its first point to close: square(0, 0, 1,
// 1) gives (0,0), (0,1), (1,1), (1,0), (0,0). GeoJSON output turns outer rings the other way,
// which the expected texts below depend on.
ShapePart square(double x0, double y0, double x1, double y1)
{
    return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
}
} // namespace

TEST(GeoJsonCommand, TheSampleBecomesAFeatureCollection)
{
    QTemporaryDir directory;
    const QString sample = directory.filePath("sample.yxdb");
    ASSERT_EQ(runVostrel({"sample", sample}).exitCode, 0);
    const QString out = directory.filePath("sample.geojson");
    const CommandRun run = runVostrel({"read", sample, "--format", "geojson", "-o", out});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // The sample holds a NaN, an infinity and missing values. None of them may cause a message, as
    // they are ordinary nulls in the output.
    EXPECT_TRUE(run.errors.isEmpty()) << run.errors.toStdString();
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray features = featuresOf(file.readAll());
    ASSERT_EQ(features.size(), 4);

    const QJsonObject first = features.at(0).toObject();
    EXPECT_EQ(first.value("type").toString(), "Feature");
    EXPECT_EQ(first.value("geometry").toObject(), parsed(R"({"type":"Point","coordinates":[8.5417,47.3769]})"));
    const QJsonObject properties = first.value("properties").toObject();
    // Every column but the geometry, in order; numbers as numbers.
    QStringList names;
    for (const Column& column : sampleColumns())
        if (column.type != QLatin1String("SpatialObj"))
            names << column.name;
    // QJsonObject sorts its keys, so column order cannot be seen here. An equal count together
    // with the presence of each name proves that the two sets are the same and that the geometry
    // column is not repeated as a property.
    EXPECT_EQ(properties.keys().size(), names.size());
    for (const QString& name : names)
        EXPECT_TRUE(properties.contains(name)) << name.toStdString();
    EXPECT_EQ(properties.value("Id"), QJsonValue(1));
    EXPECT_EQ(properties.value("Level"), QJsonValue(200));
    EXPECT_EQ(properties.value("Amount"), QJsonValue(1234.5678));
    EXPECT_EQ(properties.value("Code"), QJsonValue("AB-7"));
    // Comparing with an explicit Null also proves the key is there: value() returns Undefined for
    // an absent key, and that is not equal to Null.
    EXPECT_EQ(properties.value("Payload"), QJsonValue(QJsonValue::Null));
    // The NaN and the infinity of the second record have no JSON number: null.
    const QJsonObject second = features.at(1).toObject();
    EXPECT_EQ(second.value("properties").toObject().value("Ratio"), QJsonValue(QJsonValue::Null));
    EXPECT_EQ(second.value("properties").toObject().value("Amount"), QJsonValue(QJsonValue::Null));
    // The outer ring is counterclockwise and the hole clockwise. The comparison covers the order
    // of the points, so a ring turned the wrong way or started at another point fails.
    EXPECT_EQ(second.value("geometry").toObject(),
              parsed(R"({"type":"Polygon","coordinates":[[[0,0],[10,0],[10,10],[0,10],[0,0]],[[2,2],[2,4],[4,4],[4,2],[2,2]]]})"));
    // A missing shape is a null geometry; missing values are null.
    const QJsonObject third = features.at(2).toObject();
    EXPECT_TRUE(third.value("geometry").isNull());
    EXPECT_TRUE(third.contains("geometry"));
    EXPECT_EQ(third.value("properties").toObject().value("Id"), QJsonValue(3));
    EXPECT_TRUE(third.value("properties").toObject().value("Code").isNull());
    EXPECT_EQ(features.at(3).toObject().value("geometry").toObject().value("type").toString(), "MultiPolygon");
}

TEST(GeoJsonCommand, OgrinfoReadsTheFeaturesAndTheirGeometryTypes)
{
    const QString ogrinfo = QStandardPaths::findExecutable(QStringLiteral("ogrinfo"));
    // Without GDAL the whole test is skipped, as every check in it that matters goes through
    // ogrinfo.
    if (ogrinfo.isEmpty())
        GTEST_SKIP() << "GDAL's ogrinfo is not installed (Debian: gdal-bin)";
    QTemporaryDir directory;
    const QString sample = directory.filePath("sample.yxdb");
    ASSERT_EQ(runVostrel({"sample", sample}).exitCode, 0);
    const QString out = directory.filePath("features.geojson");
    ASSERT_EQ(runVostrel({"read", sample, "--format", "geojson", "-o", out}).exitCode, 0);

    // The empty third entry is the feature with null geometry; dropping it would shift the polygon
    // types against the records.
    EXPECT_EQ(geometryTypes(ogrinfo, out), QStringList({"POINT", "POLYGON", "", "MULTIPOLYGON"}));
    const QString summary = ogrinfoOutput(ogrinfo, {"-so", "-al", out});
    EXPECT_TRUE(summary.contains(QStringLiteral("Feature Count: 4"))) << summary.toStdString();
    // GDAL derives a field's type from the values of the features. Amount comes out as Real only
    // if it was written as a number, since quoted text would make the field a String.
    EXPECT_TRUE(summary.contains(QStringLiteral("Amount: Real"))) << summary.toStdString();

    // Lines, points and Z.
    const Layout layout(QVector<Column>{{"n", "Int32"}, {"s", "SpatialObj"}});
    // One shape for each choice of GeoJSON type: several points, a line of one part, a line of two
    // parts and a polygon of one ring. The number of parts decides between LineString and
    // MultiLineString, as the shapes come from the same function.
    const QByteArray shapes[] = {
        multiPointShape({{0, 0, 1}, {1, 1, 2}}, ShapeDims::XYZ),
        polyLineShape({{{0, 0}, {1, 1}}}),
        polyLineShape({{{0, 0, 5}, {1, 1, 6}}, {{2, 2, 7}, {3, 3, 8}}}, ShapeDims::XYZ),
        polygonShape({{{0, 0, 1}, {0, 1, 2}, {1, 1, 3}, {1, 0, 4}, {0, 0, 1}}}, ShapeDims::XYZ),
    };
    QVector<Record> records;
    for (const QByteArray& shape : shapes)
        records.append(Record(layout).setInteger(0, records.size()).setBytes(1, shape));
    const QString kinds = directory.filePath("kinds.geojson");
    // No --format is given here: the .geojson suffix of the output file is enough to choose the
    // format.
    ASSERT_EQ(runVostrel({"read", writeYxdb(directory, "kinds.yxdb", layout, records), "-o", kinds}).exitCode, 0);
    EXPECT_EQ(geometryTypes(ogrinfo, kinds), QStringList({"MULTIPOINT", "LINESTRING", "MULTILINESTRING", "POLYGON"}));
    // The type names above say nothing about Z, so the third ordinate is checked in the ISO text.
    const QString wkt = ogrinfoOutput(ogrinfo, {"-al", "-geom=ISO_WKT", kinds});
    EXPECT_TRUE(wkt.contains(QStringLiteral("MULTILINESTRING Z ((0 0 5,1 1 6),(2 2 7,3 3 8))"))) << wkt.toStdString();
    // The ring went in as (0 0), (0 1), (1 1), (1 0) with Z 1, 2, 3, 4 and comes out reversed.
    // Each point has to take its own Z along: 1 0 4 now follows the start, and 0 1 2 is last
    // before the closing point.
    EXPECT_TRUE(wkt.contains(QStringLiteral("POLYGON Z ((0 0 1,1 0 4,1 1 3,0 1 2,0 0 1))"))) << wkt.toStdString();
}

TEST(GeoJsonCommand, GeometryComesFromTheFirstOrTheNamedSpatialColumn)
{
    QTemporaryDir directory;
    const Layout layout(QVector<Column>{{"n", "Int32"}, {"a", "SpatialObj"}, {"b", "SpatialObj"}});
    Record record(layout);
    // The two spatial columns hold shapes of different types, so the geometry member shows at once
    // which column it came from.
    record.setInteger(0, 5).setBytes(1, pointShape({1, 2})).setBytes(2, polyLineShape({{{0, 0}, {1, 1}}}));
    const QString path = writeYxdb(directory, "two.yxdb", layout, {record});
    const QJsonObject point = parsed(R"({"type":"Point","coordinates":[1,2]})");
    const QJsonObject line = parsed(R"({"type":"LineString","coordinates":[[0,0],[1,1]]})");

    const CommandRun first = runVostrel({"read", path, "--format", "geojson"});
    ASSERT_EQ(first.exitCode, 0) << first.errors.toStdString();
    QJsonObject feature = featuresOf(first.output).at(0).toObject();
    EXPECT_EQ(feature.value("geometry").toObject(), point);
    // Another spatial column is a property holding its GeoJSON text.
    EXPECT_EQ(QJsonDocument::fromJson(feature.value("properties").toObject().value("b").toString().toUtf8()).object(), line);
    EXPECT_EQ(feature.value("properties").toObject().value("n"), QJsonValue(5));

    const CommandRun named = runVostrel({"read", path, "--format", "geojson", "--geometry", "b"});
    ASSERT_EQ(named.exitCode, 0) << named.errors.toStdString();
    feature = featuresOf(named.output).at(0).toObject();
    EXPECT_EQ(feature.value("geometry").toObject(), line);
    // Naming b swaps the roles: a becomes a property and b no longer is one. keys() is sorted,
    // hence a before n.
    EXPECT_EQ(feature.value("properties").toObject().keys(), QStringList({"a", "n"}));

    struct UsageCase
    {
        QStringList arguments;
        const char* message;
    };
    const UsageCase usage[] = {
        {{"--geometry", "b"}, "vostrel: --geometry goes with --format geojson"},
        {{"--format", "geojson", "--geometry", "n"}, "vostrel: column 'n' is not a SpatialObj column"},
        {{"--format", "geojson", "--geometry", "c"}, "vostrel: no column 'c' in"},
    };
    // Each case is a usage error: exit code 2 and nothing on standard output, not even the start
    // of a collection. Only the start of the message is compared, because the last one goes on
    // after "in".
    for (const UsageCase& c : usage)
    {
        const CommandRun run = runVostrel(QStringList{"read", path} + c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_TRUE(run.errors.startsWith(QString::fromLatin1(c.message))) << run.errors.toStdString();
        EXPECT_TRUE(run.output.isEmpty());
    }

    // The geometry column is looked up before the run, which a pipe could not give twice.
    const QString fifo = directory.filePath("pipe.yxdb");
    // Nobody opens the pipe for writing, so opening it for reading would block. The command has to
    // recognise the kind of file and refuse before it opens it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const CommandRun piped = runVostrel({"read", fifo, "--format", "geojson"});
    EXPECT_EQ(piped.exitCode, 2);
    EXPECT_TRUE(piped.errors.startsWith("vostrel: --format geojson reads a regular file, not a pipe or device: "))
        << piped.errors.toStdString();
    EXPECT_TRUE(piped.output.isEmpty());
}

TEST(GeoJsonCommand, FilesWithoutShapesOrRowsStillMakeACollection)
{
    QTemporaryDir directory;
    const Layout plain(QVector<Column>{{"n", "Int32"}});
    const QString noShapes = writeYxdb(directory, "plain.yxdb", plain, {Record(plain).setInteger(0, 1)});
    // A file with no SpatialObj column is no error when no --geometry is asked for: its rows
    // become features with null geometry.
    const CommandRun run = runVostrel({"read", noShapes, "--format", "geojson"});
    ASSERT_EQ(run.exitCode, 0);
    const QJsonArray features = featuresOf(run.output);
    ASSERT_EQ(features.size(), 1);
    EXPECT_TRUE(features.at(0).toObject().value("geometry").isNull());

    const Layout spatial(QVector<Column>{{"s", "SpatialObj"}});
    const QString empty = writeYxdb(directory, "empty.yxdb", spatial, {});
    const CommandRun none = runVostrel({"read", empty, "--format", "geojson"});
    ASSERT_EQ(none.exitCode, 0);
    // Compared as bytes to fix the layout of the empty case: the brackets stay together on one
    // line, while a collection with rows puts each feature on its own line.
    EXPECT_EQ(none.output, QByteArray("{\"type\":\"FeatureCollection\",\"features\":[]}\n"));
}

TEST(GeoJsonCommand, Int64AndFixedDecimalPropertiesAreExactNumbers)
{
    QTemporaryDir directory;
    const Layout layout(QVector<Column>{{"s", "SpatialObj"}, {"i", "Int64"}, {"f", "FixedDecimal", 24}, {"t", "V_String", 8}});
    QVector<Record> records;
    // The decimal has a leading blank, which JSON output must drop, and more digits than a double
    // can hold. The text column holds 12 to show that the column's type, not the look of the
    // value, decides between number and string.
    records << Record(layout)
                   .setBytes(0, pointShape({1, 2}))
                   .setInteger(1, std::numeric_limits<qint64>::max())
                   .setBytes(2, " -98765432109876543.21")
                   .setBytes(3, "12");
    // No shape is set, so the geometry is null. 1e3 is a valid JSON number and has to pass through
    // as written, not as 1000.
    records << Record(layout).setInteger(1, std::numeric_limits<qint64>::min()).setBytes(2, "1e3").setBytes(3, "x");
    // A stored text that is no JSON number stays a string.
    records << Record(layout).setInteger(1, 0).setBytes(2, "+5");
    const QString path = writeYxdb(directory, "exact.yxdb", layout, records);
    const CommandRun run = runVostrel({"read", path, "--format", "geojson"});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // The bytes are compared because parsing could hide a loss: a double holds whole numbers
    // exactly only up to 2^53, and a reader may round what the file states exactly.
    EXPECT_EQ(run.output, QByteArray("{\"type\":\"FeatureCollection\",\"features\":[\n"
                                     "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[1,2]},"
                                     "\"properties\":{\"i\":9223372036854775807,\"f\":-98765432109876543.21,\"t\":\"12\"}},\n"
                                     "{\"type\":\"Feature\",\"geometry\":null,"
                                     "\"properties\":{\"i\":-9223372036854775808,\"f\":1e3,\"t\":\"x\"}},\n"
                                     "{\"type\":\"Feature\",\"geometry\":null,"
                                     "\"properties\":{\"i\":0,\"f\":\"+5\",\"t\":null}}\n]}\n"));
    EXPECT_EQ(featuresOf(run.output).size(), 3);
    // The doubles of before are numbers too.
    const CommandRun doubles = runVostrel({"read", path, "--format", "geojson", "--int64-as-double", "--limit", "1"});
    ASSERT_EQ(doubles.exitCode, 0) << doubles.errors.toStdString();
    EXPECT_TRUE(doubles.output.contains("\"properties\":{\"i\":9223372036854775808,\"f\":-98765432109876544,"))
        << doubles.output.toStdString();

    // Looked up only now, so that the checks above run on machines without GDAL too and their
    // failures still count.
    const QString ogrinfo = QStandardPaths::findExecutable(QStringLiteral("ogrinfo"));
    if (ogrinfo.isEmpty())
        GTEST_SKIP() << "GDAL's ogrinfo is not installed (Debian: gdal-bin)";
    const QString out = directory.filePath("exact.geojson");
    ASSERT_EQ(runVostrel({"read", path, "--format", "geojson", "-o", out}).exitCode, 0);
    const QString summary = ogrinfoOutput(ogrinfo, {"-so", "-al", out});
    EXPECT_TRUE(summary.contains(QStringLiteral("Feature Count: 3"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("i: Integer64"))) << summary.toStdString();
    const QString values = ogrinfoOutput(ogrinfo, {"-al", "-q", "-geom=NO", out});
    // Both ends of the 64-bit range are read back, so neither the digits nor the sign is lost in a
    // second program.
    EXPECT_TRUE(values.contains(QStringLiteral("i (Integer64) = 9223372036854775807"))) << values.toStdString();
    EXPECT_TRUE(values.contains(QStringLiteral("i (Integer64) = -9223372036854775808"))) << values.toStdString();
}

TEST(GeoJsonCommand, UnreadableShapesAreReportedAndTheRunSucceeds)
{
    QTemporaryDir directory;
    const Layout layout(QVector<Column>{{"id", "Int32"}, {"shape", "SpatialObj"}});
    QVector<Record> records;
    records.append(Record(layout).setInteger(0, 0).setBytes(1, polygonShape({square(0, 0, 1, 1)})));
    // The second value has an intact record around it but does not read as a shape. That makes the
    // fault one of the value and not of the file, and the run can go on.
    records.append(Record(layout).setInteger(0, 1).setBytes(1, le32(42) + QByteArray(8, '\0')));
    const QString path = writeYxdb(directory, "bad.yxdb", layout, records);

    const CommandRun run = runVostrel({"read", path, "--format", "geojson"});
    ASSERT_EQ(run.exitCode, 0);
    const QJsonArray features = featuresOf(run.output);
    ASSERT_EQ(features.size(), 2);
    EXPECT_EQ(features.at(0).toObject().value("geometry").toObject().value("type").toString(), "Polygon");
    // The bad shape's feature is kept with null geometry, so the features still correspond to the
    // records one to one.
    EXPECT_TRUE(features.at(1).toObject().value("geometry").isNull());
    EXPECT_TRUE(run.errors.contains(QStringLiteral("Warning: 1 value(s) of column 'shape' are not valid shapes and were "
                                                   "delivered as missing, the first at line 1 of file")))
        << run.errors.toStdString();

    // --geojson alone: the shapes as GeoJSON text in any format.
    const CommandRun csv = runVostrel({"read", path, "--geojson"});
    ASSERT_EQ(csv.exitCode, 0);
    // CSV doubles the quotes inside the quoted field, and the unreadable shape is an empty field.
    // The ring is square() reversed, its second point now (1,0) instead of (0,1).
    EXPECT_EQ(csv.output, QByteArray("id,shape\r\n0,\"{\"\"type\"\":\"\"Polygon\"\",\"\"coordinates\"\":"
                                     "[[[0,0],[1,0],[1,1],[0,1],[0,0]]]}\"\r\n1,\r\n"));
    // check decodes the shapes too, so it gives the same warning, and the record with the bad
    // shape still counts.
    const CommandRun check = runVostrel({"check", path, "--geojson"});
    EXPECT_EQ(check.exitCode, 0);
    EXPECT_EQ(check.output, QByteArray("2 records\n"));
    EXPECT_TRUE(check.errors.contains(QStringLiteral("Warning: 1 value(s) of column 'shape'")));
}

TEST(GeoJsonCommand, AFailedRunKeepsItsFeaturesInAWholeCollection)
{
    QTemporaryDir directory;
    const Layout layout(QVector<Column>{{"id", "Int32"}, {"shape", "SpatialObj"}});
    QVector<Record> records;
    records.append(Record(layout).setInteger(0, 0).setBytes(1, pointShape({1, 2})));
    // An entry pointing past its record stops the run.
    records.append(Record(layout).setInteger(0, 1).setEntry(1, 5000));
    const QString path = writeYxdb(directory, "broken.yxdb", layout, records);
    const CommandRun run = runVostrel({"read", path, "--format", "geojson"});
    // Unlike an unreadable shape, a broken record is a failure with exit code 1.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("invalid variable field"))) << run.errors.toStdString();
    // featuresOf parses the whole output, so it passes only if the closing brackets were written
    // after the failure. The feature delivered before it is kept, and the broken record adds none.
    const QJsonArray features = featuresOf(run.output);
    ASSERT_EQ(features.size(), 1);
    EXPECT_EQ(features.at(0).toObject().value("geometry").toObject(), parsed(R"({"type":"Point","coordinates":[1,2]})"));
}

TEST(GeoJsonCommand, TheSettingIsOneOfTheReadersSettings)
{
    // The setting is accepted by name and written back as an attribute. The list below gives its
    // default as 0, so shapes become GeoJSON only on request.
    const CommandRun saved = runVostrel({"settings", "ReadAlteryx", "fileName=a.yxdb", "spatialAsGeoJSON=1"});
    EXPECT_EQ(saved.exitCode, 0) << saved.errors.toStdString();
    EXPECT_TRUE(saved.output.contains("fileName='a.yxdb' spatialAsGeoJSON='1'/>")) << saved.output.toStdString();
    const CommandRun list = runVostrel({"settings", "ReadAlteryx", "--list"});
    EXPECT_TRUE(list.output.contains("spatialAsGeoJSON   boolean (default 0)")) << list.output.toStdString();
}
