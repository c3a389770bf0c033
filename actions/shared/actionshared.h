#pragma once

#include "host/xmlnode.h"

#include <QStringList>

// What the plug-in's actions share.
namespace ActionShared
{
// The palette category of every action of the plug-in.
QStringList categories();
// The one escaping tool of the plug-in's settings attributes.
const ToXMLStringTool& xmlTool();
} // namespace ActionShared
