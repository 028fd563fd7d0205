// SPDX-License-Identifier: MIT
#include "commands/convert.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>

#include "batch/batch.h"
#include "commands/metadata.h"
#include "batch/cpu_count.h"
#include "batch/file_list.h"
#include "batch/progress_bar.h"
#include "common/error.h"
#include "common/escape.h"
#include "common/paths.h"
#include "hostkit/charset/charset_advice.h"
#include "hostkit/detect/judge_file.h"
#include "driver/document.h"
#include "driver/null_sink.h"
#include "files/clash.h"
#include "files/output.h"
#include "files/temp_name.h"
#include "files/output_guard.h"
#include "page/layout.h"
#include "render/html_renderer.h"
#include "render/printable.h"
#include "render/text_renderer.h"
#ifdef WORDMARC_HAVE_EDITABLE
#include "editable/editable_loader.h"
#include "editable/epub_book.h"
#endif

namespace wordmarc::host {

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

void Drive(const FilterLibrary &filter, HostFileObject &file, Sink &layout) {
    DriveOptions options;
    options.maxReadCalls = wordmarc::hostkit::MaxReadCalls(static_cast<uint64_t>(file.size()));
    Document document(filter, file, layout);
    if (!document.Convert(options))
        throw HostError(Status::NotWordMarc, file.path() + ": not a WordMARC document");
}

// The time stamp of the packages' entries: SOURCE_DATE_EPOCH when it is
// set, so that the same input gives the same bytes, else now.
int64_t PackageTime() {
    const char *epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (!epoch || !*epoch) return static_cast<int64_t>(std::time(nullptr));
    int64_t seconds = 0;
    constexpr int64_t kMostSeconds = INT64_MAX / 10 - 9;
    for (const char *p = epoch; *p; ++p) {
        if (*p < '0' || *p > '9' || seconds > kMostSeconds)
            throw HostError(Status::Usage, std::string("SOURCE_DATE_EPOCH: '") + epoch +
                                               "' is not a number of seconds since 1970");
        seconds = seconds * 10 + (*p - '0');
    }
    return seconds;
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

#ifdef WORDMARC_HAVE_EDITABLE
// The output file, made when its first byte comes.
class LazyOutput : public ByteSink {
public:
    LazyOutput(std::unique_ptr<Output> &out, const OutputPlace &place) : out_(out), place_(place) {}
    void Take(const char *data, size_t size) override {
        if (!out_) out_ = std::make_unique<Output>(place_);
        out_->Write(data, size);
    }

private:
    std::unique_ptr<Output> &out_;
    const OutputPlace &place_;
};
#endif

void WarnWeak(const std::string &input, wordmarc::detect::Level level) {
    std::fprintf(stderr,
                 "wordmarc: warning: %s: converted, but it reads as WordMARC only with "
                 "confidence '%s' (see 'wordmarc probe --confidence --verbose')\n",
                 EscapeControls(input).c_str(), wordmarc::detect::LevelName(level));
}

// Judges the file the conversion read, from the bytes it holds.
void JudgeConverted(HostFileObject &file, ConversionFacts &facts) {
    facts.judged = true;
    wordmarc::detect::Verdict verdict;
    // One that cannot be read for it is let pass.
    if (!JudgeFileObject(file, *facts.judgeWith, &verdict)) return;
    facts.level = verdict.level;
    facts.weak = verdict.level < wordmarc::detect::kConvertibleLevel;
}

// Loads the editable module for `render`'s format; throws HostError
// (FilterProblem) where it cannot be had, or in a build without it.
void LoadEditableFor(const RenderOptions &render) {
#ifdef WORDMARC_HAVE_EDITABLE
    LoadEditable(CommandOf(render.format));
#else
    throw HostError(Status::Usage, std::string(CommandOf(render.format)) +
                                       ": this wordmarc was built without the editable formats");
#endif
}

// The editable formats are made with the editable module, loaded at the
// first such document, through the same filter and the same file object
// as text and HTML.  The EPUB's page is the HTML page in XHTML syntax.  The OpenDocument text is written as it is read; the
// output is made only once the file has been read through once, and a
// failure after that removes it.
UndefinedTally ConvertEditable(const FilterLibrary &filter, const CharTable &chars, Format format,
                               HostFileObject &file, const std::string &input,
                               const OutputPlace &output, PageSize page, const std::string &lang,
                               ConversionFacts *facts) {
#ifdef WORDMARC_HAVE_EDITABLE
    const EditableModule &module = LoadEditable(CommandOf(format));
    // Every reading of the file checks its framing on the way; the ODT's
    // also counts the characters, for the undefined ones.
    InputWatch watch;
    ByteHistogram characters{};
    watch.characters = &characters;
    InputWatchScope watching(file, &watch);
    EditableJob job;
    job.filter = &filter;
    job.file = &file;
    job.encoding = chars.name();
    job.page = page == PageSize::A4 ? EditablePage::A4 : EditablePage::Letter;
    job.time = PackageTime();
    // The output is made at its first byte, which comes only once the file
    // has opened as WordMARC: a file refused leaves nothing behind.
    std::unique_ptr<Output> out;
    LazyOutput sink(out, output);
    UndefinedTally tally;
    if (format == Format::Odt) {
        EditableOutcome outcome;
        module.makeOdt(&job, &sink, &outcome);
        if (outcome.status != 0)
            throw HostError(static_cast<Status>(outcome.status), outcome.message);
        // The OpenDocument writer does not report undefined bytes: they are
        // counted from the characters its reading took.
        for (unsigned b = 0; b < characters.size(); ++b)
            if (characters[b] && chars.Text(static_cast<uint16_t>(b)).undefined) {
                tally.count += characters[b];
                tally.values[b] = true;
            }
    } else {
        // One reading, as the HTML page is made, after a look at whether
        // the filter opens the file at all.
        {
            NullSink verdict;
            Document opening(filter, file, verdict);
            if (opening.Open() != 0)
                throw HostError(Status::NotWordMarc, file.path() + ": not a WordMARC document");
        }
        std::unique_ptr<PackageWriter> zip(module.newPackage(&sink, job.time));
        if (!zip) throw std::bad_alloc();
        BeginEpub(*zip);
        zip->BeginEntry(kEpubPageEntry);
        DigestSink digest(*zip);
        Output xhtml(digest);
        EpubFacts book;
        // The page's title, as the HTML page has it.
        book.title = TitleOf(input);
        book.lang = lang;
        book.time = job.time;
        HtmlRenderer renderer(xhtml, chars, book.title, lang, HtmlRenderer::Syntax::Xhtml);
        Layout layout(renderer);
        Drive(filter, file, layout);
        renderer.Finish();
        tally = renderer.undefined();
        xhtml.Commit();
        zip->EndEntry();
        digest.Digest(book.digest);
        EndEpub(*zip, book);
    }
    if (!out) out = std::make_unique<Output>(output);
    out->Commit();
    if (facts) {
        facts->sizeKnown = true;
        facts->bytesOut = out->written();
        facts->outputSha256 = out->sha256();
        facts->framingKnown = watch.checked;
        facts->framing = watch.framing;
        if (facts->judgeWith) JudgeConverted(file, *facts);
        if (facts->describe) {
            // The figures of the report come from one more reading of the
            // same file object: the editable writers take the filter's
            // calls themselves.
            facts->document = ReadMetadata(filter, chars, file, input);
            facts->described = true;
        }
    }
    return tally;
#else
    (void)filter, (void)chars, (void)file, (void)input, (void)output, (void)page, (void)lang,
        (void)facts;
    throw HostError(Status::Usage, std::string(CommandOf(format)) +
                                       ": this wordmarc was built without the editable formats");
#endif
}

// The suggested set that defines every byte value of `tally` and shows the
// most of the file's judged text as characters; "" for none.
std::string CharsetFor(const std::string &input, const UndefinedTally &tally) {
    const char *name = wordmarc::charset::SuggestCharset(
        tally.values, [&input](const wordmarc::detect::Printable &p) {
            // Standard input is gone: the first set that defines the bytes.
            if (input == HostFileObject::kStandardInput) return size_t{0};
            wordmarc::detect::Verdict verdict;
            std::string error;
            return wordmarc::detect::JudgePath(input, p, &verdict, &error) ? verdict.printableBytes
                                                                           : size_t{0};
        });
    return name ? name : "";
}

}  // namespace

void WarnIfUndefined(const std::string &input, const CharTable &chars,
                     const UndefinedTally &tally) {
    if (tally.count == 0) return;
    std::string charset = CharsetFor(input, tally);
    std::string advice = charset.empty() ? "no character set at hand defines them all"
                                         : "they read as text with --encoding " + charset;
    std::fprintf(stderr, "wordmarc: warning: %s: %llu %s undefined in %s, shown as U+FFFD; %s\n",
                 input == HostFileObject::kStandardInput ? "standard input"
                                                         : EscapeControls(input).c_str(),
                 static_cast<unsigned long long>(tally.count), tally.count == 1 ? "byte" : "bytes",
                 EscapeControls(chars.name()).c_str(), advice.c_str());
}

void WarnTruncated(const std::string &path) {
    std::fprintf(stderr, "wordmarc: %s: warning: longer than %u bytes; only those are read\n",
                 EscapeControls(path).c_str(), static_cast<unsigned>(UINT32_MAX));
}

void WarnIfTruncated(const HostFileObject &file) {
    if (file.truncated()) WarnTruncated(file.path());
}

namespace {}  // namespace

void WarnIfWeak(const std::string &input, const wordmarc::detect::Printable &charset) {
    // Standard input has been read and is gone; only files are judged again.
    if (input == HostFileObject::kStandardInput) return;
    wordmarc::detect::Verdict verdict;
    std::string error;
    if (!wordmarc::detect::JudgePath(input, charset, &verdict, &error)) return;
    if (verdict.level >= wordmarc::detect::kConvertibleLevel) return;
    WarnWeak(input, verdict.level);
}

namespace {

// Whether a file's damage is what its warning should name: a document
// whose records chain for a while before they break.  One whose first
// length is already wrong was never framed as WordMARC; what it gets told
// is that it reads weakly.  One cut short inside its first record may
// still read as WordMARC (its format block is there): it is not weak, and
// its damage is said, so that no damaged file passes in silence.
bool DamageSaysIt(const wordmarc::detect::FramingVerdict &framing, bool known, bool weak) {
    return known && framing.damaged() && (framing.offset > 0 || !weak);
}
bool DamageSaysIt(const DocumentMetadata &meta) {
    return DamageSaysIt(meta.framing, meta.framingKnown,
                        meta.verdict.judged.level < wordmarc::detect::kConvertibleLevel);
}
bool DamageSaysIt(const ConversionFacts &facts) {
    return DamageSaysIt(facts.framing, facts.framingKnown, facts.weak);
}

}  // namespace

void WarnIfWeak(const std::string &input, const ConversionFacts &facts) {
    // A damaged file reads weakly because of its damage, which its own
    // warning names: one line says it.
    if (DamageSaysIt(facts)) return;
    if (facts.weak) WarnWeak(input, facts.level);
}

void WarnIfDamaged(const std::string &input, const ConversionFacts &facts) {
    if (DamageSaysIt(facts)) WarnIfDamaged(input, facts.framing);
}

namespace {

// Converts the open `file`, named `input` on the command line, into `output`.
UndefinedTally ConvertOpened(const FilterLibrary &filter, const CharTable &chars,
                             const RenderOptions &render, HostFileObject &file,
                             const std::string &input, const OutputPlace &output,
                             ConversionFacts *facts) {
    WarnIfTruncated(file);
    if (render.format == Format::Odt || render.format == Format::Epub) {
        return ConvertEditable(filter, chars, render.format, file, input, output, render.page,
                               render.lang, facts);
    }
    if (render.format == Format::Json) {
        // Written as it is read; a file that turns out not to be WordMARC
        // leaves no output behind (nothing leaves the buffer before the
        // filter's open, and a named output is only put in place whole).
        Output out(output);
        DocumentMetadata meta = WriteJsonDocument(filter, chars, file, input, render.json, out);
        out.Commit();
        if (facts) {
            facts->sizeKnown = true;
            facts->bytesOut = out.written();
            facts->outputSha256 = out.sha256();
            facts->framingKnown = meta.framingKnown;
            facts->framing = meta.framing;
            facts->judged = facts->judgeWith != nullptr;
            facts->level = meta.verdict.judged.level;
            facts->weak = facts->judged && facts->level < wordmarc::detect::kConvertibleLevel;
            facts->document = std::move(meta);
            facts->described = true;
        }
        // The document's own unmapped_bytes field says what was replaced.
        return UndefinedTally{};
    }
    Output out(output);
    UndefinedTally tally;
    InputWatch watch;
    InputWatchScope watching(file, &watch);
    const bool describe = facts && facts->describe;
    DocumentMetadata meta;
    // Converts into the layout, and takes the metadata from the same
    // reading when it is asked for.
    auto drive = [&](Sink &layout) {
        if (!describe) return Drive(filter, file, layout);
        if (!ConvertDescribed(filter, chars, file, input, layout, meta))
            throw HostError(Status::NotWordMarc, file.path() + ": not a WordMARC document");
    };
    if (render.format == Format::Text) {
        TextRenderer renderer(out, chars, render.specials, render.spacing);
        Layout layout(renderer, static_cast<int>(render.width));
        drive(layout);
        tally = renderer.undefined();
    } else {
        // Nothing reaches the output before the open has succeeded: the
        // page head stays in the buffer until then.  A browser wraps the
        // page itself.
        HtmlRenderer renderer(out, chars, TitleOf(input), render.lang);
        Layout layout(renderer);
        drive(layout);
        renderer.Finish();
        tally = renderer.undefined();
    }
    out.Commit();
    if (facts) {
        facts->sizeKnown = true;
        facts->bytesOut = out.written();
        facts->outputSha256 = out.sha256();
        facts->framingKnown = describe ? meta.framingKnown : watch.checked;
        facts->framing = describe ? meta.framing : watch.framing;
        if (describe) {
            facts->judged = facts->judgeWith != nullptr;
            facts->level = meta.verdict.judged.level;
            facts->weak = facts->judged && facts->level < wordmarc::detect::kConvertibleLevel;
            facts->document = std::move(meta);
            facts->described = true;
        } else if (facts->judgeWith) {
            JudgeConverted(file, *facts);
        }
    }
    return tally;
}

}  // namespace

UndefinedTally ConvertFile(const FilterLibrary &filter, const CharTable &chars,
                           const RenderOptions &render, const std::string &input,
                           const OutputPlace &output, ConversionFacts *facts) {
    // An editable format that cannot be had is said before any input is read.
    if (render.format == Format::Odt || render.format == Format::Epub) LoadEditableFor(render);
    HostFileObject file(input);
    return ConvertOpened(filter, chars, render, file, input, output, facts);
}

UndefinedTally ConvertFile(const FilterLibrary &filter, const CharTable &chars,
                           const RenderOptions &render, HostFileObject &file,
                           const std::string &input, const OutputPlace &output,
                           ConversionFacts *facts) {
    if (render.format == Format::Odt || render.format == Format::Epub) LoadEditableFor(render);
    return ConvertOpened(filter, chars, render, file, input, output, facts);
}

namespace {

// `json` of several files without --output-dir: one JSON document a line
// on standard output (or -o FILE), each file read once, as search bulk
// loaders take them.  A file that cannot be read or is not WordMARC gets
// no line and is named on standard error; the status is the worst one.
int RunJsonLines(const ConvertArgs &args, const std::string &filterPath) {
    CharTable chars(args.encoding);
    FilterLibrary filter(filterPath);
    const wordmarc::detect::Printable printable = PrintableIn(chars);
    const std::string output = args.output.empty() ? std::string("-") : args.output;
    SetReplaceProtected(args.force);
    // Armed with no inputs: each is added as it is opened, and whether the
    // output would replace it is told from that descriptor.  An output
    // that is not yet in place when a clash is found is never put there.
    GuardInputs({});
    Output out(args.output);
    if (out.WritesRegularFileAsItGoes()) {
        // Lines written straight into a file (a shell's >>) would reach
        // it before a later input is opened: every input is looked at
        // first, by name.
        std::vector<IoPair> pairs;
        for (const std::string &input : args.files) pairs.push_back({input, output});
        RefuseClashes(pairs);
    }
    Status worst = Status::Ok;
    // Each document goes to the output as it is read.  Its head waits in
    // its own buffer until the filter has opened the file, so a file that
    // is not WordMARC leaves nothing; one that fails to read further on
    // has its line ended there, so that the lines after it stay whole.
    struct Forward : ByteSink {
        Output *out = nullptr;
        bool wrote = false;
        void Take(const char *data, size_t size) override {
            wrote = true;
            out->Write(data, size);
        }
    } forward;
    forward.out = &out;
    for (const std::string &input : args.files) {
        DocumentMetadata meta;
        forward.wrote = false;
        try {
            HostFileObject file(input);
            if (file.identity() && out.Changes(*file.identity()))
                throw HostError(Status::Usage, InputName(input) + ": output " + OutputName(output) +
                                                   " would replace the input " + InputName(input) +
                                                   "; nothing written");
            GuardOpenedInput(input, file.identity());
            WarnIfTruncated(file);
            Output document(forward);
            meta = WriteJsonDocument(filter, chars, file, input,
                                     args.tika ? JsonShape::Tika : JsonShape::Own, document);
            document.Commit();
        } catch (const HostError &e) {
            if (e.status() == Status::FilterProblem || e.status() == Status::Usage) throw;
            if (forward.wrote) out.Write("\n");
            std::fprintf(stderr, "wordmarc: %s\n", EscapeControls(e.what()).c_str());
            if (worst == Status::Ok || e.status() == Status::CannotRead) worst = e.status();
            continue;
        }
        if (!args.quiet) {
            if (DamageSaysIt(meta))
                WarnIfDamaged(input, meta.framing);
            else if (meta.verdict.judged.level < wordmarc::detect::kConvertibleLevel)
                WarnWeak(input, meta.verdict.judged.level);
        }
    }
    out.Commit();
    return static_cast<int>(worst);
}

}  // namespace

int RunConvert(Format format, const ConvertArgs &args, const std::string &filterPath) {
    const char *command = CommandOf(format);
    if (!args.output.empty() && !args.outputDir.empty())
        throw HostError(Status::Usage,
                        std::string(command) + ": give either -o or --output-dir, not both");
    if (format == Format::Json && args.files.size() > 1 && args.outputDir.empty())
        return RunJsonLines(args, filterPath);
    if (args.files.size() > 1 && args.outputDir.empty())
        throw HostError(Status::Usage,
                        std::string(command) + ": " + std::to_string(args.files.size()) +
                            " input files need --output-dir DIR (-o names one output file)");
    if (args.files.empty() && (args.filesFrom.empty() || args.outputDir.empty()))
        throw HostError(Status::Usage, std::string(command) + ": no FILE given; see 'wordmarc " +
                                           command + " --help'");
    if (!args.lang.empty() && !IsLanguageTag(args.lang))
        throw HostError(Status::Usage,
                        "--lang: '" + args.lang + "' is not a language tag (such as en or de-CH)");
    RenderOptions render;
    render.format = format;
    render.width = args.width;
    render.specials = args.unicode ? SpecialChars::Unicode : SpecialChars::Searchable;
    render.spacing = args.lineSpacing ? LineSpacing::BlankLines : LineSpacing::Ignored;
    render.lang = args.lang;
    render.page = args.page;
    render.json = args.tika ? JsonShape::Tika : JsonShape::Own;
    CharTable chars(args.encoding);
    FilterLibrary filter(filterPath);
    SetReplaceProtected(args.force);
    SetSyncOutputs(args.fsync);
    if (args.outputDir.empty()) {
        // A zip package is no use on a terminal, and may upset it: only an
        // explicit -o - writes one there.
        if ((format == Format::Odt || format == Format::Epub) && args.output.empty() &&
            isatty(STDOUT_FILENO))
            throw HostError(Status::Usage, std::string(command) +
                                               ": will not write a zip package to a terminal; "
                                               "name a file with -o FILE, or give -o - to write "
                                               "it to standard output anyway");
        if (format == Format::Odt || format == Format::Epub) LoadEditableFor(render);
        // The input is opened once; whether the output would replace it is
        // told from that descriptor, when the output is made.
        HostFileObject file(args.files[0]);
        GuardSingleInput(args.files[0], file.identity());
        const wordmarc::detect::Printable printable = PrintableIn(chars);
        ConversionFacts facts;
        // Standard input is judged from its spool, like any file.
        if (!args.quiet) facts.judgeWith = &printable;
        UndefinedTally tally = ConvertOpened(filter, chars, render, file, args.files[0],
                                             args.output, &facts);
        if (!args.quiet) {
            WarnIfWeak(args.files[0], facts);
            WarnIfDamaged(args.files[0], facts);
        }
        WarnIfUndefined(args.files[0], chars, tally);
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
    options.jobs = args.jobs ? args.jobs : UsableCpus();
    options.notWordMarcOk = args.notWordMarcOk;
    options.timeoutSeconds = args.timeout;
    options.inFlightPath = args.inFlight;
    if (!args.quarantined.empty()) ReadQuarantine(args.quarantined, options.quarantined);
    for (const std::string &text : args.goneWriters) {
        TempOwner owner;
        if (!ParseTempOwner(text, owner))
            throw HostError(Status::Usage, "--remove-temporaries-of: '" + text +
                                               "' is not HOST-PID (such as node7-4242)");
        options.goneWriters.push_back(owner);
    }
    options.progress = ProgressColumns() > 0;
    return RunBatch(filter, chars, inputs, options);
}

}  // namespace wordmarc::host
