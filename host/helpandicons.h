#pragma once

#include "quillmercore_global.h"

#include <QString>
#include <functional>

class QPixmap;

// Opens the help page of an action.
QUILLMERCORE_EXPORT void openHelp(QString helpId, QString anchor);
QUILLMERCORE_EXPORT void setHelpListener(std::function<void(const QString& helpId)> listener);

// Draws the SVG resource into *pixmap at size x size pixels and returns pixmap.
// *handle caches the parsed document between calls (null at first).
QUILLMERCORE_EXPORT QPixmap* renderSVG(double size, QString resourcePath, QPixmap* pixmap, void** handle);
