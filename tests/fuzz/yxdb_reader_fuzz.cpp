// libFuzzer target over the reader's whole road: the bytes become a .yxdb file,
// which the plug-in's ReadAlteryx action reads through the host's run driver into
// a sink that reads every cell.
#include "actionitem.h"
#include "cells.h"
#include "globalparameters.h"
#include "mainui.h"
#include "pluginregistry.h"
#include "rundriver.h"
#include "xmlnode.h"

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
                for (quint32 u = 0; u + 1 < n; ++u)
                    sum += quint8(cell[prefix + 2 * u]) + quint8(cell[prefix + 2 * u + 1]);
            }
            else
            {
                quint32 v;
                std::memcpy(&v, cell, 4);
                sum += v;
            }
        }
    }
    quint64 sum = 0;
};

PluginRegistry* registry = nullptr;
QString filePath;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static int argc = 1;
    static char name[] = "yxdb_reader_fuzz";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QCoreApplication(argc, argv);
    registry = new PluginRegistry;
    if (!registry->load(QStringLiteral(VOSTREL_PLUGIN_PATH)))
        qFatal("cannot load the plug-in: %s", qPrintable(registry->error()));
    filePath = QDir::tempPath() + QStringLiteral("/vostrel-fuzz-%1.yxdb").arg(getpid());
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
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return 0;
    file.close();

    // The settings follow from the input's length, so that every decoder gets its turn.
    const unsigned flags = unsigned(size) & 127u;
    QString element = QStringLiteral("<Action fileName='%1'").arg(filePath);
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
    element += QStringLiteral("/>");

    GlobalParameters parameters;
    std::unique_ptr<ActionItem> factoryAction(registry->createAction(QStringLiteral("ReadAlteryx")));
    std::unique_ptr<ActionItem> action(factoryAction->createFromXML(XMLNode::parseString(element), &parameters));
    TouchingSink sink;
    RunDriver driver(&parameters);
    driver.run({action.get()}, nullptr, &sink);
    MainUI::takeLog();
    // Long runs would otherwise leave a file behind per process in the temporary folder.
    QFile::remove(filePath);
    return 0;
}
