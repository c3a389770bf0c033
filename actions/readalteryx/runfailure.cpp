/*
 * Logs a failure and stops the run; failRun() returns true so that a caller can return its result
 * directly.
 */
#include "actionalteryxread.h"
#include "host/mainui.h"

bool ActionAlteryxRead::failRun(const QString& message)
{
    MainUI::addLog(LogLevelError, message);
    stopRun();
    return true;
}

void ActionAlteryxRead::stopRun()
{
    reportUnreadableShapes();
    if (globalParameters)
        globalParameters->runStatus = 5;
    stopFlag = true;
}

QString ActionAlteryxRead::expandedFileName() const
{
    return expandFile(fileName);
}
