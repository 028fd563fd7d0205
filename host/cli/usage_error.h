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

namespace wordmarc::host {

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

// Whether the line holds an option written with '=' and nothing after it
// ("--output="), before any "--".  Cheap: asked before the line is read.
bool HasEmptyAssignment(int argc, char **argv);

// The line for the first option of `app` (which describes every command)
// written with '=' and nothing after it ("text: --output: may not be empty;
// see 'wordmarc text --help'"), or "" when there is none.  The option
// library takes such an option as given without its value and then takes
// the next argument for it: `text --output=$OUT a.wmc b.wmc`, with OUT
// unset, would write the text of b.wmc over a.wmc.
std::string EmptyAssignmentLine(const CLI::App &app, int argc, char **argv);

// "; see 'wordmarc [COMMAND] --help'" for the command `app` is (the tool
// itself or one of its subcommands).
std::string SeeHelp(const CLI::App &app);

}  // namespace wordmarc::host

#endif
