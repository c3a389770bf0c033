/*
 * Gives actions their default behaviour and manages their pins. An action that overrides nothing
 * passes the check before a run, yields no row and has no icon, help or properties widget. Output
 * rows and their ready flags are created when a pin is first used, while input rows are pulled
 * from the connected InputPin objects.
 */
#include "actionitem.h"

#include <QStringList>

ActionItem::ActionItem(XMLNode node, GlobalParameters* parameters)
    : globalParameters(parameters), settingsNode(std::move(node))
{
}

ActionItem::~ActionItem()
{
    // Output rows belong to the action; the connected input pins do not and are left alone.
    qDeleteAll(outputRows);
}

InputPin::~InputPin() = default;

const char* ActionItem::getTypeName()
{
    return "ActionItem";
}

UpdateClassWidget* ActionItem::createPropertiesWidget(QWidget*)
{
    return nullptr;
}

QPixmap* ActionItem::getIcon(double)
{
    return nullptr;
}

// The stand-in's graphs have fixed pins: adding or removing one is refused.
bool ActionItem::addPinIn()
{
    return false;
}

bool ActionItem::addPinOut()
{
    return false;
}

bool ActionItem::removePinIn()
{
    return false;
}

bool ActionItem::removePinOut()
{
    return false;
}

QString ActionItem::getDescription()
{
    return QString();
}

void ActionItem::showHelp() {}

QStringList ActionItem::getFileTypes() const
{
    return QStringList();
}

QStringList ActionItem::getCategories()
{
    return QStringList();
}

QStringList ActionItem::getKeywords()
{
    return QStringList();
}

QStringList ActionItem::getAlternativeNames()
{
    return QStringList();
}

ActionItem* ActionItem::clone()
{
    // The copy goes through the settings text, so run state and pin connections are not carried
    // over. The virtual createFromXML builds the result, which is null unless a derived class
    // overrides it.
    SettingsStream stream;
    saveSettings(stream, QString());
    return createFromXML(XMLNode::parseString(settingsText(stream)), globalParameters);
}

void ActionItem::saveSettings(SettingsStream& stream, QString text)
{
    // saveAI leaves the start tag open, so attributes can still be added before the element is
    // closed.
    saveAI(stream, text, 1.0);
    stream << QStringLiteral("/>\n");
}

bool ActionItem::checkBeforeRun()
{
    return false;
}

bool ActionItem::freeRunMemory()
{
    return false;
}

namespace
{
bool noFurtherRow(ActionItem*)
{
    return true;
}
} // namespace

void ActionItem::startRun()
{
    rowStep = noFurtherRow;
}

void ActionItem::wakeAll() {}

float ActionItem::computeCompletion() const
{
    return 0.0f;
}

bool ActionItem::completionIn2Pass()
{
    return false;
}

bool ActionItem::canRunInParallel()
{
    return false;
}

bool ActionItem::fullTableRequiredToComputeMetas()
{
    return false;
}

QString ActionItem::getHDFile()
{
    return QString();
}

qint64 ActionItem::getHDTime()
{
    return 0;
}

void ActionItem::clearHDFile() {}

ActionItem* ActionItem::createFromXML(XMLNode, GlobalParameters*)
{
    return nullptr;
}

QString ActionItem::expandFile(const QString& path) const
{
    return globalParameters ? globalParameters->expandFile(path) : path;
}

void ActionItem::saveAI(SettingsStream& stream, const QString& text, double version)
{
    static const ToXMLStringTool tool;
    // text is written without escaping, so the caller must pass valid attribute text. A version of
    // 1.0 comes out as '1'.
    stream << QStringLiteral("<Action type='") << tool.toXML(QString::fromLatin1(getTypeName()))
           << QStringLiteral("' version='") << QString::number(version, 'g', 15) << QStringLiteral("'") << text;
}

OneRow* ActionItem::createOutputRow(int pin)
{
    // Pin 0 is granted even when outputPinCount is 0.
    if (pin < 0 || pin >= qMax(outputPinCount, 1))
        return nullptr;
    if (size_t(pin) >= outputRows.size())
    {
        // Both vectors grow together, so one index serves rows and flags: asking first for pin 2
        // gives three entries, with rows 0 and 1 null until requested. Growing moves just the
        // pointers, so rows already handed out stay valid.
        outputRows.resize(size_t(pin) + 1, nullptr);
        rowsReady.resize(size_t(pin) + 1, 0);
    }
    if (!outputRows[size_t(pin)])
        outputRows[size_t(pin)] = new OneRow;
    return outputRows[size_t(pin)];
}

const OneRow* ActionItem::getNextRowFromInPin(int pin)
{
    // An unconnected pin gives null, just like a pin at its end.
    if (pin < 0 || size_t(pin) >= inputPins.size() || !inputPins[size_t(pin)])
        return nullptr;
    return inputPins[size_t(pin)]->nextRow();
}

void ActionItem::connectInputPin(int pin, InputPin* source)
{
    if (pin < 0)
        return;
    if (size_t(pin) >= inputPins.size())
        inputPins.resize(size_t(pin) + 1, nullptr);
    inputPins[size_t(pin)] = source;
}
