// Reads every record of an e2 file through the format library (its opening,
// blocks and values, on one thread), touching every value: the format half's own
// cost beside the floor of yxdb_e2_floor.
//
//   yxdb_e2_records FILE.yxdb
// Prints the records read; exit status 1 with the message when the file is refused.
#include "yxdb/e2records.h"

#include <QFile>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: yxdb_e2_records FILE.yxdb\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    QFile file(path);
    E2Description description;
    QString message;
    if (!file.open(QIODevice::ReadOnly))
        message = QStringLiteral("Cannot open file '%1'").arg(path);
    else if (!readE2Description(file, path, &description, &message))
    {
        DirectE2BlockSource blocks(&file, description.firstBlockAt, description.indexAt);
        E2RecordReader reader(description, path, &blocks);
        unsigned long long sum = 0;
        while (const E2Value* values = reader.next())
            for (int i = 0; i < description.columns.size(); ++i)
                sum += quint64(values[i].size) + quint64(values[i].integer) + quint64(values[i].real);
        message = reader.message();
        if (message.isEmpty())
        {
            std::printf("%lld records (%llu)\n", reader.recordsRead(), sum);
            return 0;
        }
    }
    std::fprintf(stderr, "yxdb_e2_records: %s\n", qPrintable(message));
    return 1;
}
