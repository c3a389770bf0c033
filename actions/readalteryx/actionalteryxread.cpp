/*
 * Connects the .yxdb reader to the host's action interface: it loads the settings from the
 * action's XML node, writes them back, and supplies the name, icon, help page and search words.
 * Loading and saving both walk readerSettingTable, whose entries pair an attribute name with a
 * pointer to a settings member, so one entry serves both directions. The entry's type decides
 * which of its member pointers is used, so type and pointer must agree. createFromXML builds a new
 * action through the same constructor that loads the settings.
 */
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
    for (const ReaderSetting& setting : readerSettingTable)
    {
        // Null stands for an absent attribute; the Count case tests for it before using the
        // pointer.
        const QString* stored = node.getAttribute(QLatin1String(setting.name), nullptr);
        switch (setting.type)
        {
        case SettingType::Text:
            this->*setting.text = xmltoa(stored);
            break;
        case SettingType::Boolean:
            this->*setting.flag = xmltob(stored, 0) != 0;
            break;
        case SettingType::Integer:
        {
            // Absent, not a number or below the least: the default.
            const qint32 value = xmltoi(stored, 0);
            // The default is read through the same member pointer from a fresh settings object, so
            // it is stated in one place, ReadAlteryxSettings.
            this->*setting.number = value < setting.least ? ReadAlteryxSettings().*setting.number : value;
            break;
        }
        case SettingType::Count:
        {
            // Stays false for an absent attribute and for text that is no 64-bit number, so the
            // default is taken even where 0 would be an allowed count.
            bool number = false;
            const qint64 value = stored ? stored->trimmed().toLongLong(&number) : 0;
            this->*setting.count = !number || value < setting.least ? ReadAlteryxSettings().*setting.count : value;
            break;
        }
        }
    }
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
    // Shared by the actions of this type and handed to renderSVG by address, so both must outlive
    // the call.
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
    // Must come first: the attributes below are appended to the element it begins, and the "/>" at
    // the end closes that element.
    saveAI(stream, text, encoding != 0 ? 2.4 : 2.29);
    // The file's name is always stored; any other setting only when it is not its default.
    static const ReadAlteryxSettings defaults;
    for (const ReaderSetting& setting : readerSettingTable)
    {
        const QString name = QLatin1String(setting.name);
        switch (setting.type)
        {
        case SettingType::Text:
            // An alwaysStored entry skips the comparison and is written even when it equals the
            // default.
            if (!setting.alwaysStored && this->*setting.text == defaults.*setting.text)
                break;
            stream << QStringLiteral(" ") << name << QStringLiteral("='")
                   << ActionShared::xmlTool().toXML(this->*setting.text) << QStringLiteral("'");
            break;
        case SettingType::Boolean:
            if (this->*setting.flag != defaults.*setting.flag)
                stream << QStringLiteral(" ") << name << (this->*setting.flag ? QStringLiteral("='1'") : QStringLiteral("='0'"));
            break;
        case SettingType::Integer:
            // A storedAsFlag entry writes 1 for whatever non-default number it holds, so a 2 is
            // saved as '1'.
            if (this->*setting.number != defaults.*setting.number)
                stream << QStringLiteral(" ") << name << QStringLiteral("='")
                       << (setting.storedAsFlag ? QStringLiteral("1") : QString::number(this->*setting.number))
                       << QStringLiteral("'");
            break;
        case SettingType::Count:
            if (this->*setting.count != defaults.*setting.count)
                stream << QStringLiteral(" ") << name << QStringLiteral("='") << QString::number(this->*setting.count)
                       << QStringLiteral("'");
            break;
        }
    }
    stream << QStringLiteral("/>\n");
}

ActionItem* ActionAlteryxRead::createFromXML(XMLNode node, GlobalParameters* parameters)
{
    // If the object cannot be allocated the result is null instead of an exception, so callers can
    // receive a null pointer.
    return new (std::nothrow) ActionAlteryxRead(node, parameters);
}
