#include "commands/convert.h"

#include <unistd.h>

#include <algorithm>
#include <thread>

#include "commands/batch.h"
#include "common/error.h"
#include "common/paths.h"
#include "driver/document.h"
#include "files/output.h"
#include "page/layout.h"
#include "render/html_renderer.h"
#include "render/text_renderer.h"

namespace wmhost {

const char *ExtensionOf(Format format) {
    return format == Format::Html ? ".html" : ".txt";
}

namespace {

void Drive(const FilterLibrary &filter, HostFileObject &file, Layout &layout) {
    DriveOptions options;
    // Every read call ends at a break that takes at least one byte, and at
    // the end; more calls than that mean a faulty filter.
    options.maxReadCalls = static_cast<uint64_t>(file.size()) + 16;
    Document document(filter, file, layout);
    if (!document.Convert(options))
        throw HostError(Status::NotWordMarc, file.path() + ": not a WordMARC document");
}

}  // namespace

void ConvertFile(const FilterLibrary &filter, const CharTable &chars,
                 const RenderOptions &render, const std::string &input,
                 const std::string &output) {
    HostFileObject file(input);
    Output out(output);
    if (render.format == Format::Text) {
        TextRenderer renderer(out, chars, render.specials);
        Layout layout(renderer, static_cast<int>(render.width));
        Drive(filter, file, layout);
    } else {
        // Nothing reaches the output before the open has succeeded: the
        // page head stays in the buffer until then.  A browser wraps the
        // page itself.
        HtmlRenderer renderer(out, chars, BaseName(input), render.lang);
        Layout layout(renderer);
        Drive(filter, file, layout);
        renderer.Finish();
    }
    out.Commit();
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
    if (!args.lang.empty() && !IsLanguageTag(args.lang))
        throw HostError(Status::Usage, "--lang: '" + args.lang +
                                           "' is not a language tag (such as en or de-CH)");
    RenderOptions render;
    render.format = format;
    render.width = args.width;
    render.specials = args.unicode ? SpecialChars::Unicode : SpecialChars::Searchable;
    render.lang = args.lang;
    CharTable chars(args.encoding);
    FilterLibrary filter(filterPath);
    if (args.outputDir.empty()) {
        ConvertFile(filter, chars, render, args.files[0], args.output);
        return 0;
    }
    BatchOptions options;
    options.render = render;
    options.outputDir = args.outputDir;
    options.jobs = args.jobs ? args.jobs : std::max(1u, std::thread::hardware_concurrency());
    options.progress = isatty(STDERR_FILENO) != 0;
    return RunBatch(filter, chars, args.files, options);
}

}  // namespace wmhost
