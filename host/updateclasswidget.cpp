/*
 * Counts the changes each property panel announces and passes them to a single listener shared by
 * all panels; the virtual hooks do nothing by default.
 */
#include "updateclasswidget.h"

namespace
{
std::function<void(UpdateClassWidget*)>& changeListener()
{
    // Created on first use; setting another listener replaces this one.
    static std::function<void(UpdateClassWidget*)> listener;
    return listener;
}
} // namespace

UpdateClassWidget::UpdateClassWidget(QWidget* parent) : QWidget(parent) {}

UpdateClassWidget::~UpdateClassWidget() = default;

void UpdateClassWidget::propertiesChanged()
{
    ++changes;
    // Calling an empty std::function would throw, so having no listener is allowed.
    if (changeListener())
        changeListener()(this);
}

void UpdateClassWidget::applyPendingEdits() {}
void UpdateClassWidget::refreshDisplayOfProperties() {}
void UpdateClassWidget::userModeChanged() {}
void UpdateClassWidget::setMyScript() {}
void UpdateClassWidget::validateJSScript() {}

bool UpdateClassWidget::attemptShowCode(QString)
{
    return false;
}

void UpdateClassWidget::setChangeListener(std::function<void(UpdateClassWidget*)> listener)
{
    changeListener() = std::move(listener);
}
