// SPDX-License-Identifier: MIT
// What an archive keeps of each document besides its text: its
// identification, size and checksum, the character set it was read in and
// the bytes that set has no character for, counts of paragraphs, words and
// characters, the attributes and rulers it uses, and the filter that read
// it.  `wordmarc meta` prints it, `wordmarc json` writes it with the text,
// and a batch's report carries it.
#ifndef WORDMARC_CONVERT_METADATA_METADATA_H
#define WORDMARC_CONVERT_METADATA_METADATA_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/metadata/document_verdict.h"
#include "convert/driver/filter_library.h"
#include "convert/driver/host_file.h"
#include "convert/driver/sink.h"
#include "convert/common/output_buffer.h"
#include "convert/detect/framing_check.h"
#include "convert/render/encoding.h"

namespace wordmarc::convert {

// How often each byte value came as a character.
using ByteHistogram = std::array<unsigned long long, 256>;

// What the filter's calls say of a document's text.
struct TextFacts {
    unsigned long long paragraphs = 0;    // holding at least one word
    unsigned long long words = 0;         // runs of characters between blanks and breaks
    unsigned long long characters = 0;    // every character, blanks included, tabs and breaks not
    std::vector<std::string> attributes;  // the names of those switched on, in id order
    unsigned long long rulers = 0;        // tab rulers with different stop positions
    bool alignedTabs = false;             // a ruler holds a stop aligned on a character
    // Characters that the character set has no character for, which the
    // text shows as U+FFFD.
    unsigned long long unmapped = 0;
};

struct DocumentMetadata {
    std::string path;
    unsigned long long size = 0;
    std::string sha256;
    DocumentVerdict verdict;
    std::string encoding;
    bool read = false;  // the filter read it: the text facts below hold
    TextFacts text;
    unsigned long long unmappedBytes = 0;
    std::string filterVersion;  // "" when the filter does not say
    // The framing of the whole file, from the bytes the reading took:
    // known once the filter has read the file.
    bool framingKnown = false;
    wordmarc::convert::FramingVerdict framing;
};

// Judges, checksums and reads `file`, opened once for all of it: the
// verdict from its first bytes, the figures, checksum and framing from one
// reading through the filter (of a file the verdict takes for WordMARC;
// of another, a reading of its bytes for the checksum).  A file the filter
// does not read has no text facts.  `path` is the name the file was given
// ("-" for standard input).  Throws HostError: CannotRead, FilterProblem.
DocumentMetadata ReadMetadata(const FilterLibrary &filter, const CharTable &chars,
                              HostFileObject &file, const std::string &path);

// The SHA-256 of every byte of `file` the filter can see, read from its
// start; it is left at its end.  Throws HostError (CannotRead).
std::string InputChecksum(HostFileObject &file);

// Converts `file` into `lead` (a layout) and takes the metadata from the
// same reading: the verdict from the file's first bytes, the figures from
// the filter's calls, the checksum and the framing from the bytes it read.
// False when the filter does not open the file.
bool ConvertDescribed(const FilterLibrary &filter, const CharTable &chars, HostFileObject &file,
                      const std::string &path, Sink &lead, DocumentMetadata &meta);

// The metadata as JSON members, without the braces around them:
//   "path":"x.wmc","size":585,"wordmarc":true,"confidence":"certain",
//   "reasons":[…],"media_type":"application/x-wordmarc",
//   "encoding":"ISO-8859-1","sha256":"…","damaged":false,"damage":null,
//   "unmapped_bytes":0,"paragraphs":3,"words":41,
//   "characters":250,"attributes":["bold"],"rulers":1,"aligned_tabs":false,
//   "filter_version":"…","tool_version":"…"
// The text figures, "damaged" and "damage" are null for a document the
// filter did not read; "damage" names what is wrong where "damaged" is
// true.  A
// path that is not valid UTF-8 has its exact bytes beside it as
// "path_hex".  `key` names the path member; null leaves it out (a report
// line names its input already).
std::string MetadataMembers(const DocumentMetadata &meta, const char *key = "path");

// The shapes `wordmarc json` writes a document in: its own keys, or (with
// --tika) what Apache Tika's /rmeta endpoint gives for one document.
enum class JsonShape { Own, Tika };

// Writes the document for `wordmarc json` into `out` as it is read: the
// metadata known before the text, as "content" the text as `wordmarc text
// --width 0` writes it, then the checksum, the damage and the figures as
// the last members; one line.  In Tika's shape, a one-element array of one
// object with Tika's keys, every value a string.  Nothing reaches `out`'s
// file before the filter has opened the document.  Returns the metadata.
// Throws HostError as ConvertFile does.
DocumentMetadata WriteJsonDocument(const FilterLibrary &filter, const CharTable &chars,
                                   HostFileObject &file, const std::string &input, JsonShape shape,
                                   OutputBuffer &out);

}  // namespace wordmarc::convert

#endif
