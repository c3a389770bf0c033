// One PEM cell through both extraction modes (certificates with the audit
// columns), with and without the boundary lines, and through the inventory
// with one row per certificate. The bytes are the cell's
// text, one byte per UTF-16 unit, as libcrypto will see them; PEM files make
// good seeds.
#include "actions/signaturecrypto/actionsignaturecrypto.h"
#include "host/rowsource.h"
#include "host/rundriver.h"

#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>

namespace
{
class DiscardingSink : public RowSink
{
public:
    void consume(const OneRow& row) override
    {
        for (int i = 0; i < row.numberOfColumns; ++i)
            if (!row.cellAddresses[i])
                std::abort();
        ++rows;
    }
    int rows = 0;
};

void runOnce(const QString& settings, const QString& cell, bool rowPerCertificate = false)
{
    GlobalParameters parameters;
    ActionSignatureCrypto action(XMLNode::parseString(settings), &parameters);
    RowSource source({QStringLiteral("PEM")}, {{cell}});
    DiscardingSink sink;
    RunDriver driver(&parameters);
    const RunResult result = driver.run({&action}, &source, &sink);
    // Every input row comes out (once for each certificate it holds, with one
    // row per certificate), whatever its text; a run fails only without libcrypto.
    if (result.failed || sink.rows < 1 || (!rowPerCertificate && sink.rows != 1))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication application(*argc, *argv);
    // An empty system trust store, so that each input costs no store loading.
    qputenv("SSL_CERT_FILE", "/nonexistent");
    qputenv("SSL_CERT_DIR", "/nonexistent");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString cell = QString::fromLatin1(reinterpret_cast<const char*>(data), int(size));
    for (const char* addBE : {"0", "1"})
    {
        runOnce(QStringLiteral("<Action col='PEM' addBE='%1' auditColumns='1'/>").arg(QLatin1String(addBE)), cell);
        runOnce(QStringLiteral("<Action col='PEM' job='1' nCertif='3' addBE='%1'/>").arg(QLatin1String(addBE)), cell);
    }
    runOnce(QStringLiteral("<Action col='PEM' addBE='0' extractExtension='0' inventoryColumns='1' "
                           "oneRowPerCertificate='1' asOf='2026-06-01'/>"),
            cell, true);
    return 0;
}
