#include "tdsserver/SessionOptions.h"

#include <cctype>
#include <cstdlib>
#include <set>
#include <vector>

namespace tds {

namespace {

// Options the endpoint keeps; each takes the words that follow it up to the next SET.
const std::set<std::string> kEndpointOptions = {
    "textsize",          "cursor_close_on_commit",
    "deadlock_priority", "transaction",
    "language",          "datefirst",
    "statistics",        "showplan_all",
};

bool plainWordCharacter(unsigned char c)
{
    return std::isalnum(c) || c == '_' || c == '-' || c == '@';
}

// The batch as words, or empty when it holds anything but words, blanks and semicolons.
std::vector<std::string> words(const std::string& batch)
{
    std::vector<std::string> out;
    std::string word;
    for (const unsigned char c : batch) {
        if (plainWordCharacter(c)) {
            word += char(std::tolower(c));
            continue;
        }
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != ';')
            return {};
        if (!word.empty())
            out.push_back(std::move(word));
        word.clear();
    }
    if (!word.empty())
        out.push_back(std::move(word));
    return out;
}

}  // namespace

std::optional<std::string> SessionOptions::take(const std::string& batch)
{
    const std::vector<std::string> all = words(batch);
    if (all.size() < 2 || all[0] != "set")
        return std::nullopt;
    std::vector<std::vector<std::string>> statements;
    for (const std::string& w : all) {
        if (w == "set")
            statements.emplace_back();
        else
            statements.back().push_back(w);
    }
    std::string rest;
    for (const auto& s : statements) {
        if (s.empty() || s[0].front() == '@')
            return std::nullopt;  // a variable: the engine's
        if (s[0] == "no_browsetable" && s.size() >= 2)
            browseInfo = s[1] == "on";  // noted, and the engine keeps it too
        if (!kEndpointOptions.count(s[0])) {
            rest += "set";
            for (const std::string& w : s)
                rest += " " + w;
            rest += ";";
            continue;
        }
        if (s.size() >= 2 && s[0] == "textsize")
            textSize = std::strtoll(s[1].c_str(), nullptr, 10);
    }
    return rest;
}

}  // namespace tds
