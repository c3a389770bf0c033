/*
 * Builds the widgets of a property panel with fixed object names, spacing and margins, and returns
 * pointers to the four parts so that the caller can go on to fill the grid.
 */
#include "panelframe.h"

#include <QFrame>
#include <QGridLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

PanelFrame buildPanelFrame(QWidget* panel, const QString& name, int width, int height)
{
    if (panel->objectName().isEmpty())
        panel->setObjectName(name);
    panel->resize(width, height);

    PanelFrame frame;
    frame.verticalLayout = new QVBoxLayout(panel);
    frame.verticalLayout->setSpacing(6);
    frame.verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    frame.verticalLayout->setContentsMargins(0, 0, 0, 0);

    frame.scrollArea = new QScrollArea(panel);
    frame.scrollArea->setObjectName(QStringLiteral("scrollArea"));
    frame.scrollArea->setFrameShape(QFrame::NoFrame);
    frame.scrollArea->setWidgetResizable(true);

    // Created without a parent: this function neither hands it to scrollArea nor adds scrollArea
    // to verticalLayout, so both steps are left to the caller.
    frame.scrollAreaWidgetContents = new QWidget();
    frame.scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    frame.scrollAreaWidgetContents->setGeometry(QRect(0, 0, width - 1, height - 1));

    frame.gridLayout = new QGridLayout(frame.scrollAreaWidgetContents);
    frame.gridLayout->setSpacing(6);
    // Has to follow setSpacing, which sets both directions and would put the 3 back to 6.
    frame.gridLayout->setVerticalSpacing(3);
    frame.gridLayout->setObjectName(QStringLiteral("gridLayout"));
    // Left and right: the style's default.
    frame.gridLayout->setContentsMargins(-1, 5, -1, 0);
    return frame;
}
