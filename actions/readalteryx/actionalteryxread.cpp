#include "actionalteryxread.h"

#include "actions/shared/actionshared.h"
#include "host/helpandicons.h"

#include <QPixmap>

ActionAlteryxRead::ActionAlteryxRead(XMLNode node, GlobalParameters* parameters)
    : ActionItem(node, parameters)
{
    inputPinCount = 0;
    viewMode = 0;
    outputPinCount = 1;
    fileName = xmltoa(node.getAttribute(QStringLiteral("fileName"), nullptr));
    int16ToKey = xmltob(node.getAttribute(QStringLiteral("int16ToKey"), nullptr), 0) != 0;
    int32ToKey = xmltob(node.getAttribute(QStringLiteral("int32ToKey"), nullptr), 0) != 0;
    int64ToKey = xmltob(node.getAttribute(QStringLiteral("int64ToKey"), nullptr), 0) != 0;
    doBlob = xmltob(node.getAttribute(QStringLiteral("doBlob"), nullptr), 0) != 0;
    encoding = xmltoi(node.getAttribute(QStringLiteral("encoding"), nullptr), 0);
    // Absent or not a positive number: as many as the machine suits.
    detectEncoding = xmltob(node.getAttribute(QStringLiteral("detectEncoding"), nullptr), 0) != 0;
    // Absent or not a positive number: as many as the machine suits.
    threads = qMax(0, xmltoi(node.getAttribute(QStringLiteral("threads"), nullptr), 0));
    spatialAsGeoJSON = xmltob(node.getAttribute(QStringLiteral("spatialAsGeoJSON"), nullptr), 0) != 0;
}

ActionAlteryxRead::~ActionAlteryxRead()
{
    // An action deleted after a failed run still holds that run's buffers: the reader releases them.
}

const char* ActionAlteryxRead::getTypeName()
{
    return "ReadAlteryx";
}

QPixmap* ActionAlteryxRead::getIcon(double size)
{
    static QPixmap pixmap;
    static void* handle = nullptr;
    return renderSVG(size, QStringLiteral(":/Vostrel/alteryxRead.svg"), &pixmap, &handle);
}

QString ActionAlteryxRead::getDescription()
{
    return QStringLiteral("Read a .yxdb file");
}

void ActionAlteryxRead::showHelp()
{
    openHelp(QStringLiteral("5_2_29_read_yxdb_alteryx_file"), QString());
}

QStringList ActionAlteryxRead::getFileTypes() const
{
    return QStringList{QStringLiteral("yxdb")};
}

QStringList ActionAlteryxRead::getCategories()
{
    return ActionShared::categories();
}

QStringList ActionAlteryxRead::getKeywords()
{
    static const QStringList keywords{QStringLiteral("in"),     QStringLiteral("read"),  QStringLiteral(".yxdb"),
                                      QStringLiteral("alteryx"), QStringLiteral("load"),  QStringLiteral("input"),
                                      QStringLiteral("import"), QStringLiteral("file")};
    return keywords;
}

void ActionAlteryxRead::saveSettings(SettingsStream& stream, QString text)
{
    saveAI(stream, text, encoding != 0 ? 2.4 : 2.29);
    stream << QStringLiteral(" fileName='") << ActionShared::xmlTool().toXML(fileName) << QStringLiteral("'");
    if (int16ToKey)
        stream << QStringLiteral(" int16ToKey='1'");
    if (int32ToKey)
        stream << QStringLiteral(" int32ToKey='1'");
    if (int64ToKey)
        stream << QStringLiteral(" int64ToKey='1'");
    if (doBlob)
        stream << QStringLiteral(" doBlob='1'");
    if (encoding != 0)
        stream << QStringLiteral(" encoding='1'");
    if (detectEncoding)
        stream << QStringLiteral(" detectEncoding='1'");
    if (threads != 0)
        stream << QStringLiteral(" threads='") << QString::number(threads) << QStringLiteral("'");
    if (spatialAsGeoJSON)
        stream << QStringLiteral(" spatialAsGeoJSON='1'");
    stream << QStringLiteral("/>\n");
}

ActionItem* ActionAlteryxRead::createFromXML(XMLNode node, GlobalParameters* parameters)
{
    return new (std::nothrow) ActionAlteryxRead(node, parameters);
}
