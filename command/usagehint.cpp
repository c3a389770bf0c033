/*
 * Walks the command line's words in order, much as the parser would, and stops at the first option
 * or command that the CLI11 application does not define. The message for it names the nearest
 * known word by edit distance. Options are looked up in the chosen command first, then in the
 * program's own.
 */
#include "usagehint.h"

#include <CLI/CLI.hpp>
#include <algorithm>

namespace
{
size_t editDistance(const std::string& a, const std::string& b)
{
    // Two rows of the distance table are enough, since each cell needs only its left, upper and
    // upper left neighbours.
    std::vector<size_t> previous(b.size() + 1), current(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
    {
        current[0] = i;
        for (size_t j = 1; j <= b.size(); ++j)
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (a[i - 1] != b[j - 1])});
        std::swap(previous, current);
    }
    // The last swap moved the finished row here; for an empty a it is still the starting row, b's
    // length.
    return previous[b.size()];
}

std::vector<std::string> optionWords(const CLI::App* app)
{
    std::vector<std::string> words;
    for (const CLI::Option* option : app->get_options())
    {
        for (const std::string& name : option->get_lnames())
            words.push_back("--" + name);
        for (const std::string& name : option->get_snames())
            words.push_back("-" + name);
    }
    return words;
}

std::string suggestion(const std::string& word, const std::vector<std::string>& candidates)
{
    const std::string nearest = nearestWord(word, candidates);
    return nearest.empty() ? std::string() : "; did you mean '" + nearest + "'?";
}
} // namespace

std::string nearestWord(const std::string& word, const std::vector<std::string>& candidates)
{
    std::string best;
    // One more than the largest distance accepted: words of up to 8 letters may differ by 2, one
    // of 12 letters by 4. With "<" below, the first of equally near candidates wins.
    size_t bestDistance = std::max<size_t>(2, word.size() / 3) + 1;
    for (const std::string& candidate : candidates)
    {
        const size_t distance = editDistance(word, candidate);
        if (distance < bestDistance)
        {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

std::string unknownWordHint(const CLI::App& app, const std::vector<std::string>& arguments)
{
    const CLI::App* command = nullptr;
    std::vector<std::string> commandNames;
    // The filter that accepts everything makes CLI11 return all defined subcommands; without one
    // it returns those already parsed.
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        commandNames.push_back(sub->get_name());
    bool takesValue = false;
    for (const std::string& argument : arguments)
    {
        if (takesValue)
        {
            takesValue = false;
            continue;
        }
        if (argument == "--")
            break;
        if (argument.size() > 1 && argument[0] == '-')
        {
            // "--out=x" is looked up as "--out"; without '=', the whole word is taken.
            const std::string name = argument.substr(0, argument.find('='));
            const CLI::Option* option = nullptr;
            for (const CLI::App* scope : {command, &app})
                if (scope && !option)
                    option = scope->get_option_no_throw(name);
            if (!option)
            {
                std::vector<std::string> candidates = optionWords(command ? command : &app);
                if (command)
                {
                    const std::vector<std::string> global = optionWords(&app);
                    candidates.insert(candidates.end(), global.begin(), global.end());
                }
                return (command ? command->get_name() + ": unknown option '" : "unknown option '") + name + "'" +
                       suggestion(name, candidates);
            }
            // The next word is skipped as a value only if the option takes exactly one and it was
            // not attached with '='. A flag has type size 0.
            takesValue = option->get_type_size() != 0 && name == argument && option->get_expected_max() == 1;
            continue;
        }
        // Only the first plain word must be a command; later ones are its arguments and pass
        // unchecked.
        if (!command)
        {
            if (std::find(commandNames.begin(), commandNames.end(), argument) == commandNames.end())
                return "unknown command '" + argument + "'" + suggestion(argument, commandNames);
            command = app.get_subcommand(argument);
        }
    }
    return std::string();
}
