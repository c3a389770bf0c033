/*
 * Builds the dialog around the action's property panel and turns a click on Save into settings
 * text. The constructor lays the panel out and registers a listener that marks the title on
 * changes; save() flushes the panel, has the action write its settings and accepts the dialog. The
 * listener is set through a static call and captures this window, so the destructor takes it back.
 */
#include "editwindow.h"

#include "host/actionitem.h"
#include "host/settingsstream.h"
#include "host/updateclasswidget.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

EditWindow::EditWindow(ActionItem* action, QWidget* parent)
    : QDialog(parent), action(action), propertiesPanel(action->createPropertiesWidget(this))
{
    setObjectName(QStringLiteral("editWindow"));
    // Qt shows [*] as a modification mark only while setWindowModified(true) holds; without it in
    // the title, changes would go unmarked.
    setWindowTitle(QStringLiteral("%1[*] - vostrel edit").arg(QString::fromLatin1(action->getTypeName())));

    auto* layout = new QVBoxLayout(this);
    QSize panelSize;
    if (propertiesPanel)
    {
        // Read before the layout takes the panel over and resizes it. Without a panel the size
        // stays at -1 by -1, and the size hint wins below.
        panelSize = propertiesPanel->size();
        layout->addWidget(propertiesPanel, 1);
    }
    else
    {
        layout->addWidget(new QLabel(QStringLiteral("This action has no property panel."), this), 1);
    }

    auto* buttons = new QDialogButtonBox(this);
    pbSave = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    pbSave->setObjectName(QStringLiteral("pbSave"));
    pbSave->setDefault(true);
    pbCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    pbCancel->setObjectName(QStringLiteral("pbCancel"));
    layout->addWidget(buttons);
    connect(pbSave, &QPushButton::clicked, this, &EditWindow::save);
    connect(pbCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The panel keeps the size its form was made with; the window grows around it.
    const QMargins margins = layout->contentsMargins();
    const QSize hint = sizeHint();
    resize(qMax(hint.width(), panelSize.width() + margins.left() + margins.right()),
           qMax(hint.height(), panelSize.height() + layout->spacing() + buttons->sizeHint().height() + margins.top() +
                                   margins.bottom()));

    UpdateClassWidget::setChangeListener([this](UpdateClassWidget* changed) {
        if (changed == propertiesPanel)
            setWindowModified(true);
    });
}

EditWindow::~EditWindow()
{
    // Goes first, since a change announced while the panel is deleted would otherwise call into a
    // half-destroyed window.
    UpdateClassWidget::setChangeListener(nullptr);
    // The host deletes the panel before the action goes.
    delete propertiesPanel;
}

void EditWindow::save()
{
    if (propertiesPanel)
        propertiesPanel->applyPendingEdits();
    SettingsStream stream;
    action->saveSettings(stream, QString());
    // Stored before accept(), so whoever reacts to the acceptance finds savedSettings() filled.
    settings = settingsText(stream);
    setWindowModified(false);
    accept();
}
