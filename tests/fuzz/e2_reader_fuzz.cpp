// libFuzzer target over the e2 layout's format half: the bytes are an e2 file,
// opened and read to its last record with every value's bytes touched, and each
// record written in the classic form, every byte of it touched. A file read
// whole must have given the index's record count. Then read again from its
// middle record, found by the index, the records before it in its block skipped,
// of that block first only the part that holds them and one more: the rest is
// expanded when the record after it is read, and the read ends as the whole one.
#include "yxdb/e2classicform.h"
#include "yxdb/e2records.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char*>(data), int(size));
    buffer.open(QIODevice::ReadOnly);
    E2Description description;
    QString message;
    if (readE2Description(buffer, QStringLiteral("fuzz.yxdb"), &description, &message))
        return message.isEmpty() ? (std::abort(), 0) : 0;
    DirectE2BlockSource blocks(&buffer, description.firstBlockAt, description.indexAt);
    E2RecordReader reader(description, QStringLiteral("fuzz.yxdb"), &blocks);
    E2ClassicForm form;
    const bool formed = !form.start(description.columns, QStringLiteral("fuzz.yxdb"), &message);
    volatile unsigned sum = 0;
    while (const E2Value* values = reader.next())
    {
        for (int i = 0; i < description.columns.size(); ++i)
        {
            const E2Value& v = values[i];
            for (qint64 k = 0; k < v.size; ++k)
                sum = sum * 31 + uint8_t(v.data[k]);
            sum = sum + unsigned(v.integer) + unsigned(v.hundredths) + unsigned(v.kind);
        }
        if (!formed)
            continue;
        if (form.write(values, reader.recordsRead(), &message))
        {
            if (message.isEmpty())
                std::abort();
            continue;
        }
        if (form.recordEnd() - form.recordStart() < form.fixedSize() + 4)
            std::abort();
        for (const char* p = form.recordStart(); p != form.recordEnd(); ++p)
            sum = sum * 31 + uint8_t(*p);
    }
    if (reader.failed() == reader.message().isEmpty() || reader.recordsRead() > description.recordCount ||
        (!reader.failed() && reader.recordsRead() != description.recordCount))
        std::abort();

    const qint64 middle = description.recordCount / 2;
    E2Start start;
    if (middle == 0 || findE2Start(buffer, QStringLiteral("fuzz.yxdb"), description, middle, &start, &message))
        return 0;
    if (start.recordsBefore > middle || !buffer.seek(start.blockAt))
        std::abort();
    DirectE2BlockSource rest(&buffer, start.blockAt, description.indexAt, middle - start.recordsBefore + 1);
    E2RecordReader window(description, QStringLiteral("fuzz.yxdb"), &rest, start);
    const qint64 skipped = window.skip(middle - start.recordsBefore);
    // Fewer only after a failure: the index counts at least as many.
    if (skipped > middle - start.recordsBefore || (skipped < middle - start.recordsBefore && !window.failed()))
        std::abort();
    while (window.next())
        ;
    if (window.failed() == window.message().isEmpty() || window.recordsRead() > description.recordCount)
        std::abort();
    if (!reader.failed() && (window.failed() || window.recordsRead() != description.recordCount))
        std::abort();
    return 0;
}
