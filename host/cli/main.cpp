// SPDX-License-Identifier: MIT
// The `wordmarc` command-line tool: converts WordMARC documents through a
// filter library loaded at run time.
#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/help_format.h"
#include "cli/usage_error.h"
#include "commands/convert.h"
#include "commands/info.h"
#include "commands/probe.h"
#include "commands/raw.h"
#include "commands/version.h"
#include "common/error.h"
#include "common/escape.h"
#include "driver/filter_library.h"
#include "files/interrupt.h"
#include "files/output.h"
#include "page/layout.h"

using namespace wmhost;
using wmcli::WholeNumberIn;

namespace {

// An option whose value may not be empty: "" would name no file or set.
const CLI::Validator NonEmpty(
    [](std::string &value) { return value.empty() ? std::string("may not be empty") : std::string(); },
    "", "NonEmpty");

void Fail(const std::string &message) {
    std::fprintf(stderr, "wordmarc: %s\n", EscapeControls(message).c_str());
}

constexpr unsigned kMaxJobs = 1024;

// Each command's one-line summary and the example its help ends with; the
// tool's own help lists every example.
struct CommandHelp {
    const char *name;
    const char *summary;
    const char *example;
};
constexpr CommandHelp kCommands[] = {
    {"text", "plain UTF-8 text, laid out in columns", "wordmarc text letter.wmc | less"},
    {"html", "one standalone HTML5 page",
     "wordmarc html -r archive --output-dir site --skip-existing --report site.jsonl"},
    {"raw", "trace of every call the filter makes", "wordmarc raw letter.wmc --io --answers 0,1"},
    {"info", "the filter's information items and tables",
     "wordmarc info --filter ./libwordmarc.so.1"},
    {"probe", "tell for each file whether it is WordMARC", "wordmarc probe *.wmc"},
};
#ifdef WORDMARC_HAVE_EDITABLE
// The editable formats, in a build with libwordmarc-revenge.
constexpr CommandHelp kEditableCommands[] = {
    {"odt", "an OpenDocument text (.odt) for word processors",
     "wordmarc odt letter.wmc -o letter.odt"},
    {"epub", "an EPUB 3 book", "wordmarc epub report.wmc --page-size a4 -o report.epub"},
};
#endif

CLI::App *AddCommand(CLI::App &app, const CommandHelp &help) {
    CLI::App *sub = app.add_subcommand(help.name, help.summary);
    sub->group("Commands");
    sub->footer(std::string("Example:\n  ") + help.example);
    return sub;
}

std::string AllExamples() {
    std::string text = "Examples:";
    for (const CommandHelp &help : kCommands) text += std::string("\n  ") + help.example;
#ifdef WORDMARC_HAVE_EDITABLE
    for (const CommandHelp &help : kEditableCommands) text += std::string("\n  ") + help.example;
#endif
    return text;
}

}  // namespace

int main(int argc, char **argv) {
    // When the reader of standard output goes away, end at once and
    // quietly, as the other tools of a pipeline do: by SIGPIPE, even when
    // whoever started the tool ignored it.
    signal(SIGPIPE, SIG_DFL);
    // Before any thread starts, so that every thread leaves them to it.
    CatchInterrupts();

    CLI::App app{"wordmarc: reads WordMARC word-processor documents through a filter library",
                 "wordmarc"};
    // Set before the commands are added: each takes its formatter from here.
    app.formatter(std::make_shared<wmcli::HelpFormatter>());
    app.set_help_flag("-h,--help", "print this help and exit");
    app.footer(AllExamples());
    // One command a run: a second command name is an argument out of place.
    app.require_subcommand(0, 1);
    bool showVersion = false;
    app.add_flag("--version", showVersion, "print the version of the tool and of its filter");
    std::string filterPath;
    const char *filterHelp = "filter library to load instead of the installed libwordmarc.so.1";
    app.add_option("--filter", filterPath, filterHelp)->type_name("PATH");
    auto addFilter = [&](CLI::App *sub) {
        sub->add_option("--filter", filterPath, filterHelp)->type_name("PATH");
    };

    ConvertArgs textArgs, htmlArgs;
    auto addConvert = [&](const CommandHelp &help, ConvertArgs &a) {
        CLI::App *sub = AddCommand(app, help);
        sub->add_option("FILE", a.files,
                        "WordMARC documents (directories too, with -r); - for standard input");
        CLI::Option *output = sub->add_option("-o,--output", a.output,
                                              "output file (default: standard output)");
        output->type_name("FILE");
        sub->add_option("--encoding", a.encoding,
                        "single-byte character set of the text (default ISO-8859-1)")
            ->type_name("NAME")
            ->check(NonEmpty);
        addFilter(sub);

        const char *batch = "Batches";
        CLI::Option *dir = sub->add_option(
            "--output-dir", a.outputDir,
            "convert every FILE into DIR, at its own path under it: a batch");
        dir->type_name("DIR")->check(NonEmpty)->group(batch);
        sub->add_option("-j,--jobs", a.jobs, "files converted at a time (default: cores)")
            ->type_name("N")
            ->check(WholeNumberIn(1, kMaxJobs))
            ->needs(dir)
            ->group(batch);
        sub->add_flag("-r,--recursive", a.recursive,
                      "convert the WordMARC files found under each FILE that is a directory")
            ->needs(dir)
            ->group(batch);
        CLI::Option *filesFrom =
            sub->add_option("--files-from", a.filesFrom,
                            "also convert the files named in FILE, one a line ('-': standard "
                            "input)")
                ->type_name("FILE")
                ->needs(dir)
                ->group(batch);
        sub->add_flag("-0,--null", a.nullSeparated,
                      "the names in --files-from end with a NUL byte, as find -print0 writes")
            ->needs(filesFrom)
            ->group(batch);
        sub->add_flag("--skip-existing", a.skipExisting,
                      "leave out files whose output is newer than they are")
            ->needs(dir)
            ->group(batch);
        sub->add_option("--report", a.report,
                        "write one JSON line per file into FILE ('-': standard output)")
            ->type_name("FILE")
            ->needs(dir)
            ->group(batch);
        return sub;
    };
    CLI::App *text = addConvert(kCommands[0], textArgs);
    text->add_option("-w,--width", textArgs.width,
                     "wrap paragraphs at N columns; 0 for one line per paragraph (default 80)")
        ->type_name("N")
        ->check(WholeNumberIn(0, Layout::kMaxWidth));
    text->add_flag("--unicode", textArgs.unicode,
                   "write no-break spaces, non-breaking and soft hyphens as those characters");
    CLI::App *html = addConvert(kCommands[1], htmlArgs);
    html->add_option("--lang", htmlArgs.lang, "the document's language, such as en or de-CH")
        ->type_name("TAG");
#ifdef WORDMARC_HAVE_EDITABLE
    // The editable formats are read through libwordmarc-revenge, which uses
    // the filter it is linked with: they take no --filter.
    ConvertArgs odtArgs, epubArgs;
    std::string odtPage = "letter", epubPage = "letter";
    auto addEditable = [&](const CommandHelp &help, ConvertArgs &a, std::string &page) {
        CLI::App *sub = addConvert(help, a);
        sub->remove_option(sub->get_option("--filter"));
        sub->add_option("--page-size", page, "page of the document: letter (default) or a4")
            ->type_name("letter|a4")
            // The placeholder already lists the names; without an empty
            // description CLI11 appends them to it once more in the help.
            ->check(CLI::IsMember({"letter", "a4"}, CLI::ignore_case).description(""));
        return sub;
    };
    CLI::App *odt = addEditable(kEditableCommands[0], odtArgs, odtPage);
    CLI::App *epub = addEditable(kEditableCommands[1], epubArgs, epubPage);
#endif

    RawArgs rawArgs;
    CLI::App *raw = AddCommand(app, kCommands[2]);
    raw->add_option("FILE", rawArgs.file, "WordMARC document")->required();
    raw->add_option("--answers", rawArgs.answers,
                    "answers to successive breaks, comma-separated, cycled (default 1)")
        ->type_name("LIST");
    raw->add_flag("--resume", rawArgs.resume,
                  "rebuild record and stream from the saved state after every read call");
    raw->add_flag("--io", rawArgs.io, "trace the file's read, seek and tell calls too");
    raw->add_option("--read-limit", rawArgs.readLimit, "bytes one file read gives at most")
        ->type_name("N")
        ->check(WholeNumberIn(1, HostFileObject::kMaxRead));
    addFilter(raw);

    CLI::App *info = AddCommand(app, kCommands[3]);
    addFilter(info);

    ProbeOptions probeArgs;
    bool probeConfidence = false, probeMimeType = false;
    CLI::App *probe = AddCommand(app, kCommands[4]);
    probe->add_option("FILE", probeArgs.files, "files to test; - for standard input")
        ->required()
        ->type_name("FILE...");
    CLI::Option *confidence = probe->add_flag(
        "--confidence", probeConfidence, "print the level: certain, likely, weak or no");
    probe->add_flag("--mime-type", probeMimeType,
                    "print the media type: application/x-wordmarc or another")
        ->excludes(confidence);
    probe->add_flag("-v,--verbose", probeArgs.verbose, "print the reasons behind each verdict");
    probe->add_option("--encoding", probeArgs.encoding,
                      "single-byte character set of the text (default ISO-8859-1)")
        ->type_name("NAME")
        ->check(NonEmpty);
    addFilter(probe);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        Fail(wmcli::UsageErrorLine(app, e));
        return static_cast<int>(Status::Usage);
    }

    try {
        if (showVersion) return RunVersion(filterPath);
        if (text->parsed()) return RunConvert(Format::Text, textArgs, filterPath);
        if (html->parsed()) return RunConvert(Format::Html, htmlArgs, filterPath);
#ifdef WORDMARC_HAVE_EDITABLE
        // The name has been checked; any case is taken.
        auto pageOf = [](const std::string &name) {
            return name == "a4" || name == "A4" ? PageSize::A4 : PageSize::Letter;
        };
        odtArgs.page = pageOf(odtPage);
        epubArgs.page = pageOf(epubPage);
        if (odt->parsed()) return RunConvert(Format::Odt, odtArgs, filterPath);
        if (epub->parsed()) return RunConvert(Format::Epub, epubArgs, filterPath);
#endif
        if (raw->parsed()) return RunRaw(rawArgs, filterPath);
        if (probe->parsed()) {
            if (probeConfidence) probeArgs.show = ProbeOptions::Show::Confidence;
            if (probeMimeType) probeArgs.show = ProbeOptions::Show::MimeType;
            return RunProbe(probeArgs, filterPath);
        }
        if (info->parsed()) {
            FilterLibrary filter(filterPath);
            Output out("");
            WriteInfo(filter, out);
            out.Commit();
            return 0;
        }
    } catch (const HostError &e) {
        if (e.status() != Status::BrokenPipe) Fail(e.what());
        return static_cast<int>(e.status());
    } catch (const std::bad_alloc &) {
        Fail("out of memory");
        return static_cast<int>(Status::FilterProblem);
    } catch (const std::exception &e) {
        Fail(e.what());
        return static_cast<int>(Status::FilterProblem);
    }
    Fail("no command given" + wmcli::SeeHelp(app));
    return static_cast<int>(Status::Usage);
}
