// SPDX-License-Identifier: MIT
// Converting one document file to text, HTML, OpenDocument text, EPUB or
// JSON: the unit of work of the `text`, `html`, `odt`, `epub` and `json`
// commands, alone or in a batch.
#ifndef WORDMARC_HOST_COMMANDS_CONVERT_H
#define WORDMARC_HOST_COMMANDS_CONVERT_H

#include <string>
#include <vector>

#include "commands/metadata.h"
#include "hostkit/detect/confidence.h"
#include "hostkit/detect/framing_check.h"
#include "driver/filter_library.h"
#include "driver/host_file.h"
#include "render/encoding.h"
#include "render/text_renderer.h"
#include "render/undefined_bytes.h"

namespace wordmarc::host {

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
};

// What a conversion can tell besides its tally, from what it has in hand.
struct ConversionFacts {
    // Asked for: the input's framing judged with these bytes taken as text,
    // from the bytes the conversion read (null: not judged).
    const wordmarc::detect::Printable *judgeWith = nullptr;
    // Whether it was judged (text and HTML of a file, not standard input),
    // and then whether it reads as WordMARC only weakly, and how.
    bool judged = false;
    bool weak = false;
    wordmarc::detect::Level level = wordmarc::detect::Level::Weak;
    // The size of the output written, when known (text and HTML).
    bool sizeKnown = false;
    unsigned long long bytesOut = 0;
    // With OutputPlace::digest: the SHA-256 of the bytes written.
    std::string outputSha256;
    // The framing of the whole input, from the bytes the conversion read:
    // known once it has read the input (every format).
    bool framingKnown = false;
    wordmarc::detect::FramingVerdict framing;
    // Asked for: the input's metadata (a batch report's), taken from the
    // conversion's own reading; `described` once `document` holds it.
    bool describe = false;
    bool described = false;
    DocumentMetadata document;
};

// Converts `input` into `output` ("" or "-" for standard output).  Throws
// HostError: NotWordMarc, CannotRead, CannotWrite or FilterProblem.  A
// named output exists afterwards only when the conversion succeeded.  Every
// format reads through `filter`: text, HTML and JSON in the tool, odt and
// epub in the editable formats' module (wordmarc-editable.so, loaded at
// the first such conversion), which drives the filter the tool loaded.
// Returns the characters written as U+FFFD because `chars` leaves their
// bytes undefined; `facts`, when given, receives what else it found.
UndefinedTally ConvertFile(const FilterLibrary &filter, const CharTable &chars,
                           const RenderOptions &render, const std::string &input,
                           const OutputPlace &output, ConversionFacts *facts = nullptr);
// The same for a file opened already (`input` is the name it was given),
// read from where it stands: at its start.
UndefinedTally ConvertFile(const FilterLibrary &filter, const CharTable &chars,
                           const RenderOptions &render, HostFileObject &file,
                           const std::string &input, const OutputPlace &output,
                           ConversionFacts *facts = nullptr);

// A one-line warning on standard error when the conversion of `input` in
// `chars` wrote characters as U+FFFD: how many, and a character set that
// defines them all, chosen by the share of printable text the framing
// judge finds in it.  Nothing when there were none.
void WarnIfUndefined(const std::string &input, const CharTable &chars, const UndefinedTally &tally);

// A file the filter opened but whose framing reads as WordMARC only weakly
// is still converted when it is named, but the user hears of it: such a
// file is more often something else that happens to open.  Call it after a
// conversion of `input` has succeeded; `charset` says which bytes are text.
// Standard input is not judged again.
void WarnIfWeak(const std::string &input, const wordmarc::detect::Printable &charset);
// The same, for a file judged already (ConversionFacts); nothing for a
// damaged one, whose damage warning says why it reads weakly.
void WarnIfWeak(const std::string &input, const ConversionFacts &facts);
// The one-line warning of a conversion whose input's framing shows damage.
void WarnIfDamaged(const std::string &input, const ConversionFacts &facts);

// A one-line warning on standard error that the file at `path` goes on
// past what the filter can address, so only its first 4 GiB - 1 are read.
void WarnTruncated(const std::string &path);
// The same when `file` is such a file.
void WarnIfTruncated(const HostFileObject &file);

// What the `text`, `html`, `odt`, `epub` and `json` commands are given.
struct ConvertArgs {
    std::vector<std::string> files;
    std::string output;     // -o: one output file
    std::string outputDir;  // --output-dir: a batch into this directory
    unsigned jobs = 0;      // files at a time in a batch; 0 for one per usable CPU
    std::string encoding = "ISO-8859-1";
    PageSize page = PageSize::Letter;  // odt only
    // Batches only (--output-dir):
    bool recursive = false;      // -r: directories stand for the WordMARC files in their tree
    std::string filesFrom;       // more input names, read from this file ("-": standard input)
    bool nullSeparated = false;  // -0: those names end with NUL, not newline
    bool skipExisting = false;   // leave inputs whose output is up to date (source_record.h)
    std::string report;          // one JSON line per input into this file
    bool notWordMarcOk = false;  // inputs that are not WordMARC are skipped, not failed
    std::vector<std::string> goneWriters;  // HOST-PID of ended writers whose temporaries go
    unsigned timeout = 0;                  // --timeout: seconds per document, 0 for none
    std::string inFlight;                  // --in-flight: the inputs being converted, named here
    std::string quarantined;               // --quarantined: "SIGNAL NAME" records, NUL-ended
    bool force = false;                    // --force: replace outputs that are write-protected
    bool fsync = false;                    // --fsync: outputs durable before they are reported
    bool quiet = false;              // -q: errors only (no weak-framing warning, no batch summary)
    unsigned width = kDefaultWidth;  // --width (text)
    bool unicode = false;            // --unicode (text)
    bool lineSpacing = false;        // --line-spacing (text)
    std::string lang;                // --lang (html, epub)
    bool tika = false;               // --tika (json)
};

// Runs one of those commands: one file to `output` or standard output, or
// a batch.  Returns the exit status; throws HostError.
int RunConvert(Format format, const ConvertArgs &args, const std::string &filterPath);

}  // namespace wordmarc::host

#endif
