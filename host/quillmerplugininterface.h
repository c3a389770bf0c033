#pragma once

#include "xmlnode.h"

#include <QtPlugin>

class ActionItem;

// The interface that the host casts a plug-in object to. Slot order matters.
class QuillmerPluginInterface
{
public:
    virtual ~QuillmerPluginInterface() {}
    // An action of the plug-in's kind index (0, 1, ...); null past the last kind.
    virtual ActionItem* createActionItem(int index, int flags) = 0;
    virtual void pluginLoaded() = 0;
    virtual double interfaceVersion() = 0;
    virtual qintptr extraMenu() = 0;
    virtual qintptr extraToolBar() = 0;
    virtual qintptr releaseNode(XMLNode node) = 0;
};

#define QuillmerPluginInterface_iid "QuillmerPluginInterface/1.0"
Q_DECLARE_INTERFACE(QuillmerPluginInterface, QuillmerPluginInterface_iid)
