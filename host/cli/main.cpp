// The `wordmarc` command-line tool: converts WordMARC documents through a
// filter library loaded at run time.
#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "batch.h"
#include "convert.h"
#include "document.h"
#include "encoding.h"
#include "error.h"
#include "filter_library.h"
#include "host_file.h"
#include "info.h"
#include "output.h"
#include "raw_trace.h"

using namespace wmhost;

namespace {

struct ConvertArgs {
    std::vector<std::string> files;
    std::string output;
    std::string outputDir;
    unsigned jobs = 0;
    std::string encoding = "ISO-8859-1";
};

struct RawArgs {
    std::string file;
    std::string answers = "1";
    bool resume = false;
    bool io = false;
    unsigned readLimit = HostFileObject::kMaxRead;
};

void Fail(const std::string &message) {
    std::fprintf(stderr, "wordmarc: %s\n", message.c_str());
}

int RunConvert(Format format, const ConvertArgs &args, const std::string &filterPath) {
    const char *command = format == Format::Html ? "html" : "text";
    if (!args.output.empty() && !args.outputDir.empty())
        throw HostError(Status::Usage, std::string(command) +
                                           ": give either -o or --output-dir, not both");
    if (args.files.size() > 1 && args.outputDir.empty())
        throw HostError(Status::Usage,
                        std::string(command) + ": " + std::to_string(args.files.size()) +
                            " input files need --output-dir DIR (-o names one output file)");
    CharTable chars(args.encoding);
    FilterLibrary filter(filterPath);
    if (args.outputDir.empty()) {
        ConvertFile(filter, chars, format, args.files[0], args.output);
        return 0;
    }
    BatchOptions options;
    options.format = format;
    options.outputDir = args.outputDir;
    options.jobs = args.jobs ? args.jobs : std::max(1u, std::thread::hardware_concurrency());
    options.progress = isatty(STDERR_FILENO) != 0;
    return RunBatch(filter, chars, args.files, options);
}

int RunRaw(const RawArgs &args, const std::string &filterPath) {
    std::vector<uint16_t> answers = ParseAnswers(args.answers);
    FilterLibrary filter(filterPath);
    HostFileObject file(args.file);
    file.setReadLimit(args.readLimit);
    Output out("");
    RawTrace trace(out, answers);
    if (args.io) file.setObserver(&trace);
    DriveOptions options;
    options.resume = args.resume;
    // Breaks answered with anything but 1 do not end a read call, so the
    // count of calls stays bounded by the size as for the other commands.
    options.maxReadCalls = static_cast<uint64_t>(file.size()) + 16;
    bool ok;
    {
        Document document(filter, file, trace);
        ok = document.Convert(options);
    }
    out.Commit();
    if (!ok) throw HostError(Status::NotWordMarc, args.file + ": not a WordMARC document");
    return 0;
}

int RunProbe(const std::vector<std::string> &files, const std::string &filterPath) {
    FilterLibrary filter(filterPath);
    Output out("");
    Status worst = Status::Ok;
    for (const std::string &path : files) {
        std::string verdict;
        try {
            HostFileObject file(path);
            Sink *none = nullptr;
            struct Quiet : Sink {
                void OnChar(uint16_t) override {}
                void OnSpecial(uint16_t) override {}
                void OnTabStop(const TabStopRecord &) override {}
                uint16_t OnBreak(uint16_t, uint16_t) override { return 1; }
                void OnSection(uint32_t, uint32_t, uint32_t) override {}
                void OnSpacing(uint16_t, uint32_t, uint32_t, uint32_t) override {}
                void OnFormat(uint32_t, int32_t, int32_t, uint32_t) override {}
            } quiet;
            (void)none;
            Document document(filter, file, quiet);
            if (document.Open() == 0) {
                verdict = "WordMARC";
            } else {
                verdict = "not WordMARC";
                if (worst == Status::Ok) worst = Status::NotWordMarc;
            }
        } catch (const HostError &e) {
            if (e.status() == Status::FilterProblem) throw;
            Fail(e.what());
            verdict = "unreadable";
            worst = Status::CannotRead;
        }
        out.Write(path + ": " + verdict + "\n");
    }
    out.Commit();
    return static_cast<int>(worst);
}

}  // namespace

int main(int argc, char **argv) {
    // A closed pipe is reported as a write error, not a silent death.
    signal(SIGPIPE, SIG_IGN);

    CLI::App app{"wordmarc: reads WordMARC word-processor documents through a filter library",
                 "wordmarc"};
    app.require_subcommand(1);
    app.set_version_flag("--version", WORDMARC_VERSION);
    std::string filterPath;
    auto addFilter = [&](CLI::App *sub) {
        sub->add_option("--filter", filterPath,
                        "filter library to load instead of the libwordmarc beside the tool");
    };

    ConvertArgs textArgs, htmlArgs;
    auto addConvert = [&](const char *name, const char *help, ConvertArgs &a) {
        CLI::App *sub = app.add_subcommand(name, help);
        sub->add_option("FILE", a.files, "WordMARC document(s)")->required();
        sub->add_option("-o,--output", a.output, "output file (default: standard output)");
        sub->add_option("--output-dir", a.outputDir,
                        "convert every FILE into DIR, named after it with a new extension");
        sub->add_option("-j,--jobs", a.jobs,
                        "with --output-dir: files converted at a time (default: cores)")
            ->check(CLI::Range(1u, 1024u));
        sub->add_option("--encoding", a.encoding,
                        "single-byte character set of the text (default ISO-8859-1)");
        addFilter(sub);
        return sub;
    };
    CLI::App *text = addConvert("text", "plain UTF-8 text, laid out in columns", textArgs);
    CLI::App *html = addConvert("html", "one standalone HTML5 page", htmlArgs);

    RawArgs rawArgs;
    CLI::App *raw = app.add_subcommand("raw", "trace of every call the filter makes");
    raw->add_option("FILE", rawArgs.file, "WordMARC document")->required();
    raw->add_option("--answers", rawArgs.answers,
                    "answers to successive breaks, comma-separated, cycled (default 1)");
    raw->add_flag("--resume", rawArgs.resume,
                  "rebuild record and stream from the saved state after every read call");
    raw->add_flag("--io", rawArgs.io, "trace the file's read, seek and tell calls too");
    raw->add_option("--read-limit", rawArgs.readLimit, "bytes one file read gives at most")
        ->check(CLI::Range(1u, 2048u));
    addFilter(raw);

    CLI::App *info = app.add_subcommand("info", "the filter's information items and tables");
    addFilter(info);

    std::vector<std::string> probeFiles;
    CLI::App *probe = app.add_subcommand("probe", "tell for each file whether it is WordMARC");
    probe->add_option("FILE", probeFiles, "files to test")->required();
    addFilter(probe);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        Fail(std::string(e.what()) + " (see wordmarc --help)");
        return static_cast<int>(Status::Usage);
    }

    try {
        if (text->parsed()) return RunConvert(Format::Text, textArgs, filterPath);
        if (html->parsed()) return RunConvert(Format::Html, htmlArgs, filterPath);
        if (raw->parsed()) return RunRaw(rawArgs, filterPath);
        if (probe->parsed()) return RunProbe(probeFiles, filterPath);
        if (info->parsed()) {
            FilterLibrary filter(filterPath);
            Output out("");
            WriteInfo(filter, out);
            out.Commit();
            return 0;
        }
    } catch (const HostError &e) {
        Fail(e.what());
        return static_cast<int>(e.status());
    } catch (const std::bad_alloc &) {
        Fail("out of memory");
        return static_cast<int>(Status::FilterProblem);
    } catch (const std::exception &e) {
        Fail(e.what());
        return static_cast<int>(Status::FilterProblem);
    }
    return static_cast<int>(Status::Usage);
}
