// The table writer as the run driver drives it: columns, then rows whose cells
// live only until the next row; one thread or several, every format.
#include "tablewriter/bytesink.h"
#include "host/cells.h"
#include "host/onerow.h"
#include "referencetext.h"
#include "tablewriter/tablewriter.h"

#include <QByteArray>
#include <QSet>
#include <QVector>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <regex>
#include <sched.h>
#include <vector>

namespace
{
class MemorySink : public ByteSink
{
public:
    bool write(const char* bytes, size_t size) override
    {
        text.append(bytes, size);
        ++writes;
        return true;
    }
    QString errorString() const override { return QString(); }

    std::string text;
    int writes = 0;
};

// Takes `room` bytes, then fails.
class FullSink : public ByteSink
{
public:
    explicit FullSink(size_t room) : room(room) {}
    bool write(const char* bytes, size_t size) override
    {
        if (full || size > room)
        {
            full = true;
            return false;
        }
        text.append(bytes, size);
        room -= size;
        return true;
    }
    QString errorString() const override { return full ? QStringLiteral("No space left on device") : QString(); }

    std::string text;

private:
    size_t room;
    bool full = false;
};

QByteArray stringCell(const QVector<ushort>& units)
{
    QByteArray cell(4, '\0');
    cell.truncate(Cells::writePrefix(cell.data(), quint32(units.size()) + 1));
    for (const ushort u : units)
        cell.append(char(u & 0xFF)).append(char(u >> 8));
    return cell;
}

QByteArray floatCell(double value)
{
    QByteArray cell(8, '\0');
    std::memcpy(cell.data(), &value, 8);
    return cell;
}

QByteArray keyCell(quint32 value)
{
    QByteArray cell(4, '\0');
    std::memcpy(cell.data(), &value, 4);
    return cell;
}

// A table of cells, and what the writer must make of it.
struct Table
{
    QVector<QString> names;
    QVector<MetaTypeColumn> types;
    QVector<QVector<QByteArray>> rows;

    std::string expected(TableFormat format, int rowCount = -1) const
    {
        std::string out;
        const bool json = format == TableFormat::Jsonl;
        const std::string end = json ? "}\n" : format == TableFormat::Csv ? "\r\n" : "\n";
        const char separator = format == TableFormat::Tsv ? '\t' : ',';
        if (!json)
        {
            for (int i = 0; i < names.size(); ++i)
                out += (i ? std::string(1, separator) : std::string()) + Reference::text(format, names.at(i));
            out += end;
        }
        for (int r = 0; r < (rowCount < 0 ? rows.size() : rowCount); ++r)
        {
            if (json)
                out += '{';
            const size_t rowStart = out.size();
            for (int i = 0; i < types.size(); ++i)
            {
                if (i)
                    out += separator;
                if (json)
                    out += Reference::text(format, names.at(i)) + ':';
                out += cellText(format, types.at(i), rows.at(r).at(i).constData());
            }
            // CSV readers skip a blank line: a row of one empty cell is "".
            if (format == TableFormat::Csv && types.size() == 1 && out.size() == rowStart)
                out += "\"\"";
            out += end;
        }
        return out;
    }

    // The host row of these columns, its cells not yet set.
    void describe(OneRow& row) const
    {
        row.setNumberOfColumns(types.size());
        row.setColName(names);
        for (int i = 0; i < types.size(); ++i)
            row.setMetaType(i, MetaInfo(types.at(i), -1));
    }

    // The table of these columns of this one (each name made unique by its place), in this order.
    Table picked(const std::vector<int>& columns) const
    {
        Table table;
        for (const int c : columns)
        {
            table.names.append(names.at(c) + QString::number(table.names.size()));
            table.types.append(types.at(c));
        }
        for (const QVector<QByteArray>& cells : rows)
        {
            QVector<QByteArray> chosen;
            for (const int c : columns)
                chosen.append(cells.at(c));
            table.rows.append(chosen);
        }
        return table;
    }

    static std::string cellText(TableFormat format, MetaTypeColumn type, const char* cell)
    {
        const std::string missing = format == TableFormat::Jsonl ? "null" : "";
        switch (type)
        {
        case MetaTypeString:
        {
            const QString text = Cells::stringCellText(cell);
            return text.isNull() ? missing : Reference::text(format, text);
        }
        case MetaTypeKey:
        {
            const quint32 key = Cells::keyCellValue(cell);
            return key == Cells::missingKey ? missing : std::to_string(key);
        }
        case MetaTypeFloat:
        {
            if (Cells::floatCellMissing(cell))
                return missing;
            const double value = Cells::floatCellValue(cell);
            const std::string text = Reference::number(value);
            return format == TableFormat::Jsonl && !std::isfinite(value) ? '"' + text + '"' : text;
        }
        }
        return std::string();
    }
};

// Drives the writer as the run driver does. Each row's cells are copied into one
// scratch area that is overwritten after the row, as the host reuses its cells.
template<typename Sink>
bool writeTable(const Table& table, Sink& sink, TableFormat format, int threads, int batchRows, int rowCount = -1)
{
    OneRow row;
    table.describe(row);
    TableWriter writer(sink, format, threads, batchRows);
    writer.columns(row);
    QByteArray scratch;
    for (int r = 0; r < (rowCount < 0 ? table.rows.size() : rowCount); ++r)
    {
        scratch.clear();
        QVector<int> offsets;
        for (const QByteArray& cell : table.rows.at(r))
        {
            offsets.append(scratch.size());
            scratch.append(cell);
        }
        for (int i = 0; i < offsets.size(); ++i)
            row.cellAddresses[i] = scratch.constData() + offsets.at(i);
        writer.consume(row);
        scratch.fill(char(0xA5));
    }
    return writer.finish();
}

const TableFormat formats[] = {TableFormat::Csv, TableFormat::Tsv, TableFormat::Jsonl};

// Rows rich in what formats differ on: every missing form, escapes, surrogates,
// whole and fractional numbers, NaN and infinities, and texts long enough to end
// a batch on their own.
Table oddTable(int rowCount)
{
    Table table;
    table.names = {QStringLiteral("text"), QStringLiteral("n, \"quoted\""), QStringLiteral("key"),
                   QStringLiteral("tab\there"), QStringLiteral("\u00e9t\u00e9")};
    table.types = {MetaTypeString, MetaTypeFloat, MetaTypeKey, MetaTypeString, MetaTypeFloat};
    std::mt19937_64 random(8);
    const ushort units[] = {'a', 'z', ' ', ',', '"', '\\', '\t', '\n', '\r', 0, 0x1F, 0xE9, 0x20AC, 0xD83D, 0xDE00};
    const double numbers[] = {0.0, -0.0, 1.0, 100000.0, -42.0, 0.5, 0.1, 1e20, 1e-7, 123.456,
                              9007199254740992.0, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::denorm_min()};
    for (int r = 0; r < rowCount; ++r)
    {
        QVector<QByteArray> cells;
        for (int text = 0; text < 2; ++text)
        {
            const quint64 form = random() % 10;
            QVector<ushort> value;
            if (form == 0)
            {
                cells.append(QByteArray(Cells::missingString, 1));
                continue;
            }
            const int length = form == 1 ? 0 : form == 2 && r % 500 == 0 ? 70000 : int(random() % 20);
            for (int i = 0; i < length; ++i)
                value.append(units[random() % (sizeof units / sizeof units[0])]);
            cells.append(stringCell(value));
        }
        const auto number = [&]() {
            const quint64 form = random() % 4;
            if (form == 0)
                return QByteArray(8, char(0xFF));
            if (form == 1)
                return floatCell(numbers[random() % (sizeof numbers / sizeof numbers[0])]);
            if (form == 2)
                return floatCell(double(qint64(random() % 2000000) - 1000000));
            double value;
            const quint64 bits = random();
            std::memcpy(&value, &bits, 8);
            return floatCell(value);
        };
        const QByteArray key = random() % 5 == 0 ? QByteArray(Cells::keyMissing, 4) : keyCell(quint32(random()));
        table.rows.append({cells.at(0), number(), key, cells.at(1), number()});
    }
    return table;
}
} // namespace

TEST(TableWriter, EveryFormatAsTheReferenceForms)
{
    const Table table = oddTable(3000);
    for (const TableFormat format : formats)
    {
        MemorySink sink;
        ASSERT_TRUE(writeTable(table, sink, format, 1, 4096));
        ASSERT_EQ(sink.text, table.expected(format)) << int(format);
    }
}

TEST(TableWriter, SmallTableTexts)
{
    Table table;
    table.names = {QStringLiteral("s"), QStringLiteral("f"), QStringLiteral("k")};
    table.types = {MetaTypeString, MetaTypeFloat, MetaTypeKey};
    table.rows = {{stringCell({'a', ','}), floatCell(100000.0), keyCell(7)},
                  {QByteArray(Cells::emptyString, 1), floatCell(-0.0), QByteArray(Cells::keyMissing, 4)},
                  {QByteArray(Cells::missingString, 1), QByteArray(8, char(0xFF)), keyCell(0)},
                  {stringCell({'x'}), floatCell(std::numeric_limits<double>::quiet_NaN()), keyCell(1)}};
    const struct
    {
        TableFormat format;
        std::string text;
    } cases[] = {
        {TableFormat::Csv, "s,f,k\r\n\"a,\",100000,7\r\n\"\",-0,\r\n,,0\r\nx,NaN,1\r\n"},
        {TableFormat::Tsv, "s\tf\tk\na,\t100000\t7\n\t-0\t\n\t\t0\nx\tNaN\t1\n"},
        {TableFormat::Jsonl, "{\"s\":\"a,\",\"f\":100000,\"k\":7}\n{\"s\":\"\",\"f\":-0,\"k\":null}\n"
                             "{\"s\":null,\"f\":null,\"k\":0}\n{\"s\":\"x\",\"f\":\"NaN\",\"k\":1}\n"},
    };
    for (const auto& c : cases)
        for (const int threads : {1, 3})
        {
            MemorySink sink;
            ASSERT_TRUE(writeTable(table, sink, c.format, threads, 2));
            EXPECT_EQ(sink.text, c.text) << threads;
        }
}

// A row whose only cell is missing is no blank line, which CSV readers skip.
TEST(TableWriter, OneEmptyCellIsAQuotedEmptyFieldInCsv)
{
    const struct
    {
        MetaTypeColumn type;
        QByteArray missing;
        QByteArray value;
        std::string csv;
        std::string tsv;
    } cases[] = {
        {MetaTypeString, QByteArray(Cells::missingString, 1), stringCell({'x'}), "c\r\n\"\"\r\nx\r\n\"\"\r\n", "c\n\nx\n\n"},
        {MetaTypeFloat, QByteArray(8, char(0xFF)), floatCell(2.5), "c\r\n\"\"\r\n2.5\r\n\"\"\r\n", "c\n\n2.5\n\n"},
        {MetaTypeKey, QByteArray(Cells::keyMissing, 4), keyCell(7), "c\r\n\"\"\r\n7\r\n\"\"\r\n", "c\n\n7\n\n"},
    };
    for (const auto& c : cases)
    {
        Table table;
        table.names = {QStringLiteral("c")};
        table.types = {c.type};
        table.rows = {{c.missing}, {c.value}, {c.missing}};
        for (const int threads : {1, 3})
        {
            SCOPED_TRACE(std::to_string(int(c.type)) + " threads " + std::to_string(threads));
            MemorySink csv, tsv;
            ASSERT_TRUE(writeTable(table, csv, TableFormat::Csv, threads, 2));
            EXPECT_EQ(csv.text, c.csv);
            ASSERT_TRUE(writeTable(table, tsv, TableFormat::Tsv, threads, 2));
            EXPECT_EQ(tsv.text, c.tsv);
        }
    }
}

TEST(TableWriter, NoRowsHeaderOnly)
{
    Table table;
    table.names = {QStringLiteral("a"), QStringLiteral("b c")};
    table.types = {MetaTypeString, MetaTypeKey};
    const struct
    {
        TableFormat format;
        std::string text;
    } cases[] = {{TableFormat::Csv, "a,b c\r\n"}, {TableFormat::Tsv, "a\tb c\n"}, {TableFormat::Jsonl, ""}};
    for (const auto& c : cases)
        for (const int threads : {1, 4})
        {
            MemorySink sink;
            ASSERT_TRUE(writeTable(table, sink, c.format, threads, 16));
            EXPECT_EQ(sink.text, c.text);
        }
}

// Workers format batches out of order; the bytes must be those of one thread,
// whatever the batch size and the worker count.
TEST(TableWriter, ThreadsWriteTheSameBytesAsOneThread)
{
    const Table table = oddTable(8000);
    for (const TableFormat format : formats)
    {
        MemorySink single;
        ASSERT_TRUE(writeTable(table, single, format, 1, 4096));
        for (const int threads : {2, 3, 5})
            for (const int batchRows : {1, 7, 1000, 4096})
            {
                MemorySink sink;
                ASSERT_TRUE(writeTable(table, sink, format, threads, batchRows));
                ASSERT_EQ(sink.text, single.text) << int(format) << ' ' << threads << ' ' << batchRows;
            }
    }
}

// Rows of numbers only, whose cells the workers get in padded pairs: an odd and
// an even count of columns, a Key among Floats and alone, give the rows' bytes
// with workers as without, and as the reference forms.
TEST(TableWriter, RowsOfNumbersOnlyThroughWorkers)
{
    const Table odd = oddTable(6000);
    const std::vector<int> columnSets[] = {{1, 2, 4}, {2, 1}, {2}, {1, 4, 2, 1, 2}};
    for (const std::vector<int>& columns : columnSets)
    {
        const Table table = odd.picked(columns);
        for (const TableFormat format : formats)
            for (const int threads : {1, 3})
                for (const int batchRows : {1, 7, 4096})
                {
                    MemorySink sink;
                    ASSERT_TRUE(writeTable(table, sink, format, threads, batchRows));
                    ASSERT_EQ(sink.text, table.expected(format))
                        << columns.size() << ' ' << int(format) << ' ' << threads << ' ' << batchRows;
                }
    }
}

// Rows of numbers whose cells stay where they are from row to row, as an
// action's value slots do, and which the workers get as one copy of the cells'
// bytes: laid out every way the copy must take apart, and cells that move now
// and then or lie too far apart for one copy.
TEST(TableWriter, RowsOfNumbersWhoseCellsStayPut)
{
    const Table odd = oddTable(3000);
    const int floats = 1, key = 2; // columns of oddTable
    struct Case
    {
        std::string what;
        std::vector<int> columns;
        std::vector<int> offsets; // of each cell in one slot area
        int moveEvery;            // every this many rows the second cell lies elsewhere (0: never)
    };
    std::vector<Case> cases = {
        {"8-byte slots, a Key among Floats", {floats, key, floats}, {0, 8, 16}, 0},
        {"ends on a Key", {floats, floats, key}, {0, 8, 16}, 0},
        {"a Float and a Key: 12 bytes", {floats, key}, {0, 8}, 0},
        {"Keys side by side", {key, key, key}, {0, 4, 8}, 0},
        {"cells in reverse order", {key, floats, floats}, {16, 8, 0}, 0},
        {"seventeen Floats", std::vector<int>(17, floats), {0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96, 104, 112, 120, 128}, 0},
        {"a cell that moves now and then", {floats, key, floats}, {0, 8, 16}, 3},
        {"too far apart for one copy", {floats, key}, {0, 16}, 0},
    };
    // Every count of cells in 8-byte slots that the workers' loops know as they
    // are compiled, and one past it.
    for (int count = 4; count <= 9; ++count)
    {
        Case c{std::to_string(count) + " cells in 8-byte slots", {}, {}, 0};
        for (int i = 0; i < count; ++i)
        {
            c.columns.push_back(i % 3 == 1 ? key : floats);
            c.offsets.push_back(8 * i);
        }
        cases.push_back(c);
    }
    for (const auto& c : cases)
    {
        const Table table = odd.picked(c.columns);
        for (const TableFormat format : formats)
            for (const int batchRows : {1, 7, 4096})
            {
                MemorySink sink;
                OneRow row;
                table.describe(row);
                std::vector<char> slotArea(256, char(0xA5));
                std::vector<char> elsewhere(8);
                TableWriter writer(sink, format, 3, batchRows);
                // Before any cell is set, as the run driver may.
                writer.columns(row);
                for (int r = 0; r < table.rows.size(); ++r)
                {
                    const QVector<QByteArray>& cells = table.rows.at(r);
                    for (int i = 0; i < cells.size(); ++i)
                    {
                        std::memcpy(slotArea.data() + c.offsets.at(size_t(i)), cells.at(i).constData(), size_t(cells.at(i).size()));
                        row.cellAddresses[i] = slotArea.data() + c.offsets.at(size_t(i));
                    }
                    if (c.moveEvery && r % c.moveEvery == 0)
                    {
                        // What the slot holds now is no cell's.
                        std::memcpy(elsewhere.data(), cells.at(1).constData(), size_t(cells.at(1).size()));
                        std::memset(slotArea.data() + c.offsets.at(1), 0x5A, size_t(cells.at(1).size()));
                        row.cellAddresses[1] = elsewhere.data();
                    }
                    writer.consume(row);
                }
                ASSERT_TRUE(writer.finish());
                ASSERT_TRUE(sink.text == table.expected(format)) << c.what << ' ' << int(format) << ' ' << batchRows;
            }
    }
}

// Number texts (the exact texts of Int64 and decimal columns) among numbers,
// as the reader lays them: the numbers in 8-byte slots that stay put, with the
// slot of each text's column between them left to another value, and the
// texts elsewhere, one after the other. Every form a text takes: the Int64
// extremes, a decimal with a sign and a scale, a form that is no JSON number,
// one CSV quotes, empty, missing, past the fast path's length (after which
// the rows go on in the general path), and a column of a number text alone.
// Every format, with workers or without, gives the reference forms: CSV and
// TSV as any text, JSON lines a number where the text has a number's form.
TEST(TableWriter, NumberTextsAmongNumbers)
{
    const std::vector<std::string> texts = {"-9223372036854775808", "9223372036854775807", "0", "-123.4500",
                                            "12345678901234567890123", "+5", "1,5", "007", "1e5", "-.5", "\xe9"};
    const std::string longText = "123456789012345678901234.5";
    const std::regex jsonNumber("-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?");
    const auto textCell = [](const std::string& text) {
        QVector<ushort> units;
        for (const char c : text)
            units.append(uchar(c));
        return stringCell(units);
    };
    const auto pick = [&](std::mt19937_64& random, int r, int longAt) {
        if (r == longAt)
            return textCell(longText);
        const quint64 form = random() % 16;
        if (form == 0)
            return QByteArray(Cells::missingString, 1);
        if (form == 1)
            return QByteArray(Cells::emptyString, 1);
        if (form < 6)
            return textCell(texts[random() % texts.size()]);
        return textCell(std::to_string(qint64(random()) >> (random() % 64)));
    };
    const auto cellText = [&](TableFormat format, MetaTypeColumn type, bool numberText, const char* cell) {
        if (!numberText || Cells::stringCellText(cell).isNull())
            return Table::cellText(format, type, cell);
        const std::string text = Cells::stringCellText(cell).toStdString();
        return format == TableFormat::Jsonl && std::regex_match(text, jsonNumber) ? text
                                                                                   : Table::cellText(format, type, cell);
    };
    const Table odd = oddTable(3000);
    struct Case
    {
        std::string what;
        std::vector<int> columns; // of oddTable; -1: a number text
        int longAt;               // the row of the long text (-1: none)
    };
    const Case cases[] = {
        {"an Int64 among numbers", {1, -1, 2, 4, 2}, -1},
        {"two number texts, one long midway", {-1, 1, 2, -1, 4}, 1700},
        {"a number text alone", {-1}, -1},
        {"a number text alone, one long", {-1}, 5},
    };
    for (const Case& c : cases)
    {
        Table table;
        std::vector<bool> isText;
        std::mt19937_64 random(31);
        QSet<QString> numberNames;
        for (const int column : c.columns)
        {
            table.names.append(QStringLiteral("c%1").arg(table.names.size()));
            table.types.append(column < 0 ? MetaTypeString : odd.types.at(column));
            isText.push_back(column < 0);
            if (column < 0)
                numberNames.insert(table.names.last());
        }
        for (int r = 0; r < odd.rows.size(); ++r)
        {
            QVector<QByteArray> cells;
            for (const int column : c.columns)
                cells.append(column < 0 ? pick(random, r, cells.isEmpty() ? c.longAt : -1) : odd.rows.at(r).at(column));
            table.rows.append(cells);
        }
        for (const TableFormat format : formats)
        {
            std::string expected;
            const bool json = format == TableFormat::Jsonl;
            const char separator = format == TableFormat::Tsv ? '\t' : ',';
            if (!json)
            {
                for (int i = 0; i < table.names.size(); ++i)
                    expected += (i ? std::string(1, separator) : std::string()) + table.names.at(i).toStdString();
                expected += format == TableFormat::Csv ? "\r\n" : "\n";
            }
            for (const QVector<QByteArray>& cells : table.rows)
            {
                std::string line = json ? "{" : "";
                for (int i = 0; i < cells.size(); ++i)
                    line += std::string(i && !json ? 1 : 0, separator) + (i && json ? "," : "") +
                            (json ? '"' + table.names.at(i).toStdString() + "\":" : "") +
                            cellText(format, table.types.at(i), isText[size_t(i)], cells.at(i).constData());
                if (format == TableFormat::Csv && line.empty())
                    line = "\"\"";
                expected += line + (json ? "}\n" : format == TableFormat::Csv ? "\r\n" : "\n");
            }
            for (const int threads : {1, 3})
                for (const int batchRows : {1, 7, 4096})
                {
                    MemorySink sink;
                    OneRow row;
                    table.describe(row);
                    std::vector<char> slotArea(8 * c.columns.size(), char(0xA5));
                    QByteArray textArea;
                    TableWriter writer(sink, format, threads, batchRows);
                    writer.setNumberTextColumns(numberNames);
                    writer.columns(row);
                    for (const QVector<QByteArray>& cells : table.rows)
                    {
                        textArea.clear();
                        QVector<int> offsets;
                        for (int i = 0; i < cells.size(); ++i)
                        {
                            offsets.append(textArea.size());
                            if (isText[size_t(i)])
                                textArea.append(cells.at(i));
                            else
                                std::memcpy(slotArea.data() + 8 * i, cells.at(i).constData(), size_t(cells.at(i).size()));
                        }
                        for (int i = 0; i < cells.size(); ++i)
                            row.cellAddresses[i] = isText[size_t(i)] ? textArea.constData() + offsets.at(i)
                                                                     : slotArea.data() + 8 * i;
                        writer.consume(row);
                        textArea.fill(char(0x5A));
                    }
                    ASSERT_TRUE(writer.finish());
                    ASSERT_TRUE(sink.text == expected) << c.what << ' ' << int(format) << ' ' << threads << ' ' << batchRows;
                }
        }
    }
}

// A run that stops early: what was delivered is written, and the workers end.
TEST(TableWriter, StopMidwayWritesWhatCame)
{
    const Table table = oddTable(5000);
    for (const int threads : {1, 4})
    {
        MemorySink sink;
        ASSERT_TRUE(writeTable(table, sink, TableFormat::Jsonl, threads, 64, 1234));
        EXPECT_EQ(sink.text, table.expected(TableFormat::Jsonl, 1234));
    }
}

// A full disk: the writer says so, writes nothing after the failure, and its
// workers end.
TEST(TableWriter, WriteFailureIsReportedAndEndsTheWorkers)
{
    const Table table = oddTable(20000);
    for (const int threads : {1, 2, 5})
    {
        FullSink sink(100000);
        OneRow row;
        table.describe(row);
        TableWriter writer(sink, TableFormat::Csv, threads, 100);
        writer.columns(row);
        for (const QVector<QByteArray>& cells : table.rows)
        {
            for (int i = 0; i < cells.size(); ++i)
                row.cellAddresses[i] = cells.at(i).constData();
            writer.consume(row);
        }
        EXPECT_FALSE(writer.finish());
        EXPECT_EQ(sink.errorString(), QStringLiteral("No space left on device"));
        EXPECT_LE(sink.text.size(), 100000u);
        EXPECT_EQ(table.expected(TableFormat::Csv).compare(0, sink.text.size(), sink.text), 0);
    }
}

// Destroyed without finish(): the rows that came are written all the same.
TEST(TableWriter, DestroyedWriterWritesWhatCame)
{
    const Table table = oddTable(3000);
    MemorySink sink;
    {
        OneRow row;
        table.describe(row);
        TableWriter writer(sink, TableFormat::Tsv, 4, 10);
        writer.columns(row);
        for (const QVector<QByteArray>& cells : table.rows)
        {
            for (int i = 0; i < cells.size(); ++i)
                row.cellAddresses[i] = cells.at(i).constData();
            writer.consume(row);
        }
    }
    EXPECT_EQ(sink.text, table.expected(TableFormat::Tsv));
}

// Columns that change during a run: later rows follow the new columns.
TEST(TableWriter, ColumnsThatChangeMidRun)
{
    for (const int threads : {1, 3})
    {
        MemorySink sink;
        OneRow row;
        row.setNumberOfColumns(1);
        row.setColName({QStringLiteral("a")});
        row.setMetaType(0, MetaInfo(MetaTypeKey, -1));
        TableWriter writer(sink, TableFormat::Jsonl, threads, 2);
        const QByteArray key = keyCell(5);
        const QByteArray number = floatCell(2.5);
        row.cellAddresses[0] = key.constData();
        writer.consume(row);
        writer.consume(row);
        writer.consume(row);
        row.setNumberOfColumns(2);
        row.setColName({QStringLiteral("a"), QStringLiteral("b")});
        row.setMetaType(0, MetaInfo(MetaTypeFloat, -1));
        row.setMetaType(1, MetaInfo(MetaTypeKey, -1));
        row.cellAddresses[0] = number.constData();
        row.cellAddresses[1] = key.constData();
        writer.consume(row);
        // Numbers still, the same count, a Key now a Float: read as a Float.
        row.setMetaType(1, MetaInfo(MetaTypeFloat, -1));
        row.cellAddresses[1] = number.constData();
        writer.consume(row);
        // The same count, another type: the cell is read as what it now is.
        const QByteArray text = stringCell({'x', 'y', 'z', 'w', 'v'});
        row.setMetaType(1, MetaInfo(MetaTypeString, -1));
        row.cellAddresses[1] = text.constData();
        writer.consume(row);
        ASSERT_TRUE(writer.finish());
        EXPECT_EQ(sink.text, "{\"a\":5}\n{\"a\":5}\n{\"a\":5}\n{\"a\":2.5,\"b\":5}\n{\"a\":2.5,\"b\":2.5}\n{\"a\":2.5,\"b\":\"xyzwv\"}\n");
    }
}

// A type set anew while the cells stay where they are is seen at the next row,
// on the one-copy path too: the writer tells types apart by the row's stamp.
TEST(TableWriter, TypesThatChangeUnderCellsThatStayPut)
{
    for (const int threads : {1, 3})
    {
        MemorySink sink;
        OneRow row;
        row.setNumberOfColumns(2);
        row.setColName({QStringLiteral("a"), QStringLiteral("b")});
        row.setMetaType(0, MetaInfo(MetaTypeFloat, -1));
        row.setMetaType(1, MetaInfo(MetaTypeFloat, -1));
        alignas(8) char area[16];
        row.cellAddresses[0] = area;
        row.cellAddresses[1] = area + 8;
        TableWriter writer(sink, TableFormat::Jsonl, threads, 4);
        const QByteArray half = floatCell(0.5), seven = keyCell(7);
        std::memcpy(area, half.constData(), 8);
        std::memcpy(area + 8, half.constData(), 8);
        for (int i = 0; i < 3; ++i)
            writer.consume(row);
        row.setMetaType(1, MetaInfo(MetaTypeKey, -1));
        std::memcpy(area + 8, seven.constData(), 4);
        writer.consume(row);
        writer.consume(row);
        // Set again to what it is: the same text.
        row.setMetaType(1, MetaInfo(MetaTypeKey, -1));
        writer.consume(row);
        ASSERT_TRUE(writer.finish());
        const std::string floats = "{\"a\":0.5,\"b\":0.5}\n", key = "{\"a\":0.5,\"b\":7}\n";
        EXPECT_EQ(sink.text, floats + floats + floats + key + key + key) << threads;
    }
}

// A row of no columns is still a row: an empty object, an empty line.
TEST(TableWriter, RowOfNoColumns)
{
    const struct
    {
        TableFormat format;
        std::string text;
    } cases[] = {{TableFormat::Csv, "\r\n\r\n\r\n"}, {TableFormat::Tsv, "\n\n\n"}, {TableFormat::Jsonl, "{}\n{}\n"}};
    for (const auto& c : cases)
        for (const int threads : {1, 3})
        {
            MemorySink sink;
            OneRow row;
            TableWriter writer(sink, c.format, threads, 1);
            writer.consume(row);
            writer.consume(row);
            ASSERT_TRUE(writer.finish());
            EXPECT_EQ(sink.text, c.text) << int(c.format) << ' ' << threads;
        }
}

// One worker per core beyond the first that the process may run on, at most
// 4, and for read's formatted output at most 6.
TEST(TableWriter, DefaultThreadsFollowTheCoresAvailable)
{
    cpu_set_t available;
    ASSERT_EQ(sched_getaffinity(0, sizeof available, &available), 0);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &available))
            cpus.push_back(cpu);
    const struct
    {
        size_t cores;
        int threads;
        int readThreads;
    } cases[] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {5, 5, 5}, {6, 5, 6}, {8, 5, 7}};
    for (const auto& c : cases)
    {
        if (c.cores > cpus.size())
            continue;
        cpu_set_t some;
        CPU_ZERO(&some);
        for (size_t i = 0; i < c.cores; ++i)
            CPU_SET(cpus[i], &some);
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        EXPECT_EQ(defaultThreadCount(), c.threads) << c.cores;
        EXPECT_EQ(defaultThreadCount(mostReadThreads), c.readThreads) << c.cores;
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof available, &available), 0);
}

// read's thread count, shared: the reader's workers image blocks (two or more),
// and from four workers on each side has half; small counts stay whole on both
// sides; text with two or three workers is formatted on the run thread.
TEST(TableWriter, ReadSharesItsThreads)
{
    const struct
    {
        int threads;
        int reading;
        int formatting;
        int readingText; // when the reader makes the text cells
        int formattingText;
    } cases[] = {{1, 1, 1, 1, 1},  {2, 2, 2, 2, 2},  {3, 3, 2, 3, 1},  {4, 3, 3, 4, 1},     {5, 3, 3, 4, 2},
                 {6, 4, 3, 5, 2},  {7, 4, 4, 5, 3},  {8, 5, 4, 6, 3},  {64, 33, 32, 43, 22}};
    for (const auto& c : cases)
    {
        const ThreadShare share = shareThreads(c.threads);
        EXPECT_EQ(share.reading, c.reading) << c.threads;
        EXPECT_EQ(share.formatting, c.formatting) << c.threads;
        const ThreadShare text = shareThreads(c.threads, true);
        EXPECT_EQ(text.reading, c.readingText) << c.threads;
        EXPECT_EQ(text.formatting, c.formattingText) << c.threads;
    }
}
