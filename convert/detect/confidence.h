// SPDX-License-Identifier: MIT
// How sure we can be that a file is a WordMARC document, judged from the
// record framing of its first bytes alone.
//
// The filter's own open accepts a file as soon as the records framed from
// it yield one format-block escape anywhere, which three chance bytes give
// in most binary files of some size, and it reads a file without one to its
// end.  The judge here is for callers that sort many files: it reads a
// bounded window from the start and asks whether the bytes read as a
// document a writer made.  It depends on nothing but the standard library,
// so the command-line tool, recursive batches and the librevenge layer all
// give the same verdict.
#ifndef WORDMARC_CONVERT_DETECT_CONFIDENCE_H
#define WORDMARC_CONVERT_DETECT_CONFIDENCE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wordmarc::convert {

// The levels, weakest first, so that they compare with < and >=.
enum class Level {
    No,       // the bytes do not read as WordMARC records
    Weak,     // some of the structure is there, but not enough to act on
    Likely,   // framing and format block hold; small irregularities remain
    Certain,  // every check holds: framing, format block, escapes, text
};

// "no", "weak", "likely", "certain".
const char *LevelName(Level level);

// A level and the findings behind it, one short phrase each, in the order
// they were made.
struct Verdict {
    Level level = Level::No;
    std::vector<std::string> reasons;
    // The text bytes judged, and how many of them the character set shows
    // as characters: the printable share behind the level.
    size_t textBytes = 0;
    size_t printableBytes = 0;
};

// Which byte values are printable text in the character set the document
// is read in.  Control bytes of the format (tabs, line ends) are not asked
// about: they are never counted as text.
class Printable {
public:
    // ISO-8859-1: 32 to 126 and 160 to 255.
    static Printable Latin1();
    // Any other set: `printable[b]` says whether byte b shows as a
    // character.  `name` appears in the reasons.
    Printable(std::string name, const std::array<bool, 256> &printable);

    bool operator()(uint8_t byte) const { return table_[byte]; }
    const std::string &name() const { return name_; }

private:
    std::string name_;
    std::array<bool, 256> table_{};
};

// How many bytes from the start of a file are judged.  64 KiB holds the
// first format block of any document and tens of records after it, and
// reading it costs one or two system calls.
constexpr size_t kJudgedBytes = 64 * 1024;

// Judges the first bytes of a file.  `data` holds `size` bytes from offset
// 0 (only the first kJudgedBytes are looked at); `fileSize` is the size of
// the whole file, so that a window cut short by the bound is not mistaken
// for a truncated document.  Never reads outside [data, data + size).
Verdict JudgeBytes(const uint8_t *data, size_t size, uint64_t fileSize, const Printable &charset);

}  // namespace wordmarc::convert

#endif
