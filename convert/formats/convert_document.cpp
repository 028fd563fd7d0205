// SPDX-License-Identifier: MIT
#include "convert/formats/convert_document.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "convert/common/error.h"
#include "convert/common/paths.h"
#include "convert/detect/judge_file.h"
#include "convert/driver/document.h"
#include "convert/driver/null_sink.h"
#include "convert/page/layout.h"
#include "convert/render/html_renderer.h"
#include "convert/render/text_renderer.h"
#ifdef WORDMARC_HAVE_EDITABLE
#include "convert/editable/editable_loader.h"
#include "convert/editable/epub_book.h"
#endif

namespace wordmarc::convert {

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
    options.maxReadCalls = wordmarc::convert::MaxReadCalls(static_cast<uint64_t>(file.size()));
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
// The output, made when its first byte comes.
class LazyOutput : public ByteSink {
public:
    explicit LazyOutput(OutputMaker &output) : output_(output) {}
    void Take(const char *data, size_t size) override { output_.Make().Write(data, size); }

private:
    OutputMaker &output_;
};
#endif

// Judges the file the conversion read, from the bytes it holds.
void JudgeConverted(HostFileObject &file, ConversionFacts &facts) {
    facts.judged = true;
    wordmarc::convert::Verdict verdict;
    // One that cannot be read for it is let pass.
    if (!JudgeFileObject(file, *facts.judgeWith, &verdict)) return;
    facts.level = verdict.level;
    facts.weak = verdict.level < wordmarc::convert::kConvertibleLevel;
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
                               HostFileObject &file, const std::string &input, OutputMaker &output,
                               PageSize page, const std::string &lang, int64_t time,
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
    job.time = time >= 0 ? time : PackageTime();
    // The output is made at its first byte, which comes only once the file
    // has opened as WordMARC: a file refused leaves nothing behind.
    LazyOutput sink(output);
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
        SinkOutput xhtml(digest);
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
    output.Commit();
    if (facts) {
        facts->sizeKnown = true;
        facts->bytesOut = output.Make().written();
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
        (void)time, (void)facts;
    throw HostError(Status::Usage, std::string(CommandOf(format)) +
                                       ": this wordmarc was built without the editable formats");
#endif
}

}  // namespace

void RequireFormat(Format format) {
    if (format == Format::Odt || format == Format::Epub) {
        RenderOptions render;
        render.format = format;
        LoadEditableFor(render);
    }
}

UndefinedTally ConvertDocument(const FilterLibrary &filter, const CharTable &chars,
                               const RenderOptions &render, HostFileObject &file,
                               const std::string &input, OutputMaker &output,
                               ConversionFacts *facts) {
    if (render.format == Format::Odt || render.format == Format::Epub) {
        return ConvertEditable(filter, chars, render.format, file, input, output, render.page,
                               render.lang, render.packageTime, facts);
    }
    if (render.format == Format::Json) {
        // Written as it is read; a file that turns out not to be WordMARC
        // leaves no output behind (nothing leaves the buffer before the
        // filter's open, and a named output is only put in place whole).
        OutputBuffer &out = output.Make();
        DocumentMetadata meta = WriteJsonDocument(filter, chars, file, input, render.json, out);
        output.Commit();
        if (facts) {
            facts->sizeKnown = true;
            facts->bytesOut = out.written();
            facts->framingKnown = meta.framingKnown;
            facts->framing = meta.framing;
            facts->judged = facts->judgeWith != nullptr;
            facts->level = meta.verdict.judged.level;
            facts->weak = facts->judged && facts->level < wordmarc::convert::kConvertibleLevel;
            facts->document = std::move(meta);
            facts->described = true;
        }
        // The document's own unmapped_bytes field says what was replaced.
        return UndefinedTally{};
    }
    OutputBuffer &out = output.Make();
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
    output.Commit();
    if (facts) {
        facts->sizeKnown = true;
        facts->bytesOut = out.written();
        facts->framingKnown = describe ? meta.framingKnown : watch.checked;
        facts->framing = describe ? meta.framing : watch.framing;
        if (describe) {
            facts->judged = facts->judgeWith != nullptr;
            facts->level = meta.verdict.judged.level;
            facts->weak = facts->judged && facts->level < wordmarc::convert::kConvertibleLevel;
            facts->document = std::move(meta);
            facts->described = true;
        } else if (facts->judgeWith) {
            JudgeConverted(file, *facts);
        }
    }
    return tally;
}

}  // namespace wordmarc::convert
