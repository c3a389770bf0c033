// vostrel settings TYPE [NAME=VALUE ...]: an action built from those settings, saved again.
#include "actionitem.h"
#include "commands.h"
#include "runnercontext.h"
#include "settingsstream.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct SettingsOptions
{
    std::string type;
    std::vector<std::string> settings;
};

// Returns 1 when no action could be made, before anything is written to stdout, and 0 once the
// saved text has gone there as UTF-8.
int saveSettings(RunnerContext& context, const SettingsOptions& options)
{
    QStringList settings;
    for (const std::string& setting : options.settings)
        settings.append(QString::fromStdString(setting));
    // Declared ahead of the action, which is made with its address, so that it is destroyed after
    // the action.
    GlobalParameters parameters;
    std::unique_ptr<ActionItem> action = context.makeAction(QString::fromStdString(options.type), settings, &parameters);
    if (!action)
        return 1;
    SettingsStream stream;
    action->saveSettings(stream, QString());
    std::fputs(settingsText(stream).toUtf8().constData(), stdout);
    return 0;
}
} // namespace

void addSettingsCommand(CLI::App& app, CommandList& commands)
{
    // Shared, because the callback runs after this function has returned: the parser fills the
    // object through the references bound below, and the callback's copy of the pointer keeps it
    // alive until then.
    auto options = std::make_shared<SettingsOptions>();
    CLI::App* parser = app.add_subcommand("settings", "build an action from settings and print the element it saves");
    parser->add_option("type", options->type, "action type name, e.g. ReadAlteryx")->required();
    parser->add_option("settings", options->settings, "settings as NAME=VALUE");
    commands.push_back(Command{parser, [options](RunnerContext& context) { return saveSettings(context, *options); }});
}
