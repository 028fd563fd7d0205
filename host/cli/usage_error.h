// SPDX-License-Identifier: MIT
// Command-line mistakes as one line in the tool's own style, naming what
// was wrong and where to find help:
//   unknown option '--bogus'; see 'wordmarc --help'
//   text: --jobs needs a value; see 'wordmarc text --help'
//   unknown command 'txt' (did you mean 'text'?); see 'wordmarc --help'
#ifndef WORDMARC_HOST_CLI_USAGE_ERROR_H
#define WORDMARC_HOST_CLI_USAGE_ERROR_H

#include <CLI/CLI.hpp>
#include <string>

namespace wordmarc::cli {

// The line for a parse error of `app`, without the "wordmarc: " prefix.
// An argument left unrecognised is named first, whatever else was wrong,
// since it is the likeliest cause of the rest.
std::string UsageErrorLine(const CLI::App &app, const CLI::ParseError &error);

// The line for a word in the place of the command that names none, with
// the command it is nearest to ("unknown command 'txt' (did you mean
// 'text'?); see 'wordmarc --help'"), or "" when `app` reached a command or
// has no such word.  For a line that also asks for help, which would
// otherwise print the tool's help as if nothing were wrong.
std::string UnknownCommandLine(const CLI::App &app);

// "; see 'wordmarc [COMMAND] --help'" for the command `app` is (the tool
// itself or one of its subcommands).
std::string SeeHelp(const CLI::App &app);

}  // namespace wordmarc::cli

#endif
