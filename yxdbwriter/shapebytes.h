#pragma once

#include <QByteArray>
#include <QVector>

// SpatialObj values in the shapefile geometry record layout, for fixtures and
// benchmarks: every shape type with its bounding box, counts and part indexes,
// Z and M arrays with their ranges, all little-endian.
namespace YxdbWriter
{
struct ShapePoint
{
    double x, y;
    double z = 0;
    double m = 0;
};

enum class ShapeDims
{
    XY,  // types 1, 3, 5, 8
    XYZ, // 11, 13, 15, 18: z, then m as well
    XYM, // 21, 23, 25, 28
};

typedef QVector<ShapePoint> ShapePart;

QByteArray nullShape();
QByteArray pointShape(const ShapePoint& point, ShapeDims dims = ShapeDims::XY);
QByteArray multiPointShape(const ShapePart& points, ShapeDims dims = ShapeDims::XY);
QByteArray polyLineShape(const QVector<ShapePart>& parts, ShapeDims dims = ShapeDims::XY);
QByteArray polygonShape(const QVector<ShapePart>& rings, ShapeDims dims = ShapeDims::XY);

// Byte offsets of the parts' count (36), the points' count (40) and the first part index (44).
constexpr int shapePartCountAt = 36;
constexpr int shapePointCountAt = 40;
constexpr int shapePartIndexesAt = 44;
} // namespace YxdbWriter
