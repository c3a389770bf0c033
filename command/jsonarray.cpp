/*
 * Turns a stream of JSON lines into one array without holding a line in memory; pieces may be cut
 * anywhere, since the state carries over between calls. A newline is held back until more data or
 * close() decides what it becomes: "{}\n{}\n" goes out as "[\n{}", ",\n{}" and finally "\n]\n".
 */
#include "jsonarray.h"

#include <cstring>

bool JsonArray::write(const char* data, size_t size, const HandOn& handOn)
{
    if (size == 0)
        return true;
    if (!opened)
    {
        opened = true;
        if (!handOn("[\n", 2))
            return false;
    }
    const char* const end = data + size;
    while (data < end)
    {
        if (lineEnded && !handOn(",\n", 2))
            return false;
        const char* newline = static_cast<const char*>(std::memchr(data, '\n', size_t(end - data)));
        const char* lineEnd = newline ? newline : end;
        if (lineEnd > data && !handOn(data, size_t(lineEnd - data)))
            return false;
        lineEnded = newline != nullptr;
        data = newline ? newline + 1 : end;
    }
    return true;
}

bool JsonArray::close(const HandOn& handOn)
{
    if (!opened)
        return handOn("[]\n", 3);
    return handOn(lineEnded ? "\n]\n" : "]\n", lineEnded ? 3 : 2);
}
