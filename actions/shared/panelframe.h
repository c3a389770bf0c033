#pragma once

#include <QString>

class QGridLayout;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// The frame both property panels stand in: a borderless, resizable scroll area
// filling the panel, whose contents are laid out by a grid.
struct PanelFrame
{
    QVBoxLayout* verticalLayout;
    QScrollArea* scrollArea;
    QWidget* scrollAreaWidgetContents;
    QGridLayout* gridLayout;
};

// Names the panel (unless it has a name), gives it its initial size and builds the frame.
PanelFrame buildPanelFrame(QWidget* panel, const QString& name, int width, int height);
