// SPDX-License-Identifier: MIT
#include "host/cli/usage_error.h"

#include <algorithm>
#include <vector>

namespace wordmarc::host {

namespace {

// The subcommand the arguments reached, or the tool itself.
const CLI::App &Reached(const CLI::App &app) {
    for (const CLI::App *sub : app.get_subcommands())
        if (sub->parsed()) return *sub;
    return app;
}

// What the option library said, with its name for the option kept and its
// phrasing made ours where it has a plainer form.
std::string Described(const CLI::ParseError &error) {
    std::string what = error.what();
    const std::string required = " is required";
    if (dynamic_cast<const CLI::RequiredError *>(&error) && what.size() > required.size() &&
        what.compare(what.size() - required.size(), required.size(), required) == 0)
        return "no " + what.substr(0, what.size() - required.size()) + " given";
    if (dynamic_cast<const CLI::ArgumentMismatch *>(&error)) {
        // "--jobs: 1 required N missing": every option here takes one value.
        std::string::size_type colon = what.find(':');
        if (colon != std::string::npos) return what.substr(0, colon) + " needs a value";
    }
    return what;
}

// The number of single-letter edits (an insertion, a deletion, a change,
// or two neighbours swapped) that make `a` into `b`.
size_t EditDistance(const std::string &a, const std::string &b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// The most edits a mistyped command name is taken to be away from the
// command meant.  Two catch a dropped and a doubled letter together ("txt"
// for "text", "porbe" for "probe"); more would suggest a command for any
// short word, such as a file name put first.
constexpr size_t kMostEditsSuggested = 2;

// "unknown command 'txt' (did you mean 'text'?)" for a word in the place of
// the command, with the nearest command when one is near enough, or one that
// the word begins ("htm").
std::string UnknownCommand(const CLI::App &app, const std::string &word) {
    std::string line = "unknown command '" + word + "'";
    const CLI::App *nearest = nullptr;
    size_t best = kMostEditsSuggested + 1;
    for (const CLI::App *sub : app.get_subcommands({})) {
        const std::string &name = sub->get_name();
        size_t edits = name.compare(0, word.size(), word) == 0 ? 1 : EditDistance(word, name);
        if (edits < best) {
            best = edits;
            nearest = sub;
        }
    }
    if (nearest && best < word.size()) line += " (did you mean '" + nearest->get_name() + "'?)";
    return line;
}

// Whether `error` is about a value of one of the tool's own options (given
// before the command) rather than the command's.  The tool's options are
// checked before the command's, so the one that failed is the tool's when
// it was given and its check never finished.
bool FailedBeforeCommand(const CLI::App &app, const CLI::ParseError &error) {
    if (!dynamic_cast<const CLI::ValidationError *>(&error) &&
        !dynamic_cast<const CLI::ConversionError *>(&error))
        return false;
    const std::string what = error.what();
    const std::string::size_type colon = what.find(':');
    if (colon == std::string::npos) return false;
    const CLI::Option *option = app.get_option_no_throw(what.substr(0, colon));
    return option && option->count() > 0 && !option->get_callback_run();
}

}  // namespace

std::string UnknownCommandLine(const CLI::App &app) {
    for (const CLI::App *sub : app.get_subcommands())
        if (sub->parsed()) return std::string();
    std::vector<std::string> left = app.remaining();
    if (left.empty() || left.front().empty() || left.front()[0] == '-') return std::string();
    return UnknownCommand(app, left.front()) + SeeHelp(app);
}

namespace {

// "--NAME" of an argument "--NAME=", or "" for any other argument.
std::string EmptyAssigned(const std::string &arg) {
    if (arg.size() < 4 || arg.compare(0, 2, "--") != 0 || arg.back() != '=') return std::string();
    std::string name = arg.substr(0, arg.size() - 1);
    return name.find('=') == std::string::npos ? name : std::string();
}

}  // namespace

bool HasEmptyAssignment(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") return false;
        if (!EmptyAssigned(arg).empty()) return true;
    }
    return false;
}

std::string EmptyAssignmentLine(const CLI::App &app, int argc, char **argv) {
    // The command is the first argument that names one, as the tool's own
    // options before it take their values with '=' or from the next word.
    const CLI::App *command = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") break;
        if (!command && arg[0] != '-') {
            for (const CLI::App *sub : app.get_subcommands({}))
                if (sub->get_name() == arg) command = sub;
            continue;
        }
        const std::string name = EmptyAssigned(arg);
        if (name.empty()) continue;
        for (const CLI::App *where : {command, &app}) {
            if (!where || !where->get_option_no_throw(name)) continue;
            const std::string prefix = where == &app ? std::string() : where->get_name() + ": ";
            return prefix + name + ": may not be empty" + SeeHelp(*where);
        }
    }
    return std::string();
}

std::string SeeHelp(const CLI::App &app) {
    const bool top = app.get_parent() == nullptr;
    return "; see 'wordmarc " + (top ? std::string() : app.get_name() + " ") + "--help'";
}

std::string UsageErrorLine(const CLI::App &app, const CLI::ParseError &error) {
    // What the tool itself did not take comes before any command.
    std::vector<std::string> left = app.remaining();
    const CLI::App &where = left.empty() && !FailedBeforeCommand(app, error) ? Reached(app) : app;
    const bool top = &where == &app;
    const std::string prefix = top ? std::string() : where.get_name() + ": ";
    if (left.empty()) left = where.remaining();
    if (!left.empty()) {
        const std::string &arg = left.front();
        std::string line;
        if (arg.size() > 1 && arg[0] == '-')
            line = "unknown option '" + arg + "'";
        else if (top)
            line = UnknownCommand(app, arg);
        else
            line = "unexpected argument '" + arg + "'";
        return prefix + line + SeeHelp(where);
    }
    return prefix + Described(error) + SeeHelp(where);
}

}  // namespace wordmarc::host
