// vostrel actions: the plug-in's palette, as the host builds it from the factory.
#include "host/actionitem.h"
#include "commands.h"
#include "output.h"
#include "host/quillmerplugininterface.h"
#include "runnercontext.h"

#include <memory>

namespace
{
// Collects the whole listing and writes it in one go, so a failed write is noticed in one place
// and gives exit status 1.
int listActions(RunnerContext& context)
{
    QString text;
    auto printLine = [&text](const QString& line) { text += line + QLatin1Char('\n'); };
    QuillmerPluginInterface* plugin = context.registry().plugin();
    const int count = context.registry().actionKindCount();
    for (int index = 0; index < count; ++index)
    {
        // A fresh action is made for each index just to ask it about itself, and is destroyed at
        // the end of the turn.
        std::unique_ptr<ActionItem> action(plugin->createActionItem(index, 0));
        const QString none = QStringLiteral("-");
        // An empty list prints as "-", so that no label stands without a value.
        auto listed = [&](const QStringList& list) { return list.isEmpty() ? none : list.join(QLatin1String(", ")); };
        printLine(QStringLiteral("%1 %2").arg(index).arg(QString::fromLatin1(action->getTypeName())));
        printLine(QStringLiteral("  description: %1").arg(action->getDescription()));
        printLine(QStringLiteral("  categories:  %1").arg(listed(action->getCategories())));
        printLine(QStringLiteral("  keywords:    %1").arg(listed(action->getKeywords())));
        printLine(QStringLiteral("  file types:  %1").arg(listed(action->getFileTypes())));
    }
    Output out;
    if (!out.write(text.toUtf8()))
    {
        printError(QStringLiteral("vostrel: standard output: %1").arg(out.errorString()));
        return 1;
    }
    return 0;
}
} // namespace

// Stores the subcommand's parser together with its handler. The parser belongs to app, so the
// pointer is good only while app lives.
void addActionsCommand(CLI::App& app, CommandList& commands)
{
    CLI::App* parser = app.add_subcommand("actions", "list the plug-in's actions (the host's palette)");
    commands.push_back(Command{parser, listActions});
}
