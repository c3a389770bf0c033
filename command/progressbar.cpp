/*
 * Draws the run's completion as a bar on one line of standard error, going back to the line's
 * start for each redraw. The constructor decides whether there is a bar, attach gives draw to the
 * driver as its listener, and clear erases the line and turns drawing off for good. Terminal
 * writes take the same lock as Output's.
 */
#include "progressbar.h"

#include "host/actionitem.h"
#include "interruption.h"
#include "host/rundriver.h"

#include <QFileInfo>
#include <QtGlobal>
#include <cstdio>
#include <string>
#include <unistd.h>

ProgressBar::ProgressBar(const QString& file)
{
    const qint64 largeFile = 32ll << 20;
    shown = isatty(STDERR_FILENO) && QFileInfo(file).size() >= largeFile;
}

ProgressBar::~ProgressBar()
{
    end();
}

void ProgressBar::attach(RunDriver& driver)
{
    // The listener holds this object's address, so the bar must outlive the driver's calls to it.
    if (shown)
        driver.setProgressListener([this](const ActionItem& action) { draw(action.computeCompletion()); }, 4096);
}

void ProgressBar::end()
{
    clear();
}

void ProgressBar::clear()
{
    if (drawn)
    {
        const std::lock_guard<std::mutex> lock(Interruption::writing());
        std::fputs("\r\033[K", stderr);
        Interruption::setProgressDrawn(false);
    }
    drawn = false;
    shown = false;
}

void ProgressBar::draw(float completion)
{
    if (!shown)
        return;
    const int percent = qBound(0, int(completion * 100.0f), 100);
    if (percent == lastPercent)
        return;
    lastPercent = percent;
    drawn = true;
    const int width = 40;
    // Rounded down: 42 percent fills 16 of the 40 places.
    const int filled = percent * width / 100;
    std::string bar(size_t(filled), '#');
    bar.append(size_t(width - filled), '.');
    const std::lock_guard<std::mutex> lock(Interruption::writing());
    Interruption::setProgressDrawn(true);
    std::fprintf(stderr, "\r[%s] %3d%%", bar.c_str(), percent);
    std::fflush(stderr);
}
