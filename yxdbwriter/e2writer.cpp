#include "e2writer.h"

#include <QBuffer>
#include <QIODevice>
#include <QXmlStreamWriter>
#include <QtEndian>
#include <cstring>
#include <snappy.h>

namespace E2Writer
{
namespace
{
QByteArray le(quint64 value, int width)
{
    QByteArray bytes(width, Qt::Uninitialized);
    for (int i = 0; i < width; ++i)
        bytes[i] = char(value >> (8 * i));
    return bytes;
}

QByteArray tagged(quint8 tag, const QByteArray& rest = QByteArray())
{
    return QByteArray(1, char(tag)) + rest;
}
} // namespace

QByteArray snappy(const QByteArray& bytes)
{
    std::string out;
    snappy::Compress(bytes.constData(), size_t(bytes.size()), &out);
    return QByteArray(out.data(), int(out.size()));
}

QByteArray metadata(const QVector<Column>& columns)
{
    QByteArray text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.writeStartElement(QStringLiteral("RecordInfo"));
    for (const Column& column : columns)
    {
        xml.writeStartElement(QStringLiteral("Field"));
        xml.writeAttribute(QStringLiteral("name"), column.name);
        if (column.size >= 0)
            xml.writeAttribute(QStringLiteral("size"), QString::number(column.size));
        if (column.scale >= 0)
            xml.writeAttribute(QStringLiteral("scale"), QString::number(column.scale));
        xml.writeAttribute(QStringLiteral("source"), QStringLiteral("E2Writer"));
        xml.writeAttribute(QStringLiteral("type"), column.type);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    text += '\n';
    return text;
}

namespace Values
{
QByteArray text(const QByteArray& utf8)
{
    return utf8.size() <= 127 ? tagged(quint8(0x80 | utf8.size()), utf8) : longText(utf8);
}

QByteArray longText(const QByteArray& utf8)
{
    return tagged(0x01, le(quint64(utf8.size()), 2) + utf8);
}

QByteArray integer(quint64 value)
{
    if (value == 0)
        return zero();
    return integerOfWidth(value, value <= 0xFF ? 1 : value <= 0x7FFF ? 2 : 4);
}

QByteArray integerOfWidth(quint64 value, int width)
{
    return tagged(width == 1 ? 0x07 : width == 2 ? 0x08 : 0x09, le(value, width));
}

QByteArray zero()
{
    return tagged(0x06);
}

QByteArray singleFloat(float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return tagged(0x0B, le(bits, 4));
}

QByteArray doubleValue(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return tagged(0x0C, le(bits, 8));
}

QByteArray date(qint64 days)
{
    return tagged(0x0D, le(quint64(days), 3));
}

QByteArray dateTime(qint64 day, qint64 hundredths)
{
    return tagged(0x0E, le(quint64(day) << 24 | quint64(hundredths), 6));
}

QByteArray boolean(bool value)
{
    return tagged(value ? 0x15 : 0x14);
}

QByteArray decimal(const QByteArray& text, int scale)
{
    QByteArray digits;
    for (char c : text)
        if (c >= '0' && c <= '9')
            digits += c;
    // No leading zero; the zero is scale + 1 zeros.
    while (digits.startsWith('0'))
        digits.remove(0, 1);
    if (digits.isEmpty())
        digits = QByteArray(scale + 1, '0');
    const int x = digits.size() - 1;
    if (digits.size() % 2)
        digits += '0'; // the nibble past the last digit
    QByteArray packed;
    for (int i = 0; i < digits.size(); i += 2)
        packed += char((digits.at(i) - '0') << 4 | (digits.at(i + 1) - '0'));
    const quint8 y = quint8((scale & 0x7F) | (text.startsWith('-') ? 0x80 : 0));
    return tagged(0x04, QByteArray(1, char(x)) + char(y) + packed);
}

QByteArray spatial(const QByteArray& shape)
{
    return tagged(0x03, le(quint64(shape.size()), 2) + shape);
}

QByteArray inBlobBlock(quint8 tag, qint64 offset)
{
    return tagged(tag, le(quint64(offset), 8));
}

QByteArray null(quint8 tag)
{
    return tagged(tag);
}
} // namespace Values
} // namespace E2Writer

namespace E2Writer
{
FileWriter::FileWriter(QIODevice* out, const QVector<Column>& columns, const Options& options)
    : out(out), options(options)
{
    const QByteArray meta = options.metadata.isEmpty() ? metadata(columns) : options.metadata;
    QByteArray header("Alteryx e2 Database file");
    header += QByteArray(40, ' ');
    header += QByteArray("\x08\x02\x44\x00\x01\x00\x00\x40", 8);
    header += QByteArray(24, '\0');
    header += le(quint64(meta.size()), 4);
    write(header + meta);
}

void FileWriter::write(const QByteArray& bytes)
{
    if (out->write(bytes) != bytes.size())
        failed = true;
    at += bytes.size();
}

void FileWriter::addRecord(const QByteArray& values, bool refersToBlob)
{
    addRawRecord(quint32(values.size()) | (refersToBlob ? 0x80000000u : 0), values);
}

void FileWriter::addRawRecord(quint32 lengthWord, const QByteArray& bytes)
{
    if (pending.size() + 4 + bytes.size() > options.blockSize && pendingCount > 0)
        cutBlock();
    pending += le(lengthWord, 4);
    pending += bytes;
    pendingRefers = pendingRefers || (lengthWord & 0x80000000u);
    ++pendingCount;
    ++records;
}

void FileWriter::cutBlock()
{
    if (pendingCount == 0)
        return;
    const QByteArray decoded = le(quint64(pending.size()) | (pendingRefers ? 0x80000000u : 0), 4) +
                               le(quint64(pendingCount), 4) + pending;
    const QByteArray stream = snappy(decoded);
    entries.append({at, pendingCount});
    write(QByteArray(1, '\x02') + le(quint64(stream.size() + 1), 4) + char(options.codec) + stream);
    pending.clear();
    pendingCount = 0;
    pendingRefers = false;
}

qint64 FileWriter::addBlobBlock(const QByteArray& bytes)
{
    const qint64 offset = at;
    const QByteArray stream = snappy(bytes);
    QByteArray unknown(16, '\0');
    for (int i = 0; i < 16; ++i)
        unknown[i] = char(offset * 31 + i);
    write(QByteArray(1, '\x01') + le(quint64(stream.size() + 1), 4) + le(quint64(bytes.size()), 4) + unknown +
          char(options.codec) + stream);
    return offset;
}

qint64 FileWriter::addSpatialBlock(quint8 type, const QByteArray& bytes)
{
    cutBlock();
    const qint64 offset = at;
    if (type == 4)
        spatialIndexAt = offset;
    const QByteArray stream = snappy(bytes);
    write(QByteArray(1, char(type)) + le(quint64(stream.size() + 1), 4) + le(quint64(bytes.size()), 4) +
          char(options.codec) + stream);
    return offset;
}

void FileWriter::addRawBytes(const QByteArray& bytes)
{
    cutBlock();
    write(bytes);
}

bool FileWriter::finish()
{
    cutBlock();
    QByteArray index(1, '\0');
    index += le(quint64(spatialIndexAt), 8);
    QVector<QPair<qint64, qint64>> listed = entries;
    if (options.listMissingBlock)
        listed.append({at, 1});
    qint64 total = 0;
    for (const auto& entry : listed)
    {
        index += le(quint64(entry.first), 8) + le(quint64(entry.second), 4);
        total += entry.second;
    }
    index += le(quint64(listed.size()), 8) + le(quint64(total), 8) + "YXE2";
    write(index);
    return !failed;
}

QByteArray fileBytes(const QVector<Column>& columns, const QVector<QByteArray>& records, const Options& options)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    FileWriter writer(&buffer, columns, options);
    for (const QByteArray& record : records)
        writer.addRecord(record);
    writer.finish();
    return buffer.data();
}
} // namespace E2Writer
