// libFuzzer target over the reader's whole road: the bytes become a .yxdb file,
// which the plug-in's ReadAlteryx action reads through the host's run driver into
// a sink that reads every cell, once on the run thread alone and once with
// workers ahead of it, which make the records' cells or only expand the blocks:
// both must give the same rows and messages.
#include "host/actionitem.h"
#include "host/cells.h"
#include "host/globalparameters.h"
#include "host/mainui.h"
#include "host/pluginregistry.h"
#include "host/rundriver.h"
#include "host/xmlnode.h"
#include "tests/fuzz/fuzzhost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace
{
class TouchingSink : public RowSink
{
public:
    void consume(const OneRow& row) override
    {
        for (int i = 0; i < row.numberOfColumns; ++i)
        {
            const char* cell = row.cellAddresses[i];
            if (row.getMetaType(i).type == MetaTypeString)
            {
                quint32 n;
                const int prefix = Cells::readPrefix(cell, &n);
                sum = sum * 31 + n;
                for (quint32 u = 0; u + 1 < n; ++u)
                    sum = sum * 31 + quint8(cell[prefix + 2 * u]) + 256u * quint8(cell[prefix + 2 * u + 1]);
            }
            else if (row.getMetaType(i).type == MetaTypeFloat)
            {
                quint64 v;
                std::memcpy(&v, cell, 8);
                sum = sum * 31 + v;
            }
            else
            {
                quint32 v;
                std::memcpy(&v, cell, 4);
                sum = sum * 31 + v;
            }
        }
        ++rows;
    }
    quint64 sum = 0;
    qint64 rows = 0;
};

FuzzHost host;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    host.start("vostrel-fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    // A header may promise any number of rows without columns; keep a run short.
    if (bytes.size() >= 112)
    {
        qint64 count;
        std::memcpy(&count, bytes.constData() + 104, 8);
        count = qFromLittleEndian(count);
        if (count > 20000)
        {
            count = qToLittleEndian<qint64>(20000);
            std::memcpy(bytes.data() + 104, &count, 8);
        }
    }
    QFile file(host.filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return 0;
    file.close();

    // The settings follow from the input's length, so that every decoder gets its turn.
    const unsigned flags = unsigned(size) & 127u;
    QString element = QStringLiteral("<Action fileName='%1'").arg(host.filePath);
    if (flags & 1)
        element += QStringLiteral(" int16ToKey='1'");
    if (flags & 2)
        element += QStringLiteral(" int32ToKey='1'");
    if (flags & 4)
        element += QStringLiteral(" int64ToKey='1'");
    if (flags & 8)
        element += QStringLiteral(" doBlob='1'");
    if (flags & 16)
        element += QStringLiteral(" encoding='1'");
    if (flags & 32)
        element += QStringLiteral(" detectEncoding='1'");
    if (flags & 64)
        element += QStringLiteral(" spatialAsGeoJSON='1'");

    struct Outcome
    {
        quint64 sum;
        qint64 rows;
        QStringList log;
        qint32 status;
    };
    const auto read = [&](const char* threads) {
        GlobalParameters parameters;
        std::unique_ptr<ActionItem> factoryAction(host.registry->createAction(QStringLiteral("ReadAlteryx")));
        const QString withThreads = element + QStringLiteral(" threads='%1'/>").arg(QLatin1String(threads));
        std::unique_ptr<ActionItem> action(factoryAction->createFromXML(XMLNode::parseString(withThreads), &parameters));
        TouchingSink sink;
        RunDriver driver(&parameters);
        driver.run({action.get()}, nullptr, &sink);
        return Outcome{sink.sum, sink.rows, MainUI::takeLog(), parameters.runStatus};
    };
    const Outcome alone = read("1");
    // Three threads make the cells ahead where the layout allows; two only
    // expand, and stream each block to the run thread.
    const Outcome ahead = read(size & 128 ? "2" : "3");
    if (alone.sum != ahead.sum || alone.rows != ahead.rows || alone.log != ahead.log || alone.status != ahead.status)
        qFatal("workers gave other rows or messages: %lld rows against %lld", static_cast<long long>(ahead.rows),
               static_cast<long long>(alone.rows));
    // Long runs would otherwise leave a file behind per process in the temporary folder.
    QFile::remove(host.filePath);
    return 0;
}
