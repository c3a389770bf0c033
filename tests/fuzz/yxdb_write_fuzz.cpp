// libFuzzer target over the writer's whole road: the bytes choose a table (its
// columns' types, sizes and scales, and values that fit them), which the plug-in's
// WriteAlteryx action writes through the host's run driver, on the run thread or
// with workers; the plug-in's ReadAlteryx reads the file back, and every cell must
// be the value written.
#include "host/actionitem.h"
#include "host/cells.h"
#include "host/globalparameters.h"
#include "host/mainui.h"
#include "host/pluginregistry.h"
#include "host/rowsource.h"
#include "host/rundriver.h"
#include "host/xmlnode.h"
#include "tests/fuzz/fuzzhost.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace
{
// One host serves every input of the process; its registry makes the actions and its filePath is
// the one file that each input writes and reads back.
FuzzHost host;

// Takes bytes from the input, zeros once it is used up.
class Bytes
{
public:
    Bytes(const uint8_t* data, size_t size) : data(data), size(size) {}
    // Running dry is no error. The columns can still be chosen from zeros, and a row that was
    // begun can be finished, since a zero makes valueFor return a missing value.
    quint8 next() { return at < size ? data[at++] : 0; }
    // The first byte taken becomes the highest: 01 02 gives 0x0102. If the input ends midway,
    // zeros fill the low bytes.
    quint64 number(int bytes)
    {
        quint64 v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | next();
        return v;
    }
    bool left() const { return at < size; }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

// The input picks a column's type by index modulo 17, so that number must change together with
// this list.
const char* const types[] = {"Bool", "Byte",  "Int16",  "Int32", "Int64",    "Float",     "Double", "FixedDecimal", "String",
                             "WString", "V_String", "V_WString", "Date", "Time", "DateTime", "Blob", "SpatialObj"};

// For size and scale, -1 means not given; the field entry then leaves the part out.
struct Column
{
    QString type;
    int size = -1;
    int scale = -1;
};

// Text of up to max bytes of UTF-8 (units for wide), without zero characters.
QString textFrom(Bytes& in, int max, bool wide)
{
    // The length comes from one byte, so it is at most 255 even where max is larger.
    const int length = max > 0 ? in.next() % (max + 1) : 0;
    QByteArray raw;
    // Setting the lowest bit makes each byte odd and therefore never zero. The bytes need not be
    // well-formed UTF-8.
    for (int i = 0; i < length; ++i)
        raw.append(char(in.next() | 1));
    QString text = QString::fromUtf8(raw);
    // Each ill-formed byte may become U+FFFD, which takes three bytes in UTF-8: three 0xFF bytes
    // grow to nine. The narrow text is therefore measured again after decoding and cut until it
    // fits.
    while (wide ? text.size() > max : text.toUtf8().size() > max)
        text.chop(1);
    // A split pair would not be one character any more.
    if (!text.isEmpty() && text.at(text.size() - 1).isHighSurrogate())
        text.chop(1);
    return text;
}

// Gives a value as the text handed to the writer. A null QString means missing, while an empty but
// non-null one is a value of its own. At least one byte is always asked for, so the caller's row
// loop makes progress.
QString valueFor(const Column& column, Bytes& in)
{
    const QString& t = column.type;
    if (in.next() % 8 == 0)
        return QString(); // missing
    if (t == QLatin1String("Bool"))
        return in.next() & 1 ? QStringLiteral("true") : QStringLiteral("false");
    if (t == QLatin1String("Byte"))
        return QString::number(in.next());
    if (t == QLatin1String("Int16"))
        return QString::number(qint16(in.number(2)));
    if (t == QLatin1String("Int32"))
        return QString::number(qint32(in.number(4)));
    if (t == QLatin1String("Int64"))
        return QString::number(qint64(in.number(8)));
    if (t == QLatin1String("Float") || t == QLatin1String("Double"))
    {
        double v;
        // Any bit pattern may come up, subnormals included. Infinities and NaN are replaced by the
        // low 32 bits taken as an integer.
        const quint64 bits = in.number(8);
        std::memcpy(&v, &bits, 8);
        if (!std::isfinite(v))
            v = double(qint32(bits));
        // The remainder by 1e30 keeps the value inside the range of float, where the conversion is
        // defined. Going through float rounds it first, so the text names a number that a Float
        // column can hold. Seventeen digits are enough to get the same double back from the text.
        if (t == QLatin1String("Float"))
            v = double(float(std::fmod(v, 1e30)));
        return QString::number(v, 'g', 17);
    }
    if (t == QLatin1String("FixedDecimal"))
    {
        // Two characters are kept for the sign and the point, and 15 digits are as many as a
        // double carries faithfully. The column's size is at least 3, so there is at least one
        // digit.
        const int digits = qMin(column.size - 2, 15);
        qint64 mantissa = qint64(in.number(8) % quint64(std::pow(10.0, qMax(digits, 1))));
        QString text = QString::number(mantissa);
        if (column.scale > 0)
        {
            // Zeros are added until one digit stands before the point. With scale 2, a mantissa of
            // 42 becomes 042 and then 0.42.
            while (text.size() <= column.scale)
                text.prepend(QLatin1Char('0'));
            text.insert(text.size() - column.scale, QLatin1Char('.'));
        }
        if (in.next() & 1)
            text.prepend(QLatin1Char('-'));
        // Padding and sign can still exceed the column: at size 3 and scale 1, a mantissa of 5
        // with a sign gives -0.5, four characters, so 0 is written instead.
        return text.size() <= column.size ? text : QStringLiteral("0");
    }
    // The size limits bytes of UTF-8 for the narrow types and UTF-16 units for the wide ones.
    if (t == QLatin1String("String") || t == QLatin1String("V_String"))
        return textFrom(in, column.size > 0 ? qMin(column.size, 600) : 600, false);
    if (t == QLatin1String("WString") || t == QLatin1String("V_WString"))
        return textFrom(in, column.size > 0 ? qMin(column.size, 600) : 600, true);
    // Two bytes reach at most 65535 days, so the dates run from 1900-01-01 to 2079-06-06. Day and
    // clock are both drawn before the type is looked at, so every type that gets this far uses up
    // the same five bytes for them.
    const QDate day = QDate(1900, 1, 1).addDays(qint64(in.number(2) % 80000));
    const QString clock = QStringLiteral("%1:%2:%3")
                              .arg(in.next() % 24, 2, 10, QLatin1Char('0'))
                              .arg(in.next() % 60, 2, 10, QLatin1Char('0'))
                              .arg(in.next() % 60, 2, 10, QLatin1Char('0'));
    if (t == QLatin1String("Date"))
        return day.toString(QStringLiteral("yyyy-MM-dd"));
    if (t == QLatin1String("Time"))
        return clock;
    if (t == QLatin1String("DateTime"))
        return day.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + clock;
    // Blob, SpatialObj: the reader's hexadecimal text, each byte's low digit first.
    const int length = in.next() % 40;
    // Empty but not null: a blob of no bytes, as opposed to a missing one.
    if (length == 0)
        return QStringLiteral("");
    QString hex = QStringLiteral("0x");
    for (int i = 0; i < length; ++i)
    {
        const quint8 b = in.next();
        // The byte 0x1A becomes A1.
        hex += QLatin1Char("0123456789ABCDEF"[b & 15]);
        hex += QLatin1Char("0123456789ABCDEF"[b >> 4]);
    }
    return hex;
}

// The cell as the reader gives it, in the text the value was written from.
QString cellText(const Column& column, const OneRow& row, int i)
{
    const char* cell = row.cellAddresses[i];
    switch (row.getMetaType(i).type)
    {
    case MetaTypeKey:
    {
        const quint32 key = Cells::keyCellValue(cell);
        if (key == Cells::missingKey)
            return QString();
        if (column.type == QLatin1String("Bool"))
            return key ? QStringLiteral("true") : QStringLiteral("false");
        return QString::number(key);
    }
    case MetaTypeFloat:
    {
        quint64 bits;
        std::memcpy(&bits, cell, 8);
        // Missing is one fixed bit pattern, so the bits are compared and not the doubles, whose
        // comparison treats NaN and signed zeros specially.
        if (bits == Cells::missingFloatBits)
            return QString();
        double v;
        std::memcpy(&v, cell, 8);
        return QString::number(v, 'g', 17);
    }
    case MetaTypeString:
        break;
    }
    return Cells::stringCellText(cell);
}

// Checks each row as it arrives against the row written at the same position. A difference ends
// the process through qFatal, which libFuzzer reports together with the input. Rows that never
// arrive cannot be noticed here; the caller compares index with the number written after the run.
class ComparingSink : public RowSink
{
public:
    ComparingSink(const QVector<Column>& columns, const QVector<QVector<QString>>& rows) : columns(columns), rows(rows) {}
    void consume(const OneRow& row) override
    {
        // This has to come first: the lookups below would be out of range for a surplus row or
        // column.
        if (index >= rows.size() || row.numberOfColumns != columns.size())
            qFatal("the file has other rows or columns than written");
        for (int i = 0; i < columns.size(); ++i)
        {
            const QString written = rows.at(index).at(i);
            const QString read = cellText(columns.at(i), row, i);
            // A value written as missing must be read as missing; an empty text does not count as
            // the same.
            bool same = written.isNull() ? read.isNull() : read == written;
            const QString& t = columns.at(i).type;
            if (!same && !written.isNull() && !read.isNull() && t != QLatin1String("Bool") &&
                (t.startsWith(QLatin1String("Int")) || t == QLatin1String("Float") || t == QLatin1String("Double") ||
                 t == QLatin1String("FixedDecimal")))
            {
                // Numbers come back as doubles: Int64 rounded, decimals as the reader parses them.
                const double w = written.toDouble();
                const double r = read.toDouble();
                // The tolerance is relative, so a written zero must come back as exactly zero. The
                // Int64 9007199254740993 is read as 9007199254740992: the texts differ, but both
                // parse to the same double.
                same = std::fabs(w - r) <= 1e-15 * std::fabs(w);
            }
            if (!same)
                qFatal("row %d column %d (%s): wrote '%s', read '%s'", index, i, qPrintable(t), qPrintable(written),
                       qPrintable(read));
        }
        ++index;
    }
    int index = 0;

private:
    QVector<Column> columns;
    QVector<QVector<QString>> rows;
};
} // namespace

// libFuzzer calls this once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    host.start("vostrel-write-fuzz");
    return 0;
}

// The bytes are used in order: column count, each column's type and sizes, the thread choice, then
// the values. Empty input still makes a table, of one Bool column and no rows, which must survive
// the round trip too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes in(data, size);
    const int columnCount = 1 + in.next() % 12;
    QVector<Column> columns;
    QVector<QString> names;
    QStringList fields;
    for (int i = 0; i < columnCount; ++i)
    {
        Column column;
        column.type = QLatin1String(types[in.next() % 17]);
        if (column.type == QLatin1String("FixedDecimal"))
        {
            column.size = 3 + in.next() % 30;
            // The scale runs from 0 to size - 2, which leaves room for the point and a digit
            // before it.
            column.scale = in.next() % (column.size - 1);
        }
        else if (column.type.contains(QLatin1String("String")))
            column.size = 1 + in.next() % 300;
        columns << column;
        names << QStringLiteral("c%1").arg(i);
        // Entries look like c0=FixedDecimal:7:2, c1=V_String:40 or c2=Int32. A scale of 0 is
        // written out, since only a negative one means not given.
        QString entry = names.last() + QLatin1Char('=') + column.type;
        if (column.size > 0)
            entry += QLatin1Char(':') + QString::number(column.size);
        if (column.scale >= 0)
            entry += QLatin1Char(':') + QString::number(column.scale);
        fields << entry;
    }
    const bool threads = in.next() & 1;
    QVector<QVector<QString>> rows;
    // Input is checked only between rows, so the last row may be completed with missing values.
    // The limit keeps one input from taking too long.
    while (in.left() && rows.size() < 2000)
    {
        QVector<QString> row;
        for (const Column& column : columns)
            row << valueFor(column, in);
        rows << row;
    }

    GlobalParameters parameters;
    std::unique_ptr<ActionItem> factoryWriter(host.registry->createAction(QStringLiteral("WriteAlteryx")));
    const QString element = QStringLiteral("<Action fileName='%1' fields='%2' threads='%3'/>")
                                .arg(host.filePath, fields.join(QLatin1Char(',')), threads ? QStringLiteral("3") : QStringLiteral("1"));
    std::unique_ptr<ActionItem> writer(factoryWriter->createFromXML(XMLNode::parseString(element), &parameters));
    RowSource source(names, rows);
    RunDriver driver(&parameters);
    const RunResult written = driver.run({writer.get()}, &source, nullptr);
    // The values were made to fit their columns, so a refusal by the writer counts as a failure of
    // the test.
    if (written.failed)
        qFatal("a table of fitting values was refused: %s", qPrintable(written.log.join(QLatin1Char('\n'))));

    std::unique_ptr<ActionItem> factoryReader(host.registry->createAction(QStringLiteral("ReadAlteryx")));
    std::unique_ptr<ActionItem> reader(factoryReader->createFromXML(
        XMLNode::parseString(QStringLiteral("<Action fileName='%1' doBlob='1'/>").arg(host.filePath)), &parameters));
    ComparingSink sink(columns, rows);
    const RunResult read = RunDriver(&parameters).run({reader.get()}, nullptr, &sink);
    // The sink has compared the rows that came; this catches a file that ends early.
    if (read.failed || sink.index != rows.size())
        qFatal("the reader refused the file or lost rows: %s", qPrintable(read.log.join(QLatin1Char('\n'))));
    MainUI::takeLog();
    QFile::remove(host.filePath);
    return 0;
}
