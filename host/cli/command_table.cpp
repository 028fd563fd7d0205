// SPDX-License-Identifier: MIT
// Each command's options, wired in a function of its own.
#include "host/cli/command_table.h"

#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "host/cli/help_format.h"
#include "convert/common/error.h"
#include "host/commands/convert.h"
#include "host/commands/info.h"
#include "host/commands/meta.h"
#include "host/batch/report_merge.h"
#include "host/commands/probe.h"
#include "host/commands/raw.h"
#include "convert/driver/filter_library.h"
#include "convert/driver/host_file.h"
#include "host/files/output.h"
#include "convert/page/layout.h"

using namespace wordmarc::host;

namespace wordmarc::host {

using namespace wordmarc::convert;
namespace {

constexpr unsigned kMaxJobs = 1024;
// A week: longer than any document takes, short enough for the clock.
constexpr unsigned kMaxTimeout = 7 * 24 * 3600;

// An option or argument whose value may not be empty: "" would name no file
// or set, and is most often a variable left unset (-o "$OUT").  Without the
// check -o '' would write to standard output and report success.
const CLI::Validator NonEmpty(
    [](std::string &value) {
        return value.empty() ? std::string("may not be empty") : std::string();
    },
    "", "NonEmpty");

// The options every converting command has: inputs, one output or a batch.
void AddConvertOptions(CLI::App &sub, ConvertArgs &a, ToolOptions &tool) {
    sub.add_option("FILE", a.files,
                   "WordMARC documents (directories too, with -r); - for standard input")
        ->check(NonEmpty);
    sub.add_option("-o,--output", a.output, "output file (default: standard output)")
        ->type_name("FILE")
        ->check(NonEmpty);
    sub.add_option("--encoding", a.encoding,
                   "single-byte character set of the text (default ISO-8859-1)")
        ->type_name("NAME")
        ->check(NonEmpty);
    AddFilterOption(sub, tool);

    const char *batch = "Batches";
    CLI::Option *dir =
        sub.add_option("--output-dir", a.outputDir,
                       "convert every FILE into DIR, at its own path under it: a batch");
    dir->type_name("DIR")->check(NonEmpty)->group(batch);
    sub.add_option("-j,--jobs", a.jobs,
                   "files converted at a time (default: the CPUs this process may use)")
        ->type_name("N")
        ->transform(WholeNumberIn(1, kMaxJobs))
        ->needs(dir)
        ->group(batch);
    sub.add_flag("-r,--recursive", a.recursive,
                 "convert the WordMARC files found under each FILE that is a directory")
        ->needs(dir)
        ->group(batch);
    CLI::Option *filesFrom =
        sub.add_option("--files-from", a.filesFrom,
                       "also convert the files named in FILE, one a line ('-': standard "
                       "input)")
            ->type_name("FILE")
            ->check(NonEmpty)
            ->needs(dir)
            ->group(batch);
    sub.add_flag("-0,--null", a.nullSeparated,
                 "the names in --files-from end with a NUL byte, as find -print0 writes")
        ->needs(filesFrom)
        ->group(batch);
    sub.add_flag("--skip-existing", a.skipExisting,
                 "leave out files whose output was made from the same bytes and options")
        ->needs(dir)
        ->group(batch);
    sub.add_flag("--force", a.force, "replace output files that are write-protected");
    sub.add_flag("--fsync", a.fsync,
                 "make each output and its directory entry durable before going on");
    sub.add_flag("-q,--quiet", a.quiet,
                 "errors only: no summary line, no warning that a file reads weakly or is damaged")
        ->group(batch);
    sub.add_option("--report", a.report,
                   "add one JSON line per file to FILE ('-': standard output)")
        ->type_name("FILE")
        ->check(NonEmpty)
        ->needs(dir)
        ->group(batch);
    sub.add_flag("--not-wordmarc-ok", a.notWordMarcOk,
                 "skip inputs that are not WordMARC documents without failing the run")
        ->needs(dir)
        ->group(batch);
    sub.add_option("--timeout", a.timeout,
                   "fail a file as timed out after SECONDS, even if its read never returns")
        ->type_name("SECONDS")
        ->transform(WholeNumberIn(1, kMaxTimeout))
        ->needs(dir)
        ->group(batch);
    sub.add_option("--in-flight", a.inFlight,
                   "name the inputs being converted in FILE, so that a crash leaves their names")
        ->type_name("FILE")
        ->needs(dir)
        ->group(batch);
    sub.add_option("--quarantined", a.quarantined,
                   "report the inputs that FILE names as crashing the converter failed, "
                   "unread")
        ->type_name("FILE")
        ->needs(dir)
        ->group(batch);
    sub.add_option("--remove-temporaries-of", a.goneWriters,
                   "also remove the temporary files of process PID on HOST, known to be "
                   "gone (repeatable)")
        ->type_name("HOST-PID")
        ->allow_extra_args(false)
        ->needs(dir)
        ->group(batch);
}

// The plain runs: each makes the arguments its command's wiring starts
// from, as the option library leaves them when the line gives no option.
constexpr size_t kAnyNumber = std::numeric_limits<size_t>::max();

CommandRun PlainConvert(Format format, std::vector<std::string> files, ToolOptions &tool) {
    auto args = std::make_shared<ConvertArgs>();
    args->files = std::move(files);
    return [args, format, &tool] { return RunConvert(format, *args, tool.filterPath); };
}
CommandRun PlainText(std::vector<std::string> files, ToolOptions &tool) {
    return PlainConvert(Format::Text, std::move(files), tool);
}
CommandRun PlainHtml(std::vector<std::string> files, ToolOptions &tool) {
    return PlainConvert(Format::Html, std::move(files), tool);
}
CommandRun PlainJson(std::vector<std::string> files, ToolOptions &tool) {
    return PlainConvert(Format::Json, std::move(files), tool);
}

CommandRun WireText(CLI::App &sub, ToolOptions &tool) {
    auto args = std::make_shared<ConvertArgs>();
    AddConvertOptions(sub, *args, tool);
    sub.add_option("-w,--width", args->width,
                   "wrap paragraphs at N columns; 0 for one line per paragraph (default 80)")
        ->type_name("N")
        ->transform(WholeNumberIn(0, Layout::kMaxWidth));
    sub.add_flag("--unicode", args->unicode,
                 "write no-break spaces, non-breaking and soft hyphens as those characters");
    sub.add_flag("--line-spacing", args->lineSpacing,
                 "write the document's line spacing as blank lines between its lines");
    return [args, &tool] { return RunConvert(Format::Text, *args, tool.filterPath); };
}

CommandRun WireHtml(CLI::App &sub, ToolOptions &tool) {
    auto args = std::make_shared<ConvertArgs>();
    AddConvertOptions(sub, *args, tool);
    sub.add_option("--lang", args->lang, "the document's language, such as en or de-CH")
        ->type_name("TAG");
    return [args, &tool] { return RunConvert(Format::Html, *args, tool.filterPath); };
}

#ifdef WORDMARC_HAVE_EDITABLE
// The editable formats are made by the editable module, through the filter
// the tool loaded, as text and HTML are.
CommandRun WireEditable(CLI::App &sub, ToolOptions &tool, Format format) {
    auto args = std::make_shared<ConvertArgs>();
    auto page = std::make_shared<std::string>("letter");
    AddConvertOptions(sub, *args, tool);
    CLI::Option *pageOption =
        sub.add_option("--page-size", *page, "page of the document: letter (default) or a4")
            ->type_name("letter|a4")
            // The placeholder already lists the names; without an empty
            // description CLI11 appends them to it once more in the help.
            ->check(CLI::IsMember({"letter", "a4"}, CLI::ignore_case).description(""));
    // For epub the option is there only to be refused with its reason, and
    // is not shown.
    if (format == Format::Epub) pageOption->group("");
    if (format == Format::Epub)
        sub.add_option("--lang", args->lang, "the book's language, such as en or de-CH")
            ->type_name("TAG");
    return [args, page, pageOption, format, &tool] {
        // An EPUB reflows its text to the reader's screen: a page size
        // would change nothing, so it is refused rather than ignored.
        if (format == Format::Epub && pageOption->count() > 0)
            throw HostError(Status::Usage,
                            "epub: --page-size: an EPUB has no page size; the reader's screen "
                            "sets the page (odt takes --page-size)");
        // The name has been checked; any case is taken.
        args->page = *page == "a4" || *page == "A4" ? PageSize::A4 : PageSize::Letter;
        return RunConvert(format, *args, tool.filterPath);
    };
}
CommandRun WireOdt(CLI::App &sub, ToolOptions &tool) {
    return WireEditable(sub, tool, Format::Odt);
}
CommandRun WireEpub(CLI::App &sub, ToolOptions &tool) {
    return WireEditable(sub, tool, Format::Epub);
}
#endif

CommandRun WireRaw(CLI::App &sub, ToolOptions &tool) {
    auto args = std::make_shared<RawArgs>();
    sub.add_option("FILE", args->file, "WordMARC document")->required()->check(NonEmpty);
    sub.add_option("--answers", args->answers,
                   "answers to successive breaks, comma-separated, cycled (default 1)")
        ->type_name("LIST");
    sub.add_flag("--resume", args->resume,
                 "rebuild record and stream from the saved state after every read call");
    sub.add_flag("--io", args->io, "trace the file's read, seek and tell calls too");
    sub.add_option("--read-limit", args->readLimit, "bytes one file read gives at most")
        ->type_name("N")
        ->transform(WholeNumberIn(1, HostFileObject::kMaxRead));
    AddFilterOption(sub, tool);
    return [args, &tool] { return RunRaw(*args, tool.filterPath); };
}

CommandRun PlainRaw(std::vector<std::string> files, ToolOptions &tool) {
    auto args = std::make_shared<RawArgs>();
    args->file = std::move(files.front());
    return [args, &tool] { return RunRaw(*args, tool.filterPath); };
}

CommandRun PlainInfo(std::vector<std::string>, ToolOptions &tool) {
    return [&tool] {
        FilterLibrary filter(tool.filterPath);
        Output out("");
        WriteInfo(filter, out);
        out.Commit();
        return 0;
    };
}

CommandRun WireInfo(CLI::App &sub, ToolOptions &tool) {
    AddFilterOption(sub, tool);
    return PlainInfo({}, tool);
}

CommandRun WireProbe(CLI::App &sub, ToolOptions &tool) {
    auto args = std::make_shared<ProbeOptions>();
    auto confidence = std::make_shared<bool>(false);
    auto mimeType = std::make_shared<bool>(false);
    auto brief = std::make_shared<bool>(false);
    sub.add_option("FILE", args->files, "files to test; - for standard input")
        ->required()
        ->type_name("FILE...")
        ->check(NonEmpty);
    CLI::Option *level = sub.add_flag("--confidence", *confidence,
                                      "print the level: certain, likely, weak or no");
    sub.add_flag("--mime-type", *mimeType,
                 "print the media type: application/x-wordmarc or another")
        ->excludes(level);
    CLI::Option *briefOption =
        sub.add_flag("-b,--brief", *brief,
                     "print the media type alone, application/x-wordmarc or unknown, and "
                     "fail only for a file that cannot be read")
            ->excludes(level);
    sub.add_flag("-v,--verbose", args->verbose, "print the reasons behind each verdict")
        ->excludes(briefOption);
    sub.add_option("--encoding", args->encoding,
                   "single-byte character set of the text (default ISO-8859-1)")
        ->type_name("NAME")
        ->check(NonEmpty);
    AddFilterOption(sub, tool);
    return [args, confidence, mimeType, brief, &tool] {
        if (*confidence) args->show = ProbeOptions::Show::Confidence;
        if (*mimeType) args->show = ProbeOptions::Show::MimeType;
        // With --mime-type too it is still the brief form, as `file -b
        // --mime-type` is.
        if (*brief) args->show = ProbeOptions::Show::Brief;
        return RunProbe(*args, tool.filterPath);
    };
}

CommandRun PlainProbe(std::vector<std::string> files, ToolOptions &tool) {
    auto args = std::make_shared<ProbeOptions>();
    args->files = std::move(files);
    return [args, &tool] { return RunProbe(*args, tool.filterPath); };
}

CommandRun WireJson(CLI::App &sub, ToolOptions &tool) {
    auto args = std::make_shared<ConvertArgs>();
    AddConvertOptions(sub, *args, tool);
    sub.add_flag("--tika", args->tika,
                 "write what Apache Tika's /rmeta gives: a one-element array with Tika's keys "
                 "(X-TIKA:content, Content-Type, ...), every value a string");
    return [args, &tool] { return RunConvert(Format::Json, *args, tool.filterPath); };
}

CommandRun WireMeta(CLI::App &sub, ToolOptions &tool) {
    auto args = std::make_shared<MetaArgs>();
    sub.add_option("FILE", args->files, "documents to describe; - for standard input")
        ->required()
        ->type_name("FILE...")
        ->check(NonEmpty);
    sub.add_option("--encoding", args->encoding,
                   "single-byte character set of the text (default ISO-8859-1)")
        ->type_name("NAME")
        ->check(NonEmpty);
    AddFilterOption(sub, tool);
    return [args, &tool] { return RunMeta(*args, tool.filterPath); };
}

CommandRun PlainMeta(std::vector<std::string> files, ToolOptions &tool) {
    auto args = std::make_shared<MetaArgs>();
    args->files = std::move(files);
    return [args, &tool] { return RunMeta(*args, tool.filterPath); };
}

CommandRun WireReport(CLI::App &sub, ToolOptions &) {
    auto args = std::make_shared<ReportArgs>();
    sub.add_option("REPORT", args->reports,
                   "batch reports (--report) to read as one; - for standard input")
        ->required()
        ->type_name("REPORT...");
    sub.add_option("--files-from", args->filesFrom,
                   "the inputs that should have a line, one a line (- for standard input)")
        ->type_name("FILE")
        ->check(NonEmpty);
    sub.add_flag("-0,--null", args->nullSeparated, "the --files-from names end with NUL");
    sub.add_option("--latest", args->latest,
                   "write the last line of each input to FILE (- for standard output)")
        ->type_name("FILE")
        ->check(NonEmpty);
    return [args] { return RunReport(*args); };
}

}  // namespace

void AddFilterOption(CLI::App &app, ToolOptions &tool) {
    app.add_option("--filter", tool.filterPath,
                   "filter library to load instead of the installed libwordmarc.so.1")
        ->type_name("PATH")
        ->check(NonEmpty);
}

const std::vector<Command> &Commands() {
    static const std::vector<Command> commands = {
        {"text", "plain UTF-8 text, laid out in columns", "wordmarc text letter.wmc | less",
         WireText, PlainText, 1, kAnyNumber},
        {"html", "one standalone HTML5 page",
         "wordmarc html -r archive --output-dir site --skip-existing --report site.jsonl", WireHtml,
         PlainHtml, 1, kAnyNumber},
#ifdef WORDMARC_HAVE_EDITABLE
        // Their runs load the editable module, which costs far more than
        // describing the command: no plain run.
        {"odt", "an OpenDocument text (.odt) for word processors",
         "wordmarc odt letter.wmc -o letter.odt", WireOdt, nullptr, 0, 0},
        {"epub", "an EPUB 3 book", "wordmarc epub report.wmc --lang en -o report.epub", WireEpub,
         nullptr, 0, 0},
#endif
        {"json",
         "the document's metadata and text as one JSON line (several files: one line each), "
         "for search ingest",
         "wordmarc json --tika *.wmc > index.jsonl", WireJson, PlainJson, 1, kAnyNumber},
        {"raw", "trace of every call the filter makes",
         "wordmarc raw letter.wmc --io --answers 0,1", WireRaw, PlainRaw, 1, 1},
        {"info", "the filter's information items and tables",
         "wordmarc info --filter ./libwordmarc.so.1", WireInfo, PlainInfo, 0, 0},
        {"probe", "tell for each file whether it is WordMARC", "wordmarc probe *.wmc", WireProbe,
         PlainProbe, 1, kAnyNumber},
        {"meta", "one JSON line of metadata and checksum per document", "wordmarc meta *.wmc",
         WireMeta, PlainMeta, 1, kAnyNumber},
        // Rarely run, and its arguments are reports: no plain run.
        {"report", "the last status of every input in batch reports, counted",
         "wordmarc report reports/*.jsonl --files-from all.list -0", WireReport, nullptr, 0, 0},
    };
    return commands;
}

CommandRun PlainRun(int argc, char **argv, ToolOptions &tool) {
    if (argc < 2) return {};
    const Command *named = nullptr;
    for (const Command &command : Commands())
        if (std::strcmp(argv[1], command.name) == 0) named = &command;
    if (named == nullptr || named->plain == nullptr) return {};
    const size_t count = static_cast<size_t>(argc - 2);
    if (count < named->minArgs || count > named->maxArgs) return {};
    std::vector<std::string> args;
    args.reserve(count);
    for (int i = 2; i < argc; ++i) {
        const char *arg = argv[i];
        // "-" is standard input, a plain argument; anything else that
        // starts with '-' is an option, or is read as one.
        if (arg[0] == '\0' || (arg[0] == '-' && arg[1] != '\0')) return {};
        args.emplace_back(arg);
    }
    return named->plain(std::move(args), tool);
}

}  // namespace wordmarc::host
