/*
 * Converts one shape's bytes to GeoJSON text in the member buffer out. convert reads the type and
 * hands the bytes to one converter per kind, which checks the counts against the length before any
 * coordinate is read. Line and polygon shapes share convertParts, which fills starts; polygons go
 * on to convertPolygon, which measures the rings, has nestRings link holes to outer rings, and
 * then writes. Writers do not stop at a coordinate that is not finite: writeNumber clears finite,
 * and the converter turns that into Invalid at the end. The scratch members are refilled by each
 * conversion, so one object cannot serve two conversions at once.
 */
#include "shapegeojson.h"

#include <QtEndian>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace
{
// Copied with memcpy because a shape may start at any address, where a direct load through a
// qint32 pointer would need alignment.
qint32 readI32(const char* p)
{
    qint32 v;
    std::memcpy(&v, p, 4);
    return qFromLittleEndian(v);
}

// The byte order is put right on the integer, before the bits become a double, so no double ever
// holds swapped bytes.
double readDouble(const char* p)
{
    quint64 bits;
    std::memcpy(&bits, p, 8);
    bits = qFromLittleEndian(bits);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

struct XY
{
    double x, y;
};

// Positions are x, y pairs of 16 bytes. The index is not checked here: the converters have
// compared the whole array with the length beforehand.
XY pointAt(const char* xy, size_t index)
{
    return {readDouble(xy + 16 * index), readDouble(xy + 16 * index + 8)};
}

// Shape types by their 2D kind: 1 point, 3 line, 5 polygon, 8 multipoint.
int baseKind(qint32 type, bool* hasZ)
{
    *hasZ = type >= 11 && type <= 18;
    // For example 13 and 23 both become 3, and only 13 sets hasZ. 20 becomes 10, which is no kind
    // and gives 0.
    const qint32 kind = type > 20 ? type - 20 : type > 10 ? type - 10 : type;
    if (type < 1 || type > 28 || (kind != 1 && kind != 3 && kind != 5 && kind != 8))
        return 0;
    return kind;
}

// Type at 0, bounds at 4 to 35 (never read), part count at 36, point count at 40; the part starts
// follow at 44. A multipoint has only the point count, at 36, so its positions begin at 40.
constexpr size_t partsHeader = 44;
constexpr size_t multiPointHeader = 40;
} // namespace

ShapeGeoJson::Outcome ShapeGeoJson::convert(const char* shape, size_t length)
{
    if (length == 0)
        return Outcome::Missing;
    if (length < 4)
        return Outcome::Invalid;
    const qint32 type = readI32(shape);
    if (type == 0)
        return Outcome::Missing;
    bool hasZ;
    switch (baseKind(type, &hasZ))
    {
    case 1:
        return convertPoint(shape, length, hasZ);
    case 8:
        return convertMultiPoint(shape, length, hasZ);
    case 3:
        return convertParts(shape, length, hasZ, false);
    case 5:
        return convertParts(shape, length, hasZ, true);
    default:
        return Outcome::Invalid;
    }
}

ShapeGeoJson::Outcome ShapeGeoJson::convertPoint(const char* shape, size_t length, bool hasZ)
{
    // 4 bytes of type and 16 of x and y make 20; a Z adds 8. A point has no Z range, so its z
    // follows y directly at 20.
    if (length < (hasZ ? 28u : 20u))
        return Outcome::Invalid;
    const Points points{shape + 4, hasZ ? shape + 20 : nullptr};
    out.clear();
    finite = true;
    out += "{\"type\":\"Point\",\"coordinates\":";
    writePosition(points, 0);
    out += '}';
    return finite ? Outcome::Written : Outcome::Invalid;
}

ShapeGeoJson::Outcome ShapeGeoJson::convertMultiPoint(const char* shape, size_t length, bool hasZ)
{
    if (length < multiPointHeader)
        return Outcome::Invalid;
    const qint32 count = readI32(shape + 36);
    if (count < 0)
        return Outcome::Invalid;
    if (count == 0)
        return Outcome::Missing;
    const quint64 n = quint64(count);
    // Computed in 64 bits, since 16 times a large 32-bit count would not fit in 32. Three points
    // with Z: xyEnd is 40 + 48 = 88, the z values start at 104 and end is 128.
    const quint64 xyEnd = multiPointHeader + 16 * n;
    // The Z range (two doubles) comes before the z values.
    const quint64 end = hasZ ? xyEnd + 16 + 8 * n : xyEnd;
    if (end > length)
        return Outcome::Invalid;
    const Points points{shape + multiPointHeader, hasZ ? shape + xyEnd + 16 : nullptr};
    out.clear();
    finite = true;
    if (n == 1)
    {
        out += "{\"type\":\"Point\",\"coordinates\":";
        writePosition(points, 0);
    }
    else
    {
        out += "{\"type\":\"MultiPoint\",\"coordinates\":[";
        for (size_t i = 0; i < n; ++i)
        {
            if (i)
                out += ',';
            writePosition(points, i);
        }
        out += ']';
    }
    out += '}';
    return finite ? Outcome::Written : Outcome::Invalid;
}

ShapeGeoJson::Outcome ShapeGeoJson::convertParts(const char* shape, size_t length, bool hasZ, bool polygon)
{
    if (length < partsHeader)
        return Outcome::Invalid;
    const qint32 partCount = readI32(shape + 36);
    const qint32 pointCount = readI32(shape + 40);
    if (partCount < 0 || pointCount < 0)
        return Outcome::Invalid;
    // Tested before the part count, so a shape with neither parts nor points is Missing, while
    // points without a part are Invalid.
    if (pointCount == 0)
        return Outcome::Missing;
    if (partCount == 0)
        return Outcome::Invalid;
    const quint64 parts = quint64(partCount);
    const quint64 n = quint64(pointCount);
    // Two parts and ten points: positions run from 52 to 212; with Z, the range takes 16 bytes and
    // the z values end at 308.
    const quint64 xyStart = partsHeader + 4 * parts;
    const quint64 xyEnd = xyStart + 16 * n;
    const quint64 end = hasZ ? xyEnd + 16 + 8 * n : xyEnd;
    if (end > length)
        return Outcome::Invalid;

    // After this loop the starts rise strictly from 0 and stay below n. Everything later relies on
    // it: each part has at least one point, so "last - first" and "first + count - 1" cannot wrap
    // around.
    starts.clear();
    for (size_t i = 0; i < parts; ++i)
    {
        const qint32 start = readI32(shape + partsHeader + 4 * i);
        // The first part starts at 0, every part holds a point of its own.
        if ((i == 0 && start != 0) || (i > 0 && qint64(start) <= qint64(starts.back())) || quint64(start) >= n)
            return Outcome::Invalid;
        starts.push_back(size_t(start));
    }
    const Points points{shape + xyStart, hasZ ? shape + xyEnd + 16 : nullptr};
    if (polygon)
        return convertPolygon(points, size_t(n));

    out.clear();
    finite = true;
    const bool multi = parts > 1;
    out += multi ? "{\"type\":\"MultiLineString\",\"coordinates\":[" : "{\"type\":\"LineString\",\"coordinates\":";
    for (size_t p = 0; p < parts; ++p)
    {
        const size_t first = starts[p];
        // A part ends where the next begins, the last one at the point count: starts 0 and 3 with
        // five points give 0 to 2 and 3 to 4.
        const size_t last = p + 1 < parts ? starts[p + 1] : size_t(n);
        // This can return with out half written, which is why text() counts only after Written.
        if (last - first < 2)
            return Outcome::Invalid;
        if (p)
            out += ',';
        out += '[';
        for (size_t i = first; i < last; ++i)
        {
            if (i > first)
                out += ',';
            writePosition(points, i);
        }
        out += ']';
    }
    if (multi)
        out += ']';
    out += '}';
    return finite ? Outcome::Written : Outcome::Invalid;
}

// Needs the starts as convertParts checked them. All rings are measured before any is nested, and
// all are nested before writing, because the opening text depends on how many polygons result.
ShapeGeoJson::Outcome ShapeGeoJson::convertPolygon(const Points& points, size_t pointCount)
{
    rings.clear();
    for (size_t p = 0; p < starts.size(); ++p)
    {
        Ring ring;
        ring.first = starts[p];
        ring.count = (p + 1 < starts.size() ? starts[p + 1] : pointCount) - ring.first;
        const XY a = pointAt(points.xy, ring.first);
        const XY b = pointAt(points.xy, ring.first + ring.count - 1);
        // Z counts too: a ring that meets itself in x and y but at another height is open and gets
        // its first position repeated.
        ring.open = a.x != b.x || a.y != b.y ||
                    (points.z && readDouble(points.z + 8 * ring.first) !=
                                     readDouble(points.z + 8 * (ring.first + ring.count - 1)));
        // Three distinct stored points pass, as closing makes them four; three stored points of
        // which the last repeats the first do not.
        if (ring.count + (ring.open ? 1 : 0) < 4)
            return Outcome::Invalid;
        // Shoelace over the ring, closing edge included, from its first point so that a
        // small ring far from the origin keeps its digits; bounds for the containment tests.
        double twiceArea = 0;
        ring.minX = ring.maxX = a.x;
        ring.minY = ring.maxY = a.y;
        // Starting from the last point makes the first step the closing edge. It adds nothing,
        // because the first point is the origin here. The square (0,0), (4,0), (4,4), (0,4) sums
        // to 16 + 16 = 32, so its area is +16; stored the other way round it is -16.
        XY previous{b.x - a.x, b.y - a.y};
        for (size_t i = 0; i < ring.count; ++i)
        {
            const XY c = pointAt(points.xy, ring.first + i);
            const XY d{c.x - a.x, c.y - a.y};
            twiceArea += previous.x * d.y - d.x * previous.y;
            ring.minX = std::min(ring.minX, c.x);
            ring.maxX = std::max(ring.maxX, c.x);
            ring.minY = std::min(ring.minY, c.y);
            ring.maxY = std::max(ring.maxY, c.y);
            previous = d;
        }
        ring.area = twiceArea / 2;
        ring.depth = 0;
        ring.parent = -1;
        ring.firstHole = ring.lastHole = ring.nextHole = -1;
        rings.push_back(ring);
    }
    // A lone ring keeps depth 0 and parent -1, which already makes it an outer ring.
    if (rings.size() > 1)
        nestRings(points);

    // Counted by parent, not by depth, so that a hole without an outer ring gets its own polygon.
    // A parent never has a parent itself, so there is at least one polygon.
    size_t polygons = 0;
    for (const Ring& ring : rings)
        polygons += ring.parent < 0 ? 1 : 0;
    out.clear();
    finite = true;
    const bool multi = polygons > 1;
    out += multi ? "{\"type\":\"MultiPolygon\",\"coordinates\":[" : "{\"type\":\"Polygon\",\"coordinates\":";
    bool firstPolygon = true;
    for (size_t r = 0; r < rings.size(); ++r)
    {
        if (rings[r].parent >= 0)
            continue;
        if (!firstPolygon)
            out += ',';
        firstPolygon = false;
        out += '[';
        // Counter-clockwise outside, clockwise holes.
        writeRing(points, rings[r], rings[r].area < 0);
        for (int h = rings[r].firstHole; h >= 0; h = rings[size_t(h)].nextHole)
        {
            out += ',';
            writeRing(points, rings[size_t(h)], rings[size_t(h)].area > 0);
        }
        out += ']';
    }
    if (multi)
        out += ']';
    out += '}';
    return finite ? Outcome::Written : Outcome::Invalid;
}

// Works in two passes, because choosing a parent needs the final depth of every candidate. For A
// around B around C in stored order, containers is 0, 0, 1 and containerStarts 0, 0, 1, 3: the
// depths are 0, 1, 2, so B becomes a hole of A and C an outer ring.
void ShapeGeoJson::nestRings(const Points& points)
{
    const size_t count = rings.size();
    containers.clear();
    containerStarts.assign(1, 0);
    const bool indexed = count >= indexedFrom && buildRingIndex();
    for (size_t i = 0; i < count; ++i)
    {
        const size_t start = containers.size();
        if (indexed)
        {
            // Only the rings whose bounds may hold the first point: the cell's and the large ones.
            const XY p = pointAt(points.xy, rings[i].first);
            // The first point's cell is enough: contains rejects a ring whose bounds miss that
            // point, and a ring whose bounds hold it was entered in this cell or is in large.
            const size_t cell = index.cellOf(p.x, p.y);
            for (size_t k = index.cellStarts[cell]; k < index.cellStarts[cell + 1]; ++k)
                if (index.entries[k] != int(i) && contains(points, rings[i], rings[size_t(index.entries[k])]))
                    containers.push_back(index.entries[k]);
            for (const int j : index.large)
                if (j != int(i) && contains(points, rings[i], rings[size_t(j)]))
                    containers.push_back(j);
            // In stored order, as without the index, so that equal areas choose alike.
            std::sort(containers.begin() + std::ptrdiff_t(start), containers.end());
        }
        else
        {
            for (size_t j = 0; j < count; ++j)
            {
                if (j != i && contains(points, rings[i], rings[j]))
                    containers.push_back(int(j));
            }
        }
        containerStarts.push_back(containers.size());
        rings[i].depth = int(containerStarts[i + 1] - containerStarts[i]);
    }
    // A hole belongs to the smallest outer ring around it; one around none stands alone.
    for (size_t i = 0; i < count; ++i)
    {
        if (rings[i].depth % 2 == 0)
            continue;
        double smallest = 0;
        for (size_t k = containerStarts[i]; k < containerStarts[i + 1]; ++k)
        {
            const Ring& candidate = rings[size_t(containers[k])];
            const double area = std::fabs(candidate.area);
            // A negative parent lets the first candidate in whatever its area, so smallest needs
            // no special start value. The strict comparison leaves equal areas with the ring
            // stored first.
            if (candidate.depth % 2 == 0 && (rings[i].parent < 0 || area < smallest))
            {
                rings[i].parent = containers[k];
                smallest = area;
            }
        }
        // Each outer ring's holes in stored order.
        if (rings[i].parent >= 0)
        {
            // Appends at the tail: the first hole goes into firstHole, a later one into the
            // nextHole of the hole before it.
            Ring& outer = rings[size_t(rings[i].parent)];
            (outer.lastHole < 0 ? outer.firstHole : rings[size_t(outer.lastHole)].nextHole) = int(i);
            outer.lastHole = int(i);
        }
    }
}

size_t ShapeGeoJson::RingIndex::cellOf(double x, double y) const
{
    const auto at = [](double v, double low, double width, size_t cells) {
        // Clamping matters at the upper edge too: with low 0, width 10 and 4 cells, 40 gives 4 and
        // is put in cell 3. Lookup and entry share this rounding, so they agree on the cell.
        const double k = std::floor((v - low) / width);
        return k < 0 ? size_t(0) : k >= double(cells) ? cells - 1 : size_t(k);
    };
    return at(y, minY, cellHeight, rowCount) * columnCount + at(x, minX, cellWidth, columnCount);
}

// A grid over the rings' bounds, about one ring a cell; a ring covering more than a
// few cells is kept apart and tried for every point. False: bounds not finite.
bool ShapeGeoJson::buildRingIndex()
{
    RingIndex& g = index;
    g.minX = rings[0].minX, g.minY = rings[0].minY;
    double maxX = rings[0].maxX, maxY = rings[0].maxY;
    for (const Ring& ring : rings)
    {
        g.minX = std::min(g.minX, ring.minX), g.minY = std::min(g.minY, ring.minY);
        maxX = std::max(maxX, ring.maxX), maxY = std::max(maxY, ring.maxY);
    }
    const double spanX = maxX - g.minX, spanY = maxY - g.minY;
    // A span can also overflow to infinity between finite bounds. nestRings then tries every pair
    // instead.
    if (!std::isfinite(spanX) || !std::isfinite(spanY))
        return false;
    // About as many cells as rings, near square, whatever the shape of the bounds.
    const double cells = double(rings.size());
    const auto clamp = [](double n) { return size_t(std::min(1024.0, std::max(1.0, std::ceil(n)))); };
    if (spanX > 0 && spanY > 0)
    {
        // 100 rings over 400 by 100 give sqrt(400) = 20 columns and 5 rows, cells of 20 by 20. The
        // clamp keeps each side between 1 and 1024, also when the ratio of the spans is extreme.
        g.columnCount = clamp(std::sqrt(cells * spanX / spanY));
        g.rowCount = clamp(cells / double(g.columnCount));
    }
    else
    {
        g.columnCount = spanX > 0 ? clamp(cells) : 1;
        g.rowCount = spanY > 0 ? clamp(cells) : 1;
    }
    // Without a span there is one cell in that direction, and the width 1 avoids a division by
    // zero in cellOf.
    g.cellWidth = spanX > 0 ? spanX / double(g.columnCount) : 1;
    g.cellHeight = spanY > 0 ? spanY / double(g.rowCount) : 1;
    constexpr size_t largeFrom = 16;
    g.cellStarts.assign(g.columnCount * g.rowCount + 1, 0);
    g.large.clear();
    // Twice over the rings: counts per cell, then the entries in their places.
    for (int pass = 0; pass < 2; ++pass)
    {
        if (pass == 1)
        {
            // The first pass counted each cell one place further on, so running sums give the
            // starts: counts 2, 0, 1 are held as 0, 2, 0, 1 and become 0, 2, 2, 3.
            for (size_t c = 1; c < g.cellStarts.size(); ++c)
                g.cellStarts[c] += g.cellStarts[c - 1];
            g.entries.assign(g.cellStarts.back(), 0);
            // A separate write position per cell, so that cellStarts stays intact for the lookups.
            g.filled.assign(g.cellStarts.begin(), g.cellStarts.end() - 1);
        }
        for (size_t r = 0; r < rings.size(); ++r)
        {
            const size_t low = g.cellOf(rings[r].minX, rings[r].minY), high = g.cellOf(rings[r].maxX, rings[r].maxY);
            const size_t x0 = low % g.columnCount, y0 = low / g.columnCount;
            const size_t x1 = high % g.columnCount, y1 = high / g.columnCount;
            // Limits a ring to 16 entries: 4 by 4 cells are entered, 5 by 4 are not. Both passes
            // must skip the same rings, or the entries would not match the counts.
            if ((x1 - x0 + 1) * (y1 - y0 + 1) > largeFrom)
            {
                if (pass == 1)
                    g.large.push_back(int(r));
                continue;
            }
            for (size_t y = y0; y <= y1; ++y)
                for (size_t x = x0; x <= x1; ++x)
                {
                    const size_t cell = y * g.columnCount + x;
                    if (pass == 0)
                        ++g.cellStarts[cell + 1];
                    else
                        g.entries[g.filled[cell]++] = int(r);
                }
        }
    }
    return true;
}

// Whether other holds ring: its first point, or the next one while a point lies
// on other's boundary. A ring lying wholly on other's boundary is not held.
bool ShapeGeoJson::contains(const Points& points, const Ring& ring, const Ring& other) const
{
    for (size_t t = 0; t < ring.count; ++t)
    {
        const XY p = pointAt(points.xy, ring.first + t);
        // Outside the bounds is neither inside nor on the boundary.
        if (p.x < other.minX || p.x > other.maxX || p.y < other.minY || p.y > other.maxY)
            return false;
        bool inside = false;
        bool onBoundary = false;
        // Starts with the closing edge, so open and closed rings are handled alike; in a closed
        // ring that edge is a single point and never a crossing.
        XY a = pointAt(points.xy, other.first + other.count - 1);
        for (size_t i = 0; i < other.count; ++i)
        {
            const XY b = pointAt(points.xy, other.first + i);
            // Zero means p is on the line through a and b; the range tests then limit it to the
            // segment itself.
            const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
            if (cross == 0 && p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) &&
                p.y <= std::max(a.y, b.y))
            {
                onBoundary = true;
                break;
            }
            // Counts crossings of a ray to the right of p. Treating only one end as strictly above
            // counts a shared vertex once and skips horizontal edges, so the division below never
            // has a zero divisor. For (1,1) in a square from 0 to 4 only the right edge counts:
            // one crossing, inside.
            if ((a.y > p.y) != (b.y > p.y))
            {
                const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
                if (p.x < x)
                    inside = !inside;
            }
            a = b;
        }
        if (!onBoundary)
            return inside;
    }
    // Reached when every point was on the boundary, so two identical rings do not hold each other.
    return false;
}

void ShapeGeoJson::writePosition(const Points& points, size_t index)
{
    const XY p = pointAt(points.xy, index);
    out += '[';
    writeNumber(p.x);
    out += ',';
    writeNumber(p.y);
    if (points.z)
    {
        out += ',';
        writeNumber(readDouble(points.z + 8 * index));
    }
    out += ']';
}

void ShapeGeoJson::writeRing(const Points& points, const Ring& ring, bool reversed)
{
    out += '[';
    // The closed ring's positions: its stored points, then the first again when open.
    const size_t positions = ring.count + (ring.open ? 1 : 0);
    for (size_t k = 0; k < positions; ++k)
    {
        if (k)
            out += ',';
        // An open ring of three points has four positions. Forward gives points 0, 1, 2, 0 and
        // reversed 0, 2, 1, 0: both begin and end on the first point.
        const size_t i = reversed ? positions - 1 - k : k;
        writePosition(points, ring.first + (i == ring.count ? 0 : i));
    }
    out += ']';
}

void ShapeGeoJson::writeNumber(double value)
{
    // JSON has no text for infinity or NaN. The gap left in out does no harm, since the converter
    // then returns Invalid.
    if (!std::isfinite(value))
    {
        finite = false;
        return;
    }
    // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308,
    // so 32 always suffice and the error code needs no test.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, size_t(result.ptr - text));
}
