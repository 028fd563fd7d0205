// SPDX-License-Identifier: MIT
// What an archive keeps of each document besides its text: its
// identification, size and checksum, the character set it was read in and
// the bytes that set has no character for, counts of paragraphs, words and
// characters, the attributes and rulers it uses, and the filter that read
// it.  `wordmarc meta` prints it, `wordmarc json` writes it with the text,
// and a batch's report carries it.
#ifndef WORDMARC_HOST_COMMANDS_METADATA_H
#define WORDMARC_HOST_COMMANDS_METADATA_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "commands/document_verdict.h"
#include "driver/filter_library.h"
#include "render/encoding.h"

namespace wordmarc::host {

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
    ByteHistogram bytes{};                // the characters by byte value
};

// Characters that the character set has no character for, which the text
// shows as U+FFFD.
unsigned long long UnmappedBytes(const CharTable &chars, const ByteHistogram &bytes);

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
};

// Judges, checksums and reads `path` (a named file; standard input cannot
// be read twice).  A file the filter does not open has no text facts.
// Throws HostError: CannotRead, FilterProblem.
DocumentMetadata ReadMetadata(const FilterLibrary &filter, const CharTable &chars,
                              const std::string &path);

// The metadata as JSON members, without the braces around them:
//   "path":"x.wmc","size":585,"sha256":"…","wordmarc":true,
//   "confidence":"certain","reasons":[…],"media_type":"application/x-wordmarc",
//   "encoding":"ISO-8859-1","unmapped_bytes":0,"paragraphs":3,"words":41,
//   "characters":250,"attributes":["bold"],"rulers":1,"aligned_tabs":false,
//   "filter_version":"…","tool_version":"…"
// The text figures are null for a document the filter did not read.  A
// path that is not valid UTF-8 has its exact bytes beside it as
// "path_hex".  `key` names the path member; null leaves it out (a report
// line names its input already).
std::string MetadataMembers(const DocumentMetadata &meta, const char *key = "path");

// `wordmarc meta FILE...`: one JSON object a line for each file.
struct MetaArgs {
    std::vector<std::string> files;
    std::string encoding = "ISO-8859-1";
};
// Returns 0 when every file is WordMARC, NotWordMarc when one is not (its
// line is still written), CannotRead when one could not be read (it has no
// line; the reason goes to standard error).
int RunMeta(const MetaArgs &args, const std::string &filterPath);

// The document for `wordmarc json`: the metadata and, as "content", the
// text as `wordmarc text --width 0` writes it, in one JSON object.
// Throws HostError as ConvertFile does.
std::string JsonDocument(const FilterLibrary &filter, const CharTable &chars,
                         const std::string &input);

}  // namespace wordmarc::host

#endif
