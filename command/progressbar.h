#pragma once

#include <QString>

class RunDriver;

// A bar on standard error, from the action's completion, while a large file is
// read and standard error is a terminal. Its line is cleared when the run ends,
// so that what follows starts where the bar stood.
class ProgressBar
{
public:
    explicit ProgressBar(const QString& file);
    ~ProgressBar(); // as end()
    void attach(RunDriver& driver);
    void end();
    void clear();

private:
    void draw(float completion);

    bool shown = false;
    bool drawn = false;
    int lastPercent = -1;
};
