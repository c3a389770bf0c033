#pragma once

#include <cstddef>
#include <functional>

// JSON lines written as one JSON array of them, streamed: "[", the objects
// separated by ",\n", then "]". Each newline byte ends an object (JSON text
// escapes its own), and what is written ends with whole lines.
class JsonArray
{
public:
    using HandOn = std::function<bool(const char* data, size_t size)>;

    bool write(const char* data, size_t size, const HandOn& handOn);
    // "]" after the last object, or "[]" when there was none.
    bool close(const HandOn& handOn);

private:
    bool opened = false;
    bool lineEnded = false; // a newline held back: a separator or the end
};
