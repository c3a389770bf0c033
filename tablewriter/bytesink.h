#pragma once

#include <QString>
#include <cstddef>

// Where a command's bytes go. write() takes all of the bytes or fails; after a
// failure errorString() gives the system's reason ("No space left on device").
// One thread at a time writes, not always the same one (see TableWriter).
class ByteSink
{
public:
    virtual ~ByteSink() = default;
    virtual bool write(const char* data, size_t size) = 0;
    virtual QString errorString() const = 0;

    bool write(const QByteArray& bytes) { return write(bytes.constData(), size_t(bytes.size())); }
};
