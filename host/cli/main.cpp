// The `wordmarc` command-line tool: converts WordMARC documents through a
// filter library loaded at run time.
#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>
#include <vector>

#include "commands/convert.h"
#include "commands/info.h"
#include "commands/probe.h"
#include "commands/raw.h"
#include "common/error.h"
#include "driver/filter_library.h"
#include "files/output.h"
#include "page/layout.h"

using namespace wmhost;

namespace {

void Fail(const std::string &message) {
    std::fprintf(stderr, "wordmarc: %s\n", message.c_str());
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
    text->add_option("-w,--width", textArgs.width,
                     "wrap paragraphs at N columns; 0 for one line per paragraph (default 80)")
        ->option_text("N")
        ->check(CLI::Range(0, Layout::kMaxWidth));
    text->add_flag("--unicode", textArgs.unicode,
                   "write no-break spaces, non-breaking and soft hyphens as those characters");
    CLI::App *html = addConvert("html", "one standalone HTML5 page", htmlArgs);
    html->add_option("--lang", htmlArgs.lang, "the document's language, such as en or de-CH")
        ->option_text("TAG");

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
