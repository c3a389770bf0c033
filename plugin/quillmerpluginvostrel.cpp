#include "quillmerpluginvostrel.h"

#include "actions/readalteryx/actionalteryxread.h"
#include "actions/signaturecrypto/actionsignaturecrypto.h"
#include "actions/writealteryx/actionwritealteryx.h"

#include <new>

QuillmerPluginVostrel::~QuillmerPluginVostrel() = default;

ActionItem* QuillmerPluginVostrel::createActionItem(int index, int)
{
    switch (index)
    {
    case 0: return new (std::nothrow) ActionAlteryxRead(XMLNode::emptyNode(), nullptr);
    case 1: return new (std::nothrow) ActionSignatureCrypto(XMLNode::emptyNode(), nullptr);
    case 2: return new (std::nothrow) ActionWriteAlteryx(XMLNode::emptyNode(), nullptr);
    default: return nullptr;
    }
}

void QuillmerPluginVostrel::pluginLoaded() {}

double QuillmerPluginVostrel::interfaceVersion()
{
    return 4.2;
}

qintptr QuillmerPluginVostrel::extraMenu()
{
    return 0;
}

// The host has one implementation for both of these: nothing to add.
qintptr QuillmerPluginVostrel::extraToolBar()
{
    return extraMenu();
}

qintptr QuillmerPluginVostrel::releaseNode(XMLNode node)
{
    // Drops only this copy's share of the tree; the caller's own copies keep theirs.
    node = XMLNode::emptyNode();
    return 0;
}
