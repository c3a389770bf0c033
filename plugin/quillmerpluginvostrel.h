#pragma once

#include "host/quillmerplugininterface.h"

#include <QObject>

// The plug-in object that the host loads: hands out the actions by index.
class QuillmerPluginVostrel : public QObject, public QuillmerPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(QuillmerPluginInterface)

public:
    ~QuillmerPluginVostrel() override;

    ActionItem* createActionItem(int index, int flags) override;
    void pluginLoaded() override;
    double interfaceVersion() override;
    qintptr extraMenu() override;
    qintptr extraToolBar() override;
    qintptr releaseNode(XMLNode node) override;
};
