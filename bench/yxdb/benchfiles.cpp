/*
 * Makes the benchmark records from their index alone, so that each run gives the same data, and
 * writes them as classic or e2 files or as a bare stream in memory. For the classic layout, the
 * columns of a kind give the Layout, a Record is made on it, and fill sets its values by column
 * number. The e2 path reuses the same columns but builds its tagged values separately. The column
 * list, the fill functions and e2Record therefore have to keep one column order and change
 * together.
 */
#include "benchfiles.h"

#include "yxdbwriter/e2writer.h"
#include "yxdbwriter/shapebytes.h"

#include <QDate>
#include <QFile>
#include <cmath>

using namespace YxdbWriter;

namespace BenchFiles
{
namespace
{
const char* const words[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel"};

void fillNumeric(Record& r, qint64 i)
{
    if (i % 97 == 0)
        return; // records start missing
    r.setInteger(0, i).setInteger(1, i * 7919).setDouble(2, double(i) * 0.001 + 0.5).setFloat(3, float(i % 1000) / 8.0f);
    // The bool byte runs through 0, 1 and 2; e2Record writes true for 1 alone.
    r.setBoolByte(4, quint8(i % 3)).setInteger(5, i & 255).setInteger(6, i % 30000 - 15000);
}

void fillText(Record& r, qint64 i, bool accented)
{
    const QByteArray word = words[i % 8];
    const QByteArray place = !accented    ? QByteArray(" of the north")
                             : i % 10 == 0 ? QByteArray(" de S\xe3o Jos\xe9")
                                           : QByteArray(" de S\xc3\xa3o Jos\xc3\xa9");
    // The condition groups as (accented || i % 5 == 0): accented records all get the place, plain
    // ones one in five.
    r.setBytes(0, "customer " + QByteArray::number(i) + ' ' + word + (accented || i % 5 == 0 ? place : QByteArray()));
    // The literal is split because D is a hex digit: unsplit, the escape \x93 would take it in.
    r.setBytes(1, (accented ? "C\xc3\x93" "DIGO-" : "CODE-") + QByteArray::number(i % 1000));
    r.setWide(2, QStringLiteral("Name %1").arg(i % 500));
    // Dividing by 8 first makes this word change every eight records, apart from the first
    // column's: record 17 has "bravo" there and "city 17 charlie" here.
    r.setWide(3, QStringLiteral("city %1 %2").arg(i % 100).arg(QLatin1String(words[(i / 8) % 8])));
    // Days stop at 28, so every month has them: record 27 gives 2024-04-28.
    const int month = int(i % 12) + 1, day = int(i % 28) + 1;
    const QByteArray date = QByteArray("2024-") + (month < 10 ? "0" : "") + QByteArray::number(month) + '-' +
                            (day < 10 ? "0" : "") + QByteArray::number(day);
    r.setBytes(4, date);
    // Starting at 10 keeps each part at two digits without padding: record 63 gives 17:23:23.
    r.setBytes(5, date + ' ' + QByteArray::number(10 + i % 14) + ":" + QByteArray::number(10 + i % 50) + ":" +
                      QByteArray::number(10 + i % 50));
}
// Needs at least 2 points, as the closing one is counted: 5 points are 4 corners and a copy of the
// first.
ShapePart ringAround(double cx, double cy, double radius, int points, bool clockwise)
{
    ShapePart ring;
    for (int k = 0; k < points - 1; ++k)
    {
        const double angle = (clockwise ? -1 : 1) * 2 * M_PI * k / (points - 1);
        const double r = radius * (1 + 0.1 * std::sin(7.0 * angle + cx));
        ring.append({cx + r * std::cos(angle), cy + r * std::sin(angle)});
    }
    // Copied, not computed at the full turn, where rounding could leave the ring open.
    ring.append(ring.first());
    return ring;
}
} // namespace

QByteArray polygonShape(qint64 index, qint64* points)
{
    const int n = 5 + int((index * 7919) % 196);
    // Centres form a grid of 1000 per row. A ring reaches at most 0.0044 from its centre, less
    // than half of either step, so polygons don't overlap.
    const double cx = 5.0 + double(index % 1000) * 0.013717, cy = 45.0 + double(index / 1000) * 0.0091373;
    QVector<ShapePart> rings{ringAround(cx, cy, 0.004, n, true)};
    // The hole reaches at most 0.0011 and so stays inside the outer ring. Polygon 10 has 11 + 5 =
    // 16 points.
    if (index % 10 == 0 && n <= 195)
        rings.append(ringAround(cx, cy, 0.001, 5, false));
    if (points)
        *points = n + (rings.size() > 1 ? 5 : 0);
    return YxdbWriter::polygonShape(rings);
}

// Names match by exact case; on false, *kind is left as it was.
bool kindFromName(const QString& name, Kind* kind)
{
    if (name == QLatin1String("numeric"))
        *kind = Kind::Numeric;
    else if (name == QLatin1String("text"))
        *kind = Kind::Text;
    else if (name == QLatin1String("accented"))
        *kind = Kind::Accented;
    else if (name == QLatin1String("polygons"))
        *kind = Kind::Polygons;
    else
        return false;
    return true;
}

QVector<Column> columns(Kind kind)
{
    if (kind == Kind::Polygons)
        return {{QStringLiteral("id"), QStringLiteral("Int32")},
                {QStringLiteral("shape"), QStringLiteral("SpatialObj"), 2147483647}};
    if (kind == Kind::Numeric)
        return {{QStringLiteral("i32"), QStringLiteral("Int32")}, {QStringLiteral("i64"), QStringLiteral("Int64")},
                {QStringLiteral("d"), QStringLiteral("Double")},  {QStringLiteral("f"), QStringLiteral("Float")},
                {QStringLiteral("b"), QStringLiteral("Bool")},    {QStringLiteral("y"), QStringLiteral("Byte")},
                {QStringLiteral("i16"), QStringLiteral("Int16")}};
    return {{QStringLiteral("vs"), QStringLiteral("V_String"), 1000}, {QStringLiteral("s"), QStringLiteral("String"), 16},
            {QStringLiteral("w"), QStringLiteral("WString"), 16},     {QStringLiteral("vw"), QStringLiteral("V_WString"), 1000},
            {QStringLiteral("dt"), QStringLiteral("Date")},           {QStringLiteral("ts"), QStringLiteral("DateTime")}};
}

void fill(Kind kind, Record& record, qint64 index)
{
    if (kind == Kind::Polygons)
        record.setInteger(0, index).setBytes(1, polygonShape(index));
    else
        kind == Kind::Numeric ? fillNumeric(record, index) : fillText(record, index, kind == Kind::Accented);
}

bool writeFile(const QString& path, Kind kind, qint64 records)
{
    const Layout layout(columns(kind));
    QFile file(path + QStringLiteral(".part"));
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate))
        return false;
    FileWriter writer(&file, layout);
    for (qint64 i = 0; i < records; ++i)
    {
        // A new Record each turn: fillNumeric sets nothing in every 97th, so a reused one would
        // keep its predecessor's values.
        Record record(layout);
        fill(kind, record, i);
        writer.addRecord(record);
    }
    if (!writer.finish() || !file.flush())
        return false;
    file.close();
    // QFile::rename doesn't replace an existing file, so the old one goes first.
    QFile::remove(path);
    return QFile::rename(file.fileName(), path);
}

QByteArray e2Record(Kind kind, qint64 i)
{
    namespace V = E2Writer::Values;
    if (kind == Kind::Numeric)
    {
        // Nulls follow column order, not tag order: the Double's 0x4C precedes the Float's 0x4B.
        if (i % 97 == 0)
            return V::null(0x49) + V::null(0x4A) + V::null(0x4C) + V::null(0x4B) + V::boolean(false) + V::null(0x47) +
                   V::null(0x48);
        const double d = double(i) * 0.001 + 0.5;
        // The modulo first changes a value at i = 271182, where 2147490258 becomes 6610.
        return V::integer(quint64(i)) + V::integer(quint64(i * 7919) % 0x80000000ull) +
               (d == 0 ? V::zero() : V::doubleValue(d)) + V::singleFloat(float(i % 1000) / 8.0f) + V::boolean(i % 3 == 1) +
               V::integer(quint64(i & 255)) + V::integer(quint64(i % 30000));
    }
    const QByteArray word = words[i % 8];
    const int month = int(i % 12) + 1, day = int(i % 28) + 1;
    // Dates are day counts from 1899-12-30: 2024-01-01 is 45292.
    const qint64 days = QDate(1899, 12, 30).daysTo(QDate(2024, month, day));
    const qint64 seconds = (10 + i % 14) * 3600 + (10 + i % 50) * 60 + (10 + i % 50);
    return V::text("customer " + QByteArray::number(i) + ' ' + word + (i % 5 == 0 ? QByteArray(" of the north") : QByteArray())) +
           V::text("CODE-" + QByteArray::number(i % 1000)) + V::text("Name " + QByteArray::number(i % 500)) +
           V::text("city " + QByteArray::number(i % 100) + ' ' + words[(i / 8) % 8]) + V::date(days) +
           V::dateTime(days, seconds * 100);
}

bool writeE2File(const QString& path, Kind kind, qint64 records)
{
    // Tested before the open, so a refused kind leaves no .part file.
    if (kind != Kind::Numeric && kind != Kind::Text)
        return false;
    QVector<E2Writer::Column> e2Columns;
    for (const Column& column : columns(kind))
        e2Columns.append({column.name, column.type, column.size});
    QFile file(path + QStringLiteral(".part"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    E2Writer::FileWriter writer(&file, e2Columns);
    for (qint64 i = 0; i < records; ++i)
        writer.addRecord(e2Record(kind, i));
    if (!writer.finish() || !file.flush())
        return false;
    file.close();
    QFile::remove(path);
    return QFile::rename(file.fileName(), path);
}

QByteArray recordStream(Kind kind, qint64 records)
{
    const Layout layout(columns(kind));
    QByteArray stream;
    for (qint64 i = 0; i < records; ++i)
    {
        Record record(layout);
        fill(kind, record, i);
        stream += record.bytes();
    }
    return stream;
}
} // namespace BenchFiles
