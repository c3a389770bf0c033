#pragma once

#include "tablewriter/bytesink.h"

#include <QString>
#include <memory>

class GzipStream;
class JsonArray;
class QFileDevice;

// The one owner of a command's output, which closes it once. "-" (or no path)
// is standard output, written as it comes. A regular file is written to a
// temporary file beside it that replaces it only at commit(), so a failed or
// interrupted run leaves the target as it was; a device or a pipe (/dev/null,
// a FIFO) is written directly. A path ending in ".gz" (any case) is written
// gzip-compressed.
class Output : public ByteSink
{
public:
    explicit Output(const QString& path = QString());
    ~Output() override; // discards what was not committed
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Opens the target for writing; false with errorString() set.
    bool open();
    // What is written is JSON lines, which the target gets as one JSON array.
    void writeJsonArray();
    bool write(const char* data, size_t size) override;
    using ByteSink::write;
    QString errorString() const override { return failure; }

    // Makes what was written the target's content; false with errorString().
    bool commit();
    // Drops what was written: an existing target stays untouched.
    void discard();
    // For an end forced on another thread while no write goes on: removes the
    // temporary file if it has a name (where the folder cannot hold an unnamed
    // one, the system removes an unnamed one with the process).
    void abandon();

    bool isStandardOutput() const { return standardOutput; }
    // The path as given, or "standard output".
    QString name() const;
    qint64 bytesWritten() const { return written; }

private:
    // To the descriptor, through the compression if any.
    bool send(const char* data, size_t size);
    // Ends the JSON array and the compressed stream.
    bool finishStreams();

    QString path;
    bool standardOutput;
    std::unique_ptr<QFileDevice> file;
    QString failure;
    qint64 written = 0;
    bool committed = false;
    std::unique_ptr<JsonArray> array;
    std::unique_ptr<GzipStream> gzip;
};

// The system's text for an errno value.
QString systemReason(int error);
