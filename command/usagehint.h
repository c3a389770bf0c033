#pragma once

#include <string>
#include <vector>

namespace CLI
{
class App;
}

// What to tell a person whose command line has a word the program does not
// know: "unknown command 'raed'; did you mean 'read'?". Empty when every
// command and option word is known.
std::string unknownWordHint(const CLI::App& app, const std::vector<std::string>& arguments);

// The candidate closest to word by edit distance, if close enough to be a slip; else empty.
std::string nearestWord(const std::string& word, const std::vector<std::string>& candidates);
