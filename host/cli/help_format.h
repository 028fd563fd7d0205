// SPDX-License-Identifier: MIT
// How the tool's help and option values look: placeholders such as FILE...
// and DIR instead of the option library's type names, and number checks
// whose errors name the value that was refused.
#ifndef WORDMARC_HOST_CLI_HELP_FORMAT_H
#define WORDMARC_HOST_CLI_HELP_FORMAT_H

#include <CLI/CLI.hpp>
#include <memory>
#include <string>

namespace wordmarc::host {

// Lists arguments by their placeholder ("FILE...", "[FILE...]" when it may
// be left out) and options by their value's placeholder ("--output-dir
// DIR") with nothing after them, and calls subcommands commands.
class HelpFormatter : public CLI::Formatter {
public:
    HelpFormatter();
    std::string make_option_name(const CLI::Option *opt, bool is_positional) const override;
    std::string make_option_opts(const CLI::Option *opt) const override;
    std::string make_option_usage(const CLI::Option *opt) const override;
    // The whole help, with one blank line between groups of options (the
    // library puts two), and descriptions wrapped to 80 columns under
    // themselves.
    std::string make_help(const CLI::App *app, std::string name,
                          CLI::AppFormatMode mode) const override;
};

// Accepts a whole number from `low` to `high`, written in decimal digits
// only; anything else is refused with "'VALUE' is not a whole number from
// LOW to HIGH".  Give it as a transform, not a check: it hands the number
// on without leading zeros, which the option library would read as octal.
CLI::Validator WholeNumberIn(unsigned low, unsigned high);

}  // namespace wordmarc::host

#endif
