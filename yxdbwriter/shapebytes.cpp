/*
 * Builds shapefile-style geometry values as byte strings, appending little-endian fields in layout
 * order. Each public function writes a type code first; the multi-point, line and polygon forms
 * follow it with a bounding box and counts, then share one routine for coordinates and measures.
 * Points are written as given, with no check of ring closure or direction.
 */
#include "shapebytes.h"

#include "yxdbwriter.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace YxdbWriter
{
namespace
{
QByteArray f64(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, 8);
    return le64(bits);
}

int typeCode(int base, ShapeDims dims)
{
    // Polygon base 5 becomes 15 with z and 25 with m alone.
    return dims == ShapeDims::XYZ ? base + 10 : dims == ShapeDims::XYM ? base + 20 : base;
}

QByteArray boundingBox(const ShapePart& points)
{
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < points.size(); ++i)
    {
        // The first point seeds all four bounds, so the initial zeros survive only when there are
        // no points.
        const ShapePoint& p = points.at(i);
        minX = i ? std::min(minX, p.x) : p.x;
        minY = i ? std::min(minY, p.y) : p.y;
        maxX = i ? std::max(maxX, p.x) : p.x;
        maxY = i ? std::max(maxY, p.y) : p.y;
    }
    return f64(minX) + f64(minY) + f64(maxX) + f64(maxY);
}

// A range and one value per point, of z or m.
QByteArray measures(const ShapePart& points, double ShapePoint::*member)
{
    double low = 0, high = 0;
    QByteArray values;
    for (int i = 0; i < points.size(); ++i)
    {
        const double v = points.at(i).*member;
        low = i ? std::min(low, v) : v;
        high = i ? std::max(high, v) : v;
        values += f64(v);
    }
    return f64(low) + f64(high) + values;
}

QByteArray pointsAndMeasures(const ShapePart& points, ShapeDims dims)
{
    QByteArray out;
    for (const ShapePoint& p : points)
        out += f64(p.x) + f64(p.y);
    if (dims == ShapeDims::XYZ)
        out += measures(points, &ShapePoint::z);
    // XYZ takes this branch too: its z block is followed by an m block.
    if (dims != ShapeDims::XY)
        out += measures(points, &ShapePoint::m);
    return out;
}

QByteArray partsShape(int base, const QVector<ShapePart>& parts, ShapeDims dims)
{
    ShapePart all;
    QByteArray indexes;
    for (const ShapePart& part : parts)
    {
        // Taken before the part is appended, so it is the part's first point: parts of 4 and 3
        // points give 0 and 4.
        indexes += le32(quint32(all.size()));
        all += part;
    }
    return le32(quint32(typeCode(base, dims))) + boundingBox(all) + le32(quint32(parts.size())) +
           le32(quint32(all.size())) + indexes + pointsAndMeasures(all, dims);
}
} // namespace

QByteArray nullShape()
{
    return le32(0);
}

QByteArray pointShape(const ShapePoint& point, ShapeDims dims)
{
    // A lone point has no box, count or ranges.
    QByteArray out = le32(quint32(typeCode(1, dims))) + f64(point.x) + f64(point.y);
    if (dims == ShapeDims::XYZ)
        out += f64(point.z);
    if (dims != ShapeDims::XY)
        out += f64(point.m);
    return out;
}

QByteArray multiPointShape(const ShapePart& points, ShapeDims dims)
{
    // With no part count, the point count sits at byte 36, not at shapePointCountAt.
    return le32(quint32(typeCode(8, dims))) + boundingBox(points) + le32(quint32(points.size())) +
           pointsAndMeasures(points, dims);
}

QByteArray polyLineShape(const QVector<ShapePart>& parts, ShapeDims dims)
{
    return partsShape(3, parts, dims);
}

QByteArray polygonShape(const QVector<ShapePart>& rings, ShapeDims dims)
{
    return partsShape(5, rings, dims);
}
} // namespace YxdbWriter
