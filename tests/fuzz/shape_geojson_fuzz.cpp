// libFuzzer target of the shape converter: any bytes as a SpatialObj value. Under
// AddressSanitizer a read outside the value is caught, since libFuzzer hands the
// bytes over in a block of exactly their size. What is written must be JSON of the
// expected form: balanced brackets, no blanks, a known geometry type; and rings
// nested through the index must come out as when every ring is tried.
#include "yxdb/shapegeojson.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkGeometry(const std::string& text)
{
    static const char* const prefixes[] = {
        "{\"type\":\"Point\",\"coordinates\":[",      "{\"type\":\"MultiPoint\",\"coordinates\":[[",
        "{\"type\":\"LineString\",\"coordinates\":[[", "{\"type\":\"MultiLineString\",\"coordinates\":[[[",
        "{\"type\":\"Polygon\",\"coordinates\":[[[",   "{\"type\":\"MultiPolygon\",\"coordinates\":[[[[",
    };
    bool known = false;
    for (const char* prefix : prefixes)
        known = known || text.compare(0, std::strlen(prefix), prefix) == 0;
    check(known);
    int depth = 0;
    for (const char c : text)
    {
        check(c > ' ' && c < 0x7F);
        depth += c == '[' || c == '{' ? 1 : c == ']' || c == '}' ? -1 : 0;
        check(depth >= 0);
    }
    check(depth == 0 && text.back() == '}');
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ShapeGeoJson indexed, tried;
    indexed.indexedFrom = 2;
    tried.indexedFrom = SIZE_MAX;
    const char* shape = reinterpret_cast<const char*>(data);
    const ShapeGeoJson::Outcome outcome = indexed.convert(shape, size);
    check(tried.convert(shape, size) == outcome);
    if (outcome == ShapeGeoJson::Outcome::Written)
    {
        checkGeometry(indexed.text());
        check(indexed.text() == tried.text());
    }
    return 0;
}
