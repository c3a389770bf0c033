#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Turns one SpatialObj value, a shape in the shapefile geometry record layout
// (little-endian), into the text of an RFC 7946 GeoJSON geometry.
//
// Types: 1 Point, 3 PolyLine, 5 Polygon, 8 MultiPoint; 11, 13, 15, 18 with Z;
// 21, 23, 25, 28 with M; 0 the null shape.
// - Point, or a MultiPoint of one point: Point; more points: MultiPoint.
// - PolyLine of one part: LineString; more: MultiLineString.
// - Polygon: a ring's depth is the number of other rings that contain its first
//   point (a point on another ring's boundary gives way to the ring's next point).
//   Even depth: an outer ring; odd depth: a hole of the smallest outer ring that
//   contains it (a hole inside no outer ring stands as an outer ring). One outer
//   ring gives a Polygon, more a MultiPolygon: polygons in the stored order of
//   their outer rings, each outer ring followed by its holes in stored order.
//   Outer rings are written counter-clockwise, holes clockwise; an open ring is
//   closed with its first position.
// - Z is the third coordinate; M is left out. Coordinates are written in the
//   shortest text that reads back to the same double; no blanks.
//
// Missing: no bytes, the null shape, or no points. Invalid: fewer than 4 bytes, an
// unknown type, a negative count, counts or part indexes that do not fit the
// bytes or each other (parts start at 0, each holds at least one point), a line
// part of fewer than 2 positions, a ring of fewer than 4 once closed, or a
// coordinate that is not finite. Bytes after the shape's last used byte (an M
// range, M values) are not read. Nothing outside [shape, shape + length) is read.
class ShapeGeoJson
{
public:
    enum class Outcome
    {
        Written, // text() holds the geometry, ASCII only
        Missing,
        Invalid,
    };

    Outcome convert(const char* shape, size_t length);
    // The geometry of the last conversion that gave Written.
    const std::string& text() const { return out; }

    // Polygons of this many rings or more find the rings around each ring through a
    // grid of their bounds rather than by trying every ring: the same result, without
    // the square of the ring count in time for shapes of many parts.
    size_t indexedFrom = 64;

private:
    struct Ring
    {
        size_t first;      // index of its first point
        size_t count;      // points stored
        bool open;         // last position differs from the first
        double area;       // signed, counter-clockwise positive
        double minX, minY, maxX, maxY;
        int depth;
        int parent;        // for a hole: its outer ring; -1 otherwise
        int firstHole, lastHole, nextHole; // an outer ring's holes, as a list in stored order
    };

    struct Points
    {
        const char* xy;
        const char* z; // null without Z
    };

    Outcome convertPoint(const char* shape, size_t length, bool hasZ);
    Outcome convertMultiPoint(const char* shape, size_t length, bool hasZ);
    Outcome convertParts(const char* shape, size_t length, bool hasZ, bool polygon);
    Outcome convertPolygon(const Points& points, size_t pointCount);
    struct RingIndex
    {
        double minX, minY, cellWidth, cellHeight;
        size_t columnCount, rowCount;
        std::vector<size_t> cellStarts; // per cell, where its entries begin; one more at the end
        std::vector<int> entries;       // rings by cell
        std::vector<size_t> filled;
        std::vector<int> large;         // rings covering too many cells to be entered

        // The cell of a point, points outside the grid in its nearest cell.
        size_t cellOf(double x, double y) const;
    };

    void nestRings(const Points& points);
    bool buildRingIndex();
    bool contains(const Points& points, const Ring& ring, const Ring& other) const;

    void writePosition(const Points& points, size_t index);
    void writeRing(const Points& points, const Ring& ring, bool reversed);
    void writeNumber(double value);

    // Scratch kept from one conversion to the next, so that a run allocates rarely.
    std::string out;
    bool finite = true;
    std::vector<size_t> starts;
    std::vector<Ring> rings;
    std::vector<int> containers;        // per ring, the rings that contain it
    std::vector<size_t> containerStarts; // where each ring's entries begin in containers
    RingIndex index;
};
