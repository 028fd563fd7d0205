// SPDX-License-Identifier: MIT
// Command-line mistakes as one line in the tool's own style, naming what
// was wrong and where to find help:
//   unknown option '--bogus'; see 'wordmarc --help'
//   text: --jobs needs a value; see 'wordmarc text --help'
#ifndef WORDMARC_HOST_CLI_USAGE_ERROR_H
#define WORDMARC_HOST_CLI_USAGE_ERROR_H

#include <CLI/CLI.hpp>
#include <string>

namespace wordmarc::cli {

// The line for a parse error of `app`, without the "wordmarc: " prefix.
// An argument left unrecognised is named first, whatever else was wrong,
// since it is the likeliest cause of the rest.
std::string UsageErrorLine(const CLI::App &app, const CLI::ParseError &error);

// "; see 'wordmarc [COMMAND] --help'" for the command `app` is (the tool
// itself or one of its subcommands).
std::string SeeHelp(const CLI::App &app);

}  // namespace wordmarc::cli

#endif
