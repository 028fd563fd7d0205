// SPDX-License-Identifier: MIT
// The `wordmarc` command-line tool: converts WordMARC documents through a
// filter library loaded at run time.
#include <signal.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "host/cli/command_table.h"
#include "host/cli/help_format.h"
#include "host/cli/usage_error.h"
#include "host/commands/version.h"
#include "convert/common/error.h"
#include "convert/common/escape.h"
#include "convert/driver/host_file.h"
#include "host/files/interrupt.h"
#include "host/files/standard_streams.h"

using namespace wordmarc::convert;
using namespace wordmarc::host;

namespace {

void Fail(const std::string &message) {
    std::fprintf(stderr, "wordmarc: %s\n", EscapeControls(message).c_str());
}

std::string AllExamples() {
    std::string text = "Examples:";
    for (const wordmarc::host::Command &command : wordmarc::host::Commands())
        text += std::string("\n  ") + command.example;
    return text;
}

// The tool's command line: the option library's description of it and
// what it fills in.  Not movable: the commands' runs refer to `tool`.
struct CommandLine {
    CLI::App app{"wordmarc: reads WordMARC word-processor documents through a filter library",
                 "wordmarc"};
    bool showVersion = false;
    wordmarc::host::ToolOptions tool;
    std::map<std::string, wordmarc::host::CommandRun> runs;
};

// What a command line is described with: every command with its options
// and arguments, or one, or none.  Describing the commands is most of the
// tool's start-up work, and a run uses one command at most.  Once a line
// names its command, the others change nothing in how it is read: the
// option library takes no second command name as a command, only as an
// argument of the first.
struct Wiring {
    bool every;
    const wordmarc::host::Command *only;  // when not every: null for none
};
constexpr Wiring kWireEvery{true, nullptr};

std::unique_ptr<CommandLine> Describe(Wiring wiring) {
    auto line = std::make_unique<CommandLine>();
    CLI::App &app = line->app;
    // Set before the commands are added: each takes its formatter from here.
    app.formatter(std::make_shared<wordmarc::host::HelpFormatter>());
    app.set_help_flag("-h,--help", "print this help and exit");
    app.footer(AllExamples());
    // One command a run: a second command name is an argument out of place.
    app.require_subcommand(0, 1);
    // An option of one value given again takes the last, as most tools do:
    // a wrapper puts its defaults first and its caller's options after.
    // (Options that add up, such as lists, keep every value.)  Set before
    // the commands are added: each takes its option defaults from here.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_flag("--version", line->showVersion, "print the version of the tool and of its filter");
    wordmarc::host::AddFilterOption(app, line->tool);
    for (const wordmarc::host::Command &command : wordmarc::host::Commands()) {
        if (!wiring.every && wiring.only != &command) continue;
        CLI::App *sub = app.add_subcommand(command.name, command.summary);
        sub->group("Commands");
        sub->footer(std::string("Example:\n  ") + command.example);
        line->runs[command.name] = command.wire(*sub, line->tool);
    }
    return line;
}

// The command a command line names, found as the option library finds it
// on a well-formed line: the first argument that is not one of the tool's
// own options (--filter takes the next one as its value), or none when
// there is no other argument.  Every command when anything else comes
// first.
Wiring NamedCommand(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--version" || arg == "-h" || arg == "--help" ||
            arg.compare(0, 9, "--filter=") == 0)
            continue;
        if (arg == "--filter") {
            // A value that looks like an option is read otherwise.
            if (++i < argc && argv[i][0] != '-') continue;
            return kWireEvery;
        }
        for (const wordmarc::host::Command &command : wordmarc::host::Commands())
            if (arg == command.name) return Wiring{false, &command};
        return kWireEvery;
    }
    return Wiring{false, nullptr};
}

// Prints the help a line asked for, unless the line names a command that
// does not exist: `wordmarc txt --help` is a mistake to be told of, not a
// request for the tool's help.
int Help(const CLI::App &app, const CLI::Error &request) {
    if (std::string unknown = wordmarc::host::UnknownCommandLine(app); !unknown.empty()) {
        Fail(unknown);
        return static_cast<int>(Status::Usage);
    }
    int status = app.exit(request);
    return status ? status : FinishStandardOutput();
}

// What temporary files the run may make, which an interrupt must not leave
// behind: a batch's outputs and report (--output-dir), or one output file
// (-o) or standard input kept in a file ("-").  Every other run writes to
// standard output alone and reads files in place.
enum class TempFiles { None, One, Batch };
TempFiles TempFilesOf(const CLI::App &app, int argc, char **argv) {
    TempFiles files = TempFiles::None;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "-") files = TempFiles::One;
    for (const CLI::App *sub : app.get_subcommands()) {
        for (const char *name : {"--output-dir", "--report"}) {
            const CLI::Option *option = sub->get_option_no_throw(name);
            if (option && option->count() > 0) return TempFiles::Batch;
        }
        const CLI::Option *output = sub->get_option_no_throw("--output");
        if (output && output->count() > 0) files = TempFiles::One;
    }
    return files;
}

// Runs a command and turns what it throws into its message and status.
int RunCommand(const wordmarc::host::CommandRun &run) {
    try {
        return run();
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
}

}  // namespace

int main(int argc, char **argv) {
    // Before anything opens a file, so that none takes a standard number.
    OpenClosedStandardStreams();
    // When the reader of standard output goes away, end at once and
    // quietly, as the other tools of a pipeline do: by SIGPIPE, even when
    // whoever started the tool ignored it.
    signal(SIGPIPE, SIG_DFL);
    // Standard input's spool, where it needs a name, is removed on a signal
    // like the tool's own temporary files.
    wordmarc::convert::SetNamedSpoolMaker(CreateRemovedTempFile);

    // A command with plain arguments alone is run without the option
    // library.  Such a line can make a temporary file only by naming
    // standard input ("-"), which is kept in one, and it starts no thread.
    wordmarc::host::ToolOptions plainTool;
    if (wordmarc::host::CommandRun plain = wordmarc::host::PlainRun(argc, argv, plainTool)) {
        for (int i = 2; i < argc; ++i)
            if (std::string(argv[i]) == "-") CatchInterruptsAtFirstTempFile();
        return RunCommand(plain);
    }

    // Else first with the command the line names alone, if any.  A line that
    // this does not take as it is, or that asks for help, is read again with
    // every command, so that whatever it reports comes from the full
    // description.
    std::unique_ptr<CommandLine> line;
    if (wordmarc::host::HasEmptyAssignment(argc, argv)) {
        line = Describe(kWireEvery);
        if (std::string empty = wordmarc::host::EmptyAssignmentLine(line->app, argc, argv);
            !empty.empty()) {
            Fail(empty);
            return static_cast<int>(Status::Usage);
        }
        line.reset();
    }
    if (const Wiring named = NamedCommand(argc, argv); !named.every) {
        line = Describe(named);
        try {
            line->app.parse(argc, argv);
        } catch (const CLI::Error &) {
            line.reset();
        }
    }
    if (!line) {
        line = Describe(kWireEvery);
        try {
            line->app.parse(argc, argv);
        } catch (const CLI::CallForHelp &e) {
            return Help(line->app, e);
        } catch (const CLI::CallForAllHelp &e) {
            return Help(line->app, e);
        } catch (const CLI::ParseError &e) {
            Fail(wordmarc::host::UsageErrorLine(line->app, e));
            return static_cast<int>(Status::Usage);
        }
    }
    const CLI::App &app = line->app;
    // Interrupts are caught where there may be a temporary file to remove
    // (the catching takes a thread of its own, a tenth of the start-up);
    // elsewhere they end the tool as they would without.  A batch catches
    // them before any thread starts (reading the line starts none), so
    // that every thread leaves them to the catcher; a run of one output,
    // which starts no thread, from its first temporary file on.
    switch (TempFilesOf(app, argc, argv)) {
    case TempFiles::Batch: CatchInterrupts(); break;
    case TempFiles::One: CatchInterruptsAtFirstTempFile(); break;
    case TempFiles::None: break;
    }

    if (line->showVersion) return RunCommand([&line] { return RunVersion(line->tool.filterPath); });
    for (const CLI::App *sub : app.get_subcommands())
        return RunCommand(line->runs.at(sub->get_name()));
    Fail("no command given" + wordmarc::host::SeeHelp(app));
    return static_cast<int>(Status::Usage);
}
