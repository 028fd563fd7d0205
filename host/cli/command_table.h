// SPDX-License-Identifier: MIT
// The tool's commands as a table looked up by name.  Each entry wires its
// own arguments and options into its CLI11 subcommand and hands back what
// runs it, so the order of the table (which is the order of the help)
// decides nothing else.
#ifndef WORDMARC_HOST_CLI_COMMAND_TABLE_H
#define WORDMARC_HOST_CLI_COMMAND_TABLE_H

#include <CLI/CLI.hpp>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace wordmarc::host {

// What every command shares: the filter to load (--filter may stand before
// or after the command name).
struct ToolOptions {
    std::string filterPath;
};

// Runs a command once the command line has been parsed; returns the exit
// status and throws HostError on failure.
using CommandRun = std::function<int()>;

// The run of a command given plain arguments alone, every option at its
// default (see PlainRun).
using PlainWire = CommandRun (*)(std::vector<std::string> args, ToolOptions &tool);

struct Command {
    const char *name;
    const char *summary;  // the one line of the tool's list of commands
    const char *example;  // ends the command's help; the tool's help lists them all
    // Adds the command's arguments and options to `sub`; the returned
    // function may read what they were set to.
    CommandRun (*wire)(CLI::App &sub, ToolOptions &tool);
    // The same run for a line of plain arguments, between `minArgs` and
    // `maxArgs` of them; null for a command that has none.
    PlainWire plain;
    size_t minArgs;
    size_t maxArgs;
};

// Every command of this build, in the order the help lists them.
const std::vector<Command> &Commands();

// The run of `wordmarc COMMAND ARG...` where every ARG is a plain argument
// (not empty; "-" or not starting with '-'), as many as the command takes,
// with every option at its default: what the option library would make of
// that line, without the option library.  Describing a command to it is
// most of the tool's start-up, and most lines are of this form.  Empty when
// the line is not.
CommandRun PlainRun(int argc, char **argv, ToolOptions &tool);

// The --filter option, for the tool and for each command that loads one.
void AddFilterOption(CLI::App &app, ToolOptions &tool);

}  // namespace wordmarc::host

#endif
