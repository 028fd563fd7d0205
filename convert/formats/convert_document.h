// SPDX-License-Identifier: MIT
// Converting one opened document to text, HTML, OpenDocument text, EPUB or
// JSON, into an output the caller makes: the unit of work of the tool's
// `text`, `html`, `odt`, `epub` and `json` commands, alone or in a batch,
// and of the library's conversions.
#ifndef WORDMARC_CONVERT_FORMATS_CONVERT_DOCUMENT_H
#define WORDMARC_CONVERT_FORMATS_CONVERT_DOCUMENT_H

#include <cstdint>
#include <string>

#include "convert/common/output_buffer.h"
#include "convert/detect/confidence.h"
#include "convert/detect/framing_check.h"
#include "convert/driver/filter_library.h"
#include "convert/driver/host_file.h"
#include "convert/metadata/metadata.h"
#include "convert/render/encoding.h"
#include "convert/render/text_renderer.h"
#include "convert/render/undefined_bytes.h"

namespace wordmarc::convert {

// Json: the document's metadata and its text in one JSON object.
enum class Format { Text, Html, Odt, Epub, Json };

// The page of an OpenDocument text; the other formats have none (epub
// refuses --page-size).
enum class PageSize { Letter, A4 };

// The file name extension of each format's output, with its dot.
const char *ExtensionOf(Format format);

// The command that makes each format, for messages.
const char *CommandOf(Format format);

// The wrapping width of text when none is given.
constexpr unsigned kDefaultWidth = 80;

// What to make of a document.
struct RenderOptions {
    Format format = Format::Text;
    unsigned width = kDefaultWidth;                    // text: columns to wrap at, 0 for none
    SpecialChars specials = SpecialChars::Searchable;  // text
    LineSpacing spacing = LineSpacing::Ignored;        // text
    std::string lang;                                  // html, epub: the language tag, "" for none
    PageSize page = PageSize::Letter;                  // odt: the page of the document
    JsonShape json = JsonShape::Own;                   // json: its own keys or Tika's
    // odt, epub: the time of the packages' entries, in seconds since 1970;
    // -1 for SOURCE_DATE_EPOCH when it is set, else now.
    int64_t packageTime = -1;
};

// What a conversion can tell besides its tally, from what it has in hand.
struct ConversionFacts {
    // Asked for: the input's framing judged with these bytes taken as text,
    // from the bytes the conversion read (null: not judged).
    const wordmarc::convert::Printable *judgeWith = nullptr;
    // Whether it was judged (text and HTML of a file, not standard input),
    // and then whether it reads as WordMARC only weakly, and how.
    bool judged = false;
    bool weak = false;
    wordmarc::convert::Level level = wordmarc::convert::Level::Weak;
    // The size of the output written, when known (text and HTML).
    bool sizeKnown = false;
    unsigned long long bytesOut = 0;
    // The SHA-256 of the bytes written, where the output's maker takes it
    // (the tool's OutputPlace::digest); "" otherwise.
    std::string outputSha256;
    // The framing of the whole input, from the bytes the conversion read:
    // known once it has read the input (every format).
    bool framingKnown = false;
    wordmarc::convert::FramingVerdict framing;
    // Asked for: the input's metadata (a batch report's), taken from the
    // conversion's own reading; `described` once `document` holds it.
    bool describe = false;
    bool described = false;
    DocumentMetadata document;
};

// Where a conversion's output goes.  The conversion asks for it when it
// has something to write (text, HTML and JSON at once, since nothing leaves
// the buffer before the filter's open; odt and epub at their first byte,
// which comes only once the file has opened as WordMARC), and commits it
// once the output is complete.  An output never committed is incomplete.
class OutputMaker {
public:
    // Makes the output at the first call; returns the same one after.
    virtual OutputBuffer &Make() = 0;
    // Makes it if need be (an empty output), flushes it and puts it in place.
    virtual void Commit() = 0;

protected:
    ~OutputMaker() = default;
};

// Throws HostError (FilterProblem) when `format` needs the editable
// formats' module and it cannot be loaded, or (Usage) in a build without
// them; nothing for the other formats.
void RequireFormat(Format format);

// Converts `file` (named `input`; read from where it stands: at its start)
// into `output`.  Throws HostError: NotWordMarc, CannotRead, CannotWrite or
// FilterProblem.  Every format reads through `filter`: text, HTML and JSON
// here, odt and epub in the editable formats' module
// (wordmarc-editable.so, loaded at the first such conversion), which drives
// the same filter.  Returns the characters written as U+FFFD because
// `chars` leaves their bytes undefined; `facts`, when given, receives what
// else it found.
UndefinedTally ConvertDocument(const FilterLibrary &filter, const CharTable &chars,
                               const RenderOptions &render, HostFileObject &file,
                               const std::string &input, OutputMaker &output,
                               ConversionFacts *facts = nullptr);

}  // namespace wordmarc::convert

#endif
