#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Where a table's bytes go. write() takes every byte or fails; after a failure
// reason() says why, and nothing more is written. It is called by one thread at
// a time, not always the same one.
class ByteSink
{
public:
    virtual ~ByteSink();
    // False when the bytes could not all be written.
    virtual bool write(const char* bytes, size_t size) = 0;
    virtual std::string reason() const = 0;
};

// A stdio stream, flushed after every write so that a failure shows at once.
// The caller opens and closes the stream.
class FileSink : public ByteSink
{
public:
    explicit FileSink(FILE* out) : out(out) {}

    bool write(const char* bytes, size_t size) override;
    std::string reason() const override { return failure; }

private:
    FILE* out;
    std::string failure;
};
