// SPDX-License-Identifier: MIT
#include "cli/usage_error.h"

namespace wordmarc::cli {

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

}  // namespace

std::string SeeHelp(const CLI::App &app) {
    const bool top = app.get_parent() == nullptr;
    return "; see 'wordmarc " + (top ? std::string() : app.get_name() + " ") + "--help'";
}

std::string UsageErrorLine(const CLI::App &app, const CLI::ParseError &error) {
    // What the tool itself did not take comes before any command.
    std::vector<std::string> left = app.remaining();
    const CLI::App &where = left.empty() ? Reached(app) : app;
    const bool top = &where == &app;
    const std::string prefix = top ? std::string() : where.get_name() + ": ";
    if (left.empty()) left = where.remaining();
    if (!left.empty()) {
        const std::string &arg = left.front();
        std::string line;
        if (arg.size() > 1 && arg[0] == '-')
            line = "unknown option '" + arg + "'";
        else if (top)
            line = "unknown command '" + arg + "'";
        else
            line = "unexpected argument '" + arg + "'";
        return prefix + line + SeeHelp(where);
    }
    return prefix + Described(error) + SeeHelp(where);
}

}  // namespace wordmarc::cli
