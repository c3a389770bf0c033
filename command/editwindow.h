#pragma once

#include <QDialog>
#include <QString>

class ActionItem;
class QPushButton;
class UpdateClassWidget;

// The window of `vostrel edit`: the property panel that the action makes,
// above a Save and a Cancel button. Save moves into the action what the panel
// still holds (applyPendingEdits), keeps what saveSettings then writes and
// closes the window as accepted. The title is marked while the panel has
// announced changes that are not saved.
class EditWindow : public QDialog
{
    Q_OBJECT

public:
    explicit EditWindow(ActionItem* action, QWidget* parent = nullptr);
    ~EditWindow() override;

    // Null when the action has no panel.
    UpdateClassWidget* panel() const { return propertiesPanel; }
    // The settings element written at Save; empty before.
    QString savedSettings() const { return settings; }

private slots:
    void save();

private:
    ActionItem* action;
    UpdateClassWidget* propertiesPanel;
    QPushButton* pbSave;
    QPushButton* pbCancel;
    QString settings;
};
