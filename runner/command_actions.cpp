// vostrel actions: the plug-in's palette, as the host builds it from the factory.
#include "actionitem.h"
#include "commands.h"
#include "quillmerplugininterface.h"
#include "runnercontext.h"

#include <cstdio>
#include <memory>

namespace
{
void printLine(const QString& text)
{
    // toUtf8 fixes the output encoding whatever the locale, and its temporary byte array lives
    // until fputs returns.
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

int listActions(RunnerContext& context)
{
    QuillmerPluginInterface* plugin = context.registry().plugin();
    const int count = context.registry().actionKindCount();
    for (int index = 0; index < count; ++index)
    {
        // The loop index is the factory's own index. The pointer owns the new item and deletes it
        // at the end of the pass, before the next one is made.
        std::unique_ptr<ActionItem> action(plugin->createActionItem(index, 0));
        const QString none = QStringLiteral("-");
        // An empty list prints as "-", so its label is never left bare; a list of a and b prints
        // as "a, b".
        auto listed = [&](const QStringList& list) { return list.isEmpty() ? none : list.join(QLatin1String(", ")); };
        printLine(QStringLiteral("%1 %2").arg(index).arg(QString::fromLatin1(action->getTypeName())));
        printLine(QStringLiteral("  description: %1").arg(action->getDescription()));
        printLine(QStringLiteral("  categories:  %1").arg(listed(action->getCategories())));
        printLine(QStringLiteral("  keywords:    %1").arg(listed(action->getKeywords())));
        printLine(QStringLiteral("  file types:  %1").arg(listed(action->getFileTypes())));
    }
    return 0;
}
} // namespace

void addActionsCommand(CLI::App& app, CommandList& commands)
{
    CLI::App* parser = app.add_subcommand("actions", "list the plug-in's actions (the host's palette)");
    // The app owns the parser, so app has to outlive the command list.
    commands.push_back(Command{parser, listActions});
}
