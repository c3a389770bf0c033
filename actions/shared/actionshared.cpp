/*
 * Gives the actions one category list and one escaping tool, created on first use.
 */
#include "actionshared.h"

QStringList ActionShared::categories()
{
    return QStringList{QStringLiteral("Uncommon")};
}

const ToXMLStringTool& ActionShared::xmlTool()
{
    static const ToXMLStringTool tool;
    return tool;
}
