/*
 * Builds an action and its visible panel for the panel tests, answers the modal dialogs such a
 * panel opens, and checks the scroll frame around its fields. Settings go in as one XML element
 * and come out again as text through a stream. An answer has to be set up before the click that
 * opens the dialog, because a modal dialog holds up the code that started it.
 */
#include "panelhost.h"

#include "tests/support/testhost.h"
#include "host/settingsstream.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

XMLNode settingsElement(const QString& attributes)
{
    return XMLNode::parseString(QStringLiteral("<Action %1/>").arg(attributes));
}

QString savedSettings(ActionItem* action)
{
    SettingsStream stream;
    action->saveSettings(stream, QString());
    return settingsText(stream);
}

PanelHost::PanelHost(const QString& type, const QString& attributes) : graph(folder.path())
{
    factoryAction.reset(testPlugin().createAction(type));
    if (!factoryAction)
    {
        ADD_FAILURE() << "the factory has no action " << type.toStdString();
        // made and widget stay null on this path, so panel() returns null afterwards.
        return;
    }
    made.reset(factoryAction->createFromXML(settingsElement(attributes), &graph));
    widget.reset(made->createPropertiesWidget(nullptr));
    widget->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
}

PanelHost::~PanelHost()
{
    // The host deletes the panel before its action.
    widget.reset();
    made.reset();
}

std::shared_ptr<bool> answerNextModal(std::function<bool(QWidget* modal)> answer)
{
    // Shared with the timer's lambda, so the flag stays valid whichever side lives longer.
    auto answered = std::make_shared<bool>(false);
    auto* timer = new QTimer(qApp);
    auto attempts = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer, answered, attempts]() {
        // The timer also fires inside the dialog's own event loop, which is how a test held up by
        // the dialog can still answer it.
        QWidget* modal = QApplication::activeModalWidget();
        // A modal that answer turns down counts as one more try, and the timer keeps looking.
        if (modal && modal->isVisible() && answer(modal))
            *answered = true;
        // Give up after ten seconds: the dialog never came.
        else if (++*attempts < 1000)
            return;
        timer->stop();
        // Deleted later because this code runs inside the timer's own signal.
        timer->deleteLater();
    });
    timer->start(10);
    return answered;
}

QGridLayout* checkedPanelFrame(QWidget* panel)
{
    auto* verticalLayout = qobject_cast<QVBoxLayout*>(panel->layout());
    if (!verticalLayout)
        return nullptr;
    EXPECT_EQ(verticalLayout->objectName(), "verticalLayout");
    EXPECT_EQ(verticalLayout->spacing(), 6);
    EXPECT_EQ(verticalLayout->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(verticalLayout->count(), 1);
    if (verticalLayout->count() < 1)
        return nullptr;
    auto* scrollArea = qobject_cast<QScrollArea*>(verticalLayout->itemAt(0)->widget());
    if (!scrollArea)
        return nullptr;
    EXPECT_EQ(scrollArea->objectName(), "scrollArea");
    EXPECT_EQ(scrollArea->frameShape(), QFrame::NoFrame);
    EXPECT_TRUE(scrollArea->widgetResizable());
    QWidget* contents = scrollArea->widget();
    if (!contents)
        return nullptr;
    EXPECT_EQ(contents->objectName(), "scrollAreaWidgetContents");

    auto* grid = qobject_cast<QGridLayout*>(contents->layout());
    if (!grid)
        return nullptr;
    EXPECT_EQ(grid->objectName(), "gridLayout");
    EXPECT_EQ(grid->horizontalSpacing(), 6);
    EXPECT_EQ(grid->verticalSpacing(), 3);
    // The side margins depend on the style in use and are asked for; only the top 5 and the bottom
    // 0 are fixed.
    const int styleMargin = contents->style()->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, contents);
    EXPECT_EQ(grid->contentsMargins(), QMargins(styleMargin, 5, styleMargin, 0));
    return grid;
}
