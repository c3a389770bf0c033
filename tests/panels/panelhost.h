#pragma once

#include "host/actionitem.h"
#include "host/globalparameters.h"
#include "tests/support/testhost.h"
#include "host/updateclasswidget.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class PluginRegistry;
class QGridLayout;
class QWidget;

// Settings XML as the host stores it: <Action ATTRIBUTES/>.
XMLNode settingsElement(const QString& attributes);

// What saveSettings writes for the action.
QString savedSettings(ActionItem* action);

// Checks the scroll frame every panel stands in; its grid, or null when it is not there.
QGridLayout* checkedPanelFrame(QWidget* panel);

// One action made as the host makes it (factory action, then createFromXML
// with the settings and a graph in a temporary folder) and its panel made by
// createPropertiesWidget. The panel is shown, as the host shows it.
class PanelHost
{
public:
    PanelHost(const QString& type, const QString& attributes);
    ~PanelHost();

    ActionItem* action() const { return made.get(); }
    UpdateClassWidget* panel() const { return widget.get(); }
    GlobalParameters& parameters() { return graph; }
    QString graphFolder() const { return folder.path(); }

    template <typename T>
    T* child(const char* name) const
    {
        return widget->findChild<T*>(QString::fromLatin1(name));
    }

private:
    QTemporaryDir folder;
    GlobalParameters graph;
    std::unique_ptr<ActionItem> factoryAction;
    std::unique_ptr<ActionItem> made;
    std::unique_ptr<UpdateClassWidget> widget;
};

// Answers the next modal dialog of type T that opens, from inside its own event
// loop; the answer must close it. The flag turns true once it has been answered.
std::shared_ptr<bool> answerNextModal(std::function<bool(QWidget* modal)> answer);

template <typename T>
std::shared_ptr<bool> answerNextDialog(std::function<void(T*)> answer)
{
    return answerNextModal([answer](QWidget* modal) {
        T* dialog = qobject_cast<T*>(modal);
        if (!dialog)
            return false;
        answer(dialog);
        return true;
    });
}
