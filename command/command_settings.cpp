// vostrel settings TYPE [NAME=VALUE ...]: an action built from those settings, saved again.
#include "host/actionitem.h"
#include "commands.h"
#include "output.h"
#include "runnercontext.h"
#include "host/settingsstream.h"
#include "settingtable.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
// Turns a type name and NAME=VALUE strings into an action and prints what that action saves, or
// with the list flag prints the type's known settings instead. Parsing fills one SettingsOptions,
// which the command's callback reads afterwards. Status 2 means that no action or listing came of
// the request, 1 that standard output could not be written.
struct SettingsOptions
{
    std::string type;
    std::vector<std::string> settings;
    bool list = false;
};

bool printOut(const QString& text)
{
    Output out;
    if (out.write(text.toUtf8()))
        return true;
    printError(QStringLiteral("vostrel: standard output: %1").arg(out.errorString()));
    return false;
}

int saveSettings(RunnerContext& context, const SettingsOptions& options)
{
    const QString type = QString::fromStdString(options.type);
    // Listing returns before the settings are looked at, so any NAME=VALUE given beside --list is
    // ignored unchecked.
    if (options.list)
    {
        if (SettingTable::settingsOf(type).isEmpty())
        {
            printError(QStringLiteral("vostrel: no action '%1'; the settings are known for:\n%2")
                           .arg(type, SettingTable::allListings()));
            return 2;
        }
        return printOut(SettingTable::listing(type)) ? 0 : 1;
    }
    QStringList settings;
    for (const std::string& setting : options.settings)
        settings.append(QString::fromStdString(setting));
    const QString problem = RunnerContext::settingsProblem(type, settings);
    if (!problem.isEmpty())
    {
        printError(QStringLiteral("vostrel: ") + problem);
        return 2;
    }
    // Declared before the action, which is given its address, so that it is destroyed after it.
    GlobalParameters parameters;
    std::unique_ptr<ActionItem> action = context.makeAction(type, settings, &parameters);
    if (!action)
        return 2;
    SettingsStream stream;
    action->saveSettings(stream, QString());
    return printOut(settingsText(stream)) ? 0 : 1;
}
} // namespace

void addSettingsCommand(CLI::App& app, CommandList& commands)
{
    // The options are bound by reference, so the struct must outlive this function; the pointer
    // copied into the callback keeps it alive until the command runs.
    auto options = std::make_shared<SettingsOptions>();
    CLI::App* parser = app.add_subcommand("settings", "build an action from settings and print the element it saves");
    parser->add_option("type", options->type, "action type name, e.g. ReadAlteryx")->required();
    parser->add_option("settings", options->settings, "settings as NAME=VALUE (given twice: the last counts)");
    parser->add_flag("--list", options->list, "list the action's settings with their types and defaults");
    parser->footer(SettingTable::allListings().toStdString());
    commands.push_back(Command{parser, [options](RunnerContext& context) { return saveSettings(context, *options); }});
}
