#pragma once

#include "host/pluginregistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <unistd.h>

// What a fuzz target that runs the plug-in needs once, from LLVMFuzzerInitialize:
// a QCoreApplication offscreen, the plug-in loaded by the host's registry (the
// process ends when it cannot be), and a file of this process's own for the
// inputs, named after stem.
struct FuzzHost
{
    PluginRegistry* registry = nullptr;
    QString filePath;

    void start(const char* stem)
    {
        static int argc = 1;
        static char name[] = "vostrel_fuzz";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QCoreApplication(argc, argv);
        registry = new PluginRegistry;
        if (!registry->load(QStringLiteral(VOSTREL_PLUGIN_PATH)))
            qFatal("cannot load the plug-in: %s", qPrintable(registry->error()));
        filePath = QDir::tempPath() + QStringLiteral("/%1-%2.yxdb").arg(QLatin1String(stem)).arg(getpid());
    }
};
