// SPDX-License-Identifier: MIT
// The `wordmarc` command-line tool: converts WordMARC documents through a
// filter library loaded at run time.
#include <signal.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "cli/command_table.h"
#include "cli/help_format.h"
#include "cli/usage_error.h"
#include "commands/version.h"
#include "common/error.h"
#include "common/escape.h"
#include "files/interrupt.h"
#include "files/standard_streams.h"

using namespace wordmarc::host;

namespace {

void Fail(const std::string &message) {
    std::fprintf(stderr, "wordmarc: %s\n", EscapeControls(message).c_str());
}

std::string AllExamples() {
    std::string text = "Examples:";
    for (const wordmarc::cli::Command &command : wordmarc::cli::Commands())
        text += std::string("\n  ") + command.example;
    return text;
}

}  // namespace

int main(int argc, char **argv) {
    // Before anything opens a file, so that none takes a standard number.
    OpenClosedStandardStreams();
    // When the reader of standard output goes away, end at once and
    // quietly, as the other tools of a pipeline do: by SIGPIPE, even when
    // whoever started the tool ignored it.
    signal(SIGPIPE, SIG_DFL);
    // Before any thread starts, so that every thread leaves them to it.
    CatchInterrupts();

    CLI::App app{"wordmarc: reads WordMARC word-processor documents through a filter library",
                 "wordmarc"};
    // Set before the commands are added: each takes its formatter from here.
    app.formatter(std::make_shared<wordmarc::cli::HelpFormatter>());
    app.set_help_flag("-h,--help", "print this help and exit");
    app.footer(AllExamples());
    // One command a run: a second command name is an argument out of place.
    app.require_subcommand(0, 1);
    bool showVersion = false;
    app.add_flag("--version", showVersion, "print the version of the tool and of its filter");
    wordmarc::cli::ToolOptions tool;
    wordmarc::cli::AddFilterOption(app, tool);

    std::map<std::string, wordmarc::cli::CommandRun> runs;
    for (const wordmarc::cli::Command &command : wordmarc::cli::Commands()) {
        CLI::App *sub = app.add_subcommand(command.name, command.summary);
        sub->group("Commands");
        sub->footer(std::string("Example:\n  ") + command.example);
        runs[command.name] = command.wire(*sub, tool);
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        int status = app.exit(e);
        return status ? status : FinishStandardOutput();
    } catch (const CLI::CallForAllHelp &e) {
        int status = app.exit(e);
        return status ? status : FinishStandardOutput();
    } catch (const CLI::ParseError &e) {
        Fail(wordmarc::cli::UsageErrorLine(app, e));
        return static_cast<int>(Status::Usage);
    }

    try {
        if (showVersion) return RunVersion(tool.filterPath);
        for (const CLI::App *sub : app.get_subcommands()) return runs.at(sub->get_name())();
    } catch (const HostError &e) {
        if (e.status() != Status::BrokenPipe) Fail(e.what());
        return static_cast<int>(e.status());
    } catch (const std::bad_alloc &) {
        Fail("out of memory");
        return static_cast<int>(Status::OutOfMemory);
    } catch (const std::exception &e) {
        Fail(e.what());
        return static_cast<int>(Status::FilterProblem);
    }
    Fail("no command given" + wordmarc::cli::SeeHelp(app));
    return static_cast<int>(Status::Usage);
}
