/*
 * Passes help requests to one process-wide listener and draws SVG icons into pixmaps; without a
 * listener, a help request does nothing.
 */
#include "helpandicons.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace
{
std::function<void(const QString&)>& helpListener()
{
    static std::function<void(const QString&)> listener;
    return listener;
}
} // namespace

void openHelp(QString helpId, QString)
{
    if (helpListener())
        helpListener()(helpId);
}

void setHelpListener(std::function<void(const QString&)> listener)
{
    helpListener() = std::move(listener);
}

QPixmap* renderSVG(double size, QString resourcePath, QPixmap* pixmap, void** handle)
{
    if (!pixmap)
        return nullptr;
    // A filled handle wins over resourcePath, so each handle must serve a single resource; without
    // a handle the renderer lives for this call only.
    auto* renderer = handle ? static_cast<QSvgRenderer*>(*handle) : nullptr;
    if (!renderer)
    {
        // Kept for the process: the handle is a static of the action kind.
        renderer = new QSvgRenderer(resourcePath);
        if (handle)
            *handle = renderer;
    }
    const int side = qMax(1, qRound(size));
    QPixmap drawn(side, side);
    // A new QPixmap starts with undefined pixels, and the drawing may leave some of them
    // uncovered.
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    renderer->render(&painter);
    painter.end();
    *pixmap = drawn;
    if (!handle)
        delete renderer;
    return pixmap;
}
