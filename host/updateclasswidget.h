#pragma once

#include "quillmercore_global.h"

#include <QString>
#include <QWidget>
#include <functional>

// Base of every property panel. The host owns the panel and deletes it.
class QUILLMERCORE_EXPORT UpdateClassWidget : public QWidget
{
public:
    explicit UpdateClassWidget(QWidget* parent);
    ~UpdateClassWidget() override;

    // A panel calls this right after it stored a new value in its action.
    void propertiesChanged();

    virtual void applyPendingEdits();
    virtual void refreshDisplayOfProperties();
    virtual void userModeChanged();
    virtual void setMyScript();
    virtual void validateJSScript();
    virtual bool attemptShowCode(QString code);

    // Host side: how often this panel announced a change, and who hears of it.
    int changeCount() const { return changes; }
    static void setChangeListener(std::function<void(UpdateClassWidget*)> listener);

private:
    int changes = 0;
};
