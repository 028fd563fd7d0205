// SPDX-License-Identifier: MIT
#include "commands/convert.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <thread>

#include "batch/batch.h"
#include "commands/metadata.h"
#include "batch/file_list.h"
#include "batch/progress_bar.h"
#include "common/error.h"
#include "common/escape.h"
#include "common/paths.h"
#include "hostkit/detect/judge_file.h"
#include "driver/document.h"
#include "files/clash.h"
#include "files/output.h"
#include "files/output_guard.h"
#include "page/layout.h"
#include "render/html_renderer.h"
#include "render/printable.h"
#include "render/text_renderer.h"
#ifdef WORDMARC_HAVE_EDITABLE
#include "editable/epub_writer.h"
#include "editable/odt_writer.h"
#endif

namespace wmhost {

const char *ExtensionOf(Format format) {
    switch (format) {
    case Format::Html: return ".html";
    case Format::Odt: return ".odt";
    case Format::Epub: return ".epub";
    case Format::Json: return ".json";
    case Format::Text: break;
    }
    return ".txt";
}

const char *CommandOf(Format format) {
    switch (format) {
    case Format::Html: return "html";
    case Format::Odt: return "odt";
    case Format::Epub: return "epub";
    case Format::Json: return "json";
    case Format::Text: break;
    }
    return "text";
}

namespace {

void Drive(const FilterLibrary &filter, HostFileObject &file, Layout &layout) {
    DriveOptions options;
    options.maxReadCalls = wordmarc::hostkit::MaxReadCalls(static_cast<uint64_t>(file.size()));
    Document document(filter, file, layout);
    if (!document.Convert(options))
        throw HostError(Status::NotWordMarc, file.path() + ": not a WordMARC document");
}

// The editable formats are made whole in memory (libodfgen and libepubgen
// keep the document until its end), then written out in one piece.
void ConvertEditable(const CharTable &chars, Format format, const std::string &input,
                     const std::string &output, PageSize page) {
#ifdef WORDMARC_HAVE_EDITABLE
    wordmarc::ParseOptions options;
    options.encoding = chars.name();
    options.pageSize = page == PageSize::A4 ? wordmarc::PageSize::A4 : wordmarc::PageSize::Letter;
    Output out(output);
    std::string package = format == Format::Odt ? MakeOdt(input, options) : MakeEpub(input, options);
    out.Write(package);
    out.Commit();
#else
    (void)chars, (void)input, (void)output, (void)page;
    throw HostError(Status::Usage, std::string(CommandOf(format)) +
                                       ": this wordmarc was built without libwordmarc-revenge");
#endif
}

// The page title for `input`: its file name, with each control character
// shown as its Unicode control picture (U+2400 to U+241F, U+2421 for DEL)
// and each C1 control as U+FFFD, as the document's own text shows them.
// Raw, a newline or an escape would be part of the title.
std::string TitleOf(const std::string &input) {
    constexpr unsigned char kDelete = 0x7F;
    constexpr unsigned char kUtf8C1Lead = 0xC2;
    std::string title;
    const std::string name = BaseName(input);
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == kDelete) {
            unsigned picture = c == kDelete ? 0x2421u : 0x2400u + c;
            title += static_cast<char>(0xE0 | (picture >> 12));
            title += static_cast<char>(0x80 | ((picture >> 6) & 0x3F));
            title += static_cast<char>(0x80 | (picture & 0x3F));
        } else if (c == kUtf8C1Lead && i + 1 < name.size() &&
                   static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
            title += "\xEF\xBF\xBD";
            ++i;
        } else {
            title += name[i];
        }
    }
    return title;
}

// Refuses a conversion onto its own input, and keeps checking while it runs.
void GuardSingle(const std::string &input, const std::string &output) {
    RefuseClashes({{input, output.empty() ? std::string("-") : output}});
    GuardInputs({input});
}

}  // namespace

void WarnTruncated(const std::string &path) {
    std::fprintf(stderr, "wordmarc: %s: warning: longer than %u bytes; only those are read\n",
                 EscapeControls(path).c_str(), static_cast<unsigned>(UINT32_MAX));
}

void WarnIfTruncated(const HostFileObject &file) {
    if (file.truncated()) WarnTruncated(file.path());
}

void WarnIfWeak(const std::string &input, const wmdetect::Printable &charset) {
    // Standard input has been read and is gone; only files are judged again.
    if (input == HostFileObject::kStandardInput) return;
    wmdetect::Verdict verdict;
    std::string error;
    if (!wmdetect::JudgePath(input, charset, &verdict, &error)) return;
    if (verdict.level >= wmdetect::kConvertibleLevel) return;
    std::fprintf(stderr,
                 "wordmarc: warning: %s: converted, but it reads as WordMARC only with "
                 "confidence '%s' (see 'wordmarc probe --confidence --verbose')\n",
                 EscapeControls(input).c_str(), wmdetect::LevelName(verdict.level));
}

void ConvertFile(const FilterLibrary &filter, const CharTable &chars,
                 const RenderOptions &render, const std::string &input,
                 const std::string &output) {
    if (render.format == Format::Odt || render.format == Format::Epub) {
        ConvertEditable(chars, render.format, input, output, render.page);
        return;
    }
    if (render.format == Format::Json) {
        // Made whole before the output is opened: a file that turns out
        // not to be WordMARC leaves no output behind.
        std::string json = JsonDocument(filter, chars, input);
        Output out(output);
        out.Write(json);
        out.Commit();
        return;
    }
    HostFileObject file(input);
    WarnIfTruncated(file);
    Output out(output);
    if (render.format == Format::Text) {
        TextRenderer renderer(out, chars, render.specials);
        Layout layout(renderer, static_cast<int>(render.width));
        Drive(filter, file, layout);
    } else {
        // Nothing reaches the output before the open has succeeded: the
        // page head stays in the buffer until then.  A browser wraps the
        // page itself.
        HtmlRenderer renderer(out, chars, TitleOf(input), render.lang);
        Layout layout(renderer);
        Drive(filter, file, layout);
        renderer.Finish();
    }
    out.Commit();
}

int RunConvert(Format format, const ConvertArgs &args, const std::string &filterPath) {
    const char *command = CommandOf(format);
    if (!args.output.empty() && !args.outputDir.empty())
        throw HostError(Status::Usage, std::string(command) +
                                           ": give either -o or --output-dir, not both");
    if (args.files.size() > 1 && args.outputDir.empty())
        throw HostError(Status::Usage,
                        std::string(command) + ": " + std::to_string(args.files.size()) +
                            " input files need --output-dir DIR (-o names one output file)");
    if (args.files.empty() && (args.filesFrom.empty() || args.outputDir.empty()))
        throw HostError(Status::Usage, std::string(command) + ": no FILE given; see 'wordmarc " +
                                           command + " --help'");
    if (!args.lang.empty() && !IsLanguageTag(args.lang))
        throw HostError(Status::Usage, "--lang: '" + args.lang +
                                           "' is not a language tag (such as en or de-CH)");
    RenderOptions render;
    render.format = format;
    render.width = args.width;
    render.specials = args.unicode ? SpecialChars::Unicode : SpecialChars::Searchable;
    render.lang = args.lang;
    render.page = args.page;
    CharTable chars(args.encoding);
    FilterLibrary filter(filterPath);
    SetReplaceProtected(args.force);
    if (args.outputDir.empty()) {
        GuardSingle(args.files[0], args.output);
        ConvertFile(filter, chars, render, args.files[0], args.output);
        if (!args.quiet) WarnIfWeak(args.files[0], PrintableIn(chars));
        return 0;
    }
    std::vector<std::string> inputs = args.files;
    if (!args.filesFrom.empty())
        ReadFileList(args.filesFrom, args.nullSeparated ? '\0' : '\n', inputs);
    BatchOptions options;
    options.render = render;
    options.outputDir = args.outputDir;
    options.recursive = args.recursive;
    options.skipExisting = args.skipExisting;
    options.reportPath = args.report;
    options.fileList = args.filesFrom;
    options.quiet = args.quiet;
    options.charset = PrintableIn(chars);
    options.jobs = args.jobs ? args.jobs : std::max(1u, std::thread::hardware_concurrency());
    options.progress = ProgressColumns() > 0;
    return RunBatch(filter, chars, inputs, options);
}

}  // namespace wmhost
