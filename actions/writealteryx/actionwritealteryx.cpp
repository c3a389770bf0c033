/*
 * Holds the action's settings and what the editor shows of it: name, icon, help, keywords and
 * panel. The constructor reads the settings from XML attributes and saveSettings() writes them
 * back, leaving out optional ones at their default, so both must agree on attribute names and
 * defaults.
 */
#include "actionwritealteryx.h"

#include "actions/shared/actionshared.h"
#include "fieldtable.h"
#include "host/helpandicons.h"
#include "interface_actionwritealteryx.h"
#include "rowencoder.h"
#include "targetcacherelease.h"
#include "yxdbwriter/recordencoder.h"
#include "yxdbwriter/streamwriter.h"

#include <QPixmap>
#include <QSaveFile>
#include <new>

ActionWriteAlteryx::ActionWriteAlteryx(XMLNode node, GlobalParameters* parameters) : ActionItem(node, parameters)
{
    inputPinCount = 1;
    outputPinCount = 1;
    viewMode = 0;
    fileName = xmltoa(node.getAttribute(QStringLiteral("fileName"), nullptr));
    fields = xmltoa(node.getAttribute(QStringLiteral("fields"), nullptr));
    // Just the exact word "missing" turns this on; another value or no attribute leaves it off.
    badValuesAsMissing = xmltoa(node.getAttribute(QStringLiteral("onBadValue"), nullptr)) == QLatin1String("missing");
    // A negative count becomes 0, the automatic choice, and is then not saved.
    threads = qMax(0, xmltoi(node.getAttribute(QStringLiteral("threads"), nullptr), 0));
    // toLongLong gives 0 for text that is no number, so "abc" and "-5" both end as 0, not known.
    expectedRecords = qMax<qint64>(0, xmltoa(node.getAttribute(QStringLiteral("expectedRecords"), nullptr)).toLongLong());
}

ActionWriteAlteryx::~ActionWriteAlteryx()
{
    // Inside a destructor this call reaches this class's own version, not that of a derived class.
    freeRunMemory();
}

const char* ActionWriteAlteryx::getTypeName()
{
    return "WriteAlteryx";
}

UpdateClassWidget* ActionWriteAlteryx::createPropertiesWidget(QWidget* parent)
{
    // Gives null, not an exception, when memory runs out; createFromXML() does the same.
    return new (std::nothrow) Interface_ActionWriteAlteryx(parent, this);
}

QPixmap* ActionWriteAlteryx::getIcon(double size)
{
    // Static, so all actions of this type share one pixmap and one handle.
    static QPixmap pixmap;
    static void* handle = nullptr;
    return renderSVG(size, QStringLiteral(":/Vostrel/alteryxWrite.svg"), &pixmap, &handle);
}

QString ActionWriteAlteryx::getDescription()
{
    return QStringLiteral("Write a .yxdb file");
}

void ActionWriteAlteryx::showHelp()
{
    openHelp(QStringLiteral("5_2_33_write_yxdb_alteryx_file"), QString());
}

QStringList ActionWriteAlteryx::getFileTypes() const
{
    return QStringList{QStringLiteral("yxdb")};
}

QStringList ActionWriteAlteryx::getCategories()
{
    return ActionShared::categories();
}

QStringList ActionWriteAlteryx::getKeywords()
{
    static const QStringList keywords{QStringLiteral("out"),    QStringLiteral("write"),   QStringLiteral(".yxdb"),
                                      QStringLiteral("alteryx"), QStringLiteral("save"),   QStringLiteral("output"),
                                      QStringLiteral("export"), QStringLiteral("file")};
    return keywords;
}

void ActionWriteAlteryx::saveSettings(SettingsStream& stream, QString text)
{
    const ToXMLStringTool& tool = ActionShared::xmlTool();
    // Must leave the element open: the attributes below still belong to it, and the "/>" at the
    // end closes it.
    saveAI(stream, text, 1.0);
    stream << QStringLiteral(" fileName='") << tool.toXML(fileName) << QStringLiteral("'");
    if (!fields.isEmpty())
        stream << QStringLiteral(" fields='") << tool.toXML(fields) << QStringLiteral("'");
    if (badValuesAsMissing)
        stream << QStringLiteral(" onBadValue='missing'");
    if (threads != 0)
        stream << QStringLiteral(" threads='") << QString::number(threads) << QStringLiteral("'");
    if (expectedRecords != 0)
        stream << QStringLiteral(" expectedRecords='") << QString::number(expectedRecords) << QStringLiteral("'");
    stream << QStringLiteral("/>\n");
}

ActionItem* ActionWriteAlteryx::createFromXML(XMLNode node, GlobalParameters* parameters)
{
    return new (std::nothrow) ActionWriteAlteryx(node, parameters);
}
