/*
 * Describes a file of either layout through one call: the signature picks the e2 or the classic
 * reader, whose columns and record count are copied only when it returns false. A failed read
 * therefore leaves no columns and a count of -1, though e2 already tells the layout.
 */
#include "filedescription.h"

#include "yxdb/e2file.h"

#include <QFile>

YxdbFileDescription describeYxdbFile(const QString& path)
{
    YxdbFileDescription described;
    QFile file(path);
    QString unused;
    if (!file.open(QIODevice::ReadOnly))
        return described;
    described.e2 = deviceHasE2Signature(file);
    if (described.e2)
    {
        E2Description description;
        if (!readE2Description(file, path, &description, &unused))
        {
            described.columns = description.description.columns;
            described.recordCount = description.recordCount;
        }
        return described;
    }
    YxdbDescription description;
    if (!readYxdbDescription(file, path, &description, &unused))
    {
        described.columns = description.columns;
        described.recordCount = description.header.recordCount;
    }
    return described;
}
