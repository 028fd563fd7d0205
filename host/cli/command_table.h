// SPDX-License-Identifier: MIT
// The tool's commands as a table looked up by name.  Each entry wires its
// own arguments and options into its CLI11 subcommand and hands back what
// runs it, so the order of the table (which is the order of the help)
// decides nothing else.
#ifndef WORDMARC_HOST_CLI_COMMAND_TABLE_H
#define WORDMARC_HOST_CLI_COMMAND_TABLE_H

#include <CLI/CLI.hpp>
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

struct Command {
    const char *name;
    const char *summary;  // the one line of the tool's list of commands
    const char *example;  // ends the command's help; the tool's help lists them all
    // Adds the command's arguments and options to `sub`; the returned
    // function may read what they were set to.
    CommandRun (*wire)(CLI::App &sub, ToolOptions &tool);
};

// Every command of this build, in the order the help lists them.
const std::vector<Command> &Commands();

// The --filter option, for the tool and for each command that loads one.
void AddFilterOption(CLI::App &app, ToolOptions &tool);

}  // namespace wordmarc::host

#endif
