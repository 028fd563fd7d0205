// SPDX-License-Identifier: MIT
#include "convert/detect/confidence.h"

#include <algorithm>
#include <cstdio>

#include "convert/detect/record_walk.h"

namespace wordmarc::convert {

namespace {

// The first format block counts as near the start when it lies in the
// first 4 KiB: writers put the document's layout before its text, or after
// a heading at most.
constexpr size_t kNearStartBytes = 4096;
// Below this many text bytes the printable share says too little to count.
constexpr size_t kMinTextForShare = 32;
// Shares of printable text bytes for the two upper levels.  Documents hold
// the odd byte that their character set leaves undefined; other files with
// a passing framing are mostly binary.
constexpr double kCertainPrintable = 0.95;
constexpr double kLikelyPrintable = 0.80;
// At most this share of escape sequences may be malformed at `likely`.
constexpr double kLikelyBadEscapes = 0.05;
// A chain that breaks after this many records still shows some structure.
constexpr size_t kWeakChainRecords = 3;

// Rounded to one decimal for the reason text only: 9496 of 10000 prints as 95.0% although the
// share is below kCertainPrintable. A `whole` of 0 is divided as 1, giving 0.0%.
std::string Percent(size_t part, size_t whole) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f%%",
                  100.0 * static_cast<double>(part) /
                      static_cast<double>(std::max<size_t>(whole, 1)));
    return buf;
}

// The count in `records` includes a last record that is cut short, but not the place where a chain
// breaks.
std::string ChainReason(const WalkFacts &f) {
    std::string records = std::to_string(f.records) + (f.records == 1 ? " record" : " records");
    switch (f.chainEnd) {
    case ChainEnd::FileEnd:
        return "record lengths chain from offset 0 to the end of the file (" + records + ")";
    case ChainEnd::BeyondWindow:
        return "record lengths chain from offset 0 past the " + std::to_string(kJudgedBytes) +
               " bytes judged (" + records + ")";
    case ChainEnd::CutShort:
        return "record lengths chain from offset 0, but the last record, at offset " +
               std::to_string(f.breakOffset) + ", runs past the end of the file: cut short? (" +
               records + ")";
    // Leaves the switch for the sentence below, which needs breakWhy: "record lengths break at
    // offset 290 after 3 records: record length 3 below 5".
    case ChainEnd::Broken: break;
    }
    return "record lengths break at offset " + std::to_string(f.breakOffset) + " after " + records +
           ": " + f.breakWhy;
}

std::string FormatReason(const FormatBlockFacts &b) {
    if (!b.found) return "no format block in the bytes judged";
    // The walk numbers records from 0, the reason from 1.
    std::string where = "format block at offset " + std::to_string(b.offset) + " in record " +
                        std::to_string(b.record + 1);
    if (b.offset >= kNearStartBytes) where += ", not near the start";
    // Asked before parsesExactly, because the walk returns from such a block without parsing its
    // sub-blocks and so has nothing to say about where they end.
    if (b.skippedWhole) return where + ": its count marks it as not to be parsed";
    std::string blocks = std::to_string(b.subBlocks) +
                         (b.subBlocks == 1 ? " sub-block" : " sub-blocks");
    if (!b.parsesExactly) return where + ": its sub-blocks do not end on its record's end";
    std::string reason = where + ": " + blocks + ", ending on its record's end";
    if (b.unknownTypes)
        reason += ", " + std::to_string(b.unknownTypes) + " of a type with no meaning";
    return reason;
}

// Joins only the findings that are not zero. With 12 escapes, one unknown code at offset 40 and
// two mismatches it gives "12 escape sequences: 1 with a code that has no meaning (first at offset
// 40), 2 whose count disagrees".
std::string EscapeReason(const WalkFacts &f) {
    if (f.escapes == 0) return "no escape sequences outside the format block";
    std::string all = std::to_string(f.escapes) + " escape sequences";
    if (!f.anyBadEscape && f.countMismatches == 0)
        return all + ": codes in range, counts matching, parameters within their records";
    std::string reason = all + ":";
    // A space before the first finding, a comma before later ones; each branch that adds a finding
    // must move it on.
    const char *sep = " ";
    if (f.unknownCodes) {
        reason += sep + std::to_string(f.unknownCodes) + " with a code that has no meaning";
        sep = ", ";
    }
    if (f.overrunning) {
        reason += sep + std::to_string(f.overrunning) + " running past their record";
        sep = ", ";
    }
    // Placed before the mismatches because the offset belongs to unknown codes and overruns alone:
    // a disagreeing count does not set firstBadEscape.
    if (f.anyBadEscape) reason += " (first at offset " + std::to_string(f.firstBadEscape) + ")";
    if (f.countMismatches)
        reason += sep + std::to_string(f.countMismatches) + " whose count disagrees";
    return reason;
}

std::string TextReason(const WalkFacts &f, const Printable &charset) {
    if (f.textBytes == 0) return "no text bytes";
    return Percent(f.printableBytes, f.textBytes) + " of " + std::to_string(f.textBytes) +
           " text bytes printable in " + charset.name();
}

}  // namespace

const char *LevelName(Level level) {
    switch (level) {
    case Level::No: return "no";
    case Level::Weak: return "weak";
    case Level::Likely: return "likely";
    case Level::Certain: return "certain";
    }
    // Reached only by a value that is none of the enumerators.
    return "no";
}

Printable::Printable(std::string name, const std::array<bool, 256> &printable)
    : name_(std::move(name)), table_(printable) {}

// Bytes 127 to 159 stay false. The walk does not take them for layout, so they count as text that
// is not printable and lower the share.
Printable Printable::Latin1() {
    constexpr int kFirstGraphic = 0x20, kLastAscii = 0x7E, kFirstHighGraphic = 0xA0;
    std::array<bool, 256> table{};
    // The counter is an int because a uint8_t would wrap to 0 after 255 and the loop would not
    // end.
    for (int b = 0; b < 256; ++b)
        table[static_cast<size_t>(b)] = (b >= kFirstGraphic && b <= kLastAscii) ||
                                        b >= kFirstHighGraphic;
    return Printable("ISO-8859-1", table);
}

// Walks the window once, words the findings as four reasons in a fixed order, then tries the
// levels from the strictest down. The reasons are for reading only; the level is worked out from
// the facts themselves.
Verdict JudgeBytes(const uint8_t *data, size_t size, uint64_t fileSize, const Printable &charset) {
    Verdict verdict;
    if (fileSize == 0 || size == 0) {
        verdict.reasons.push_back("empty file");
        return verdict;
    }
    size_t judged = std::min(size, kJudgedBytes);
    // Tells the walk whether the end of the window is the end of the file. In a file of 100000
    // bytes the window ends at 65536, so a record running past it is BeyondWindow; in a file of
    // 60000 bytes it would be CutShort.
    bool complete = judged >= fileSize;
    WalkFacts f = WalkRecords(data, judged, complete, charset);
    verdict.reasons.push_back(ChainReason(f));
    verdict.reasons.push_back(FormatReason(f.format));
    verdict.reasons.push_back(EscapeReason(f));
    verdict.reasons.push_back(TextReason(f, charset));
    verdict.textBytes = f.textBytes;
    verdict.printableBytes = f.printableBytes;

    const FormatBlockFacts &b = f.format;
    bool chainHolds = f.chainEnd == ChainEnd::FileEnd || f.chainEnd == ChainEnd::BeyondWindow;
    // A cut last record rules out `certain` but not `likely`.
    bool chainHoldsToCut = chainHolds || f.chainEnd == ChainEnd::CutShort;
    bool formatParses = b.found && !b.skippedWhole && b.parsesExactly && b.offset < kNearStartBytes;
    // Count mismatches are left out: they bar `certain` below, yet do not weigh against `likely`.
    size_t bad = f.unknownCodes + f.overrunning;
    bool textCounts = f.textBytes >= kMinTextForShare;
    // With fewer than 32 text bytes the share is taken as 1.0, so a document that is nearly all
    // layout is judged by its structure alone.
    double share = textCounts
                       ? static_cast<double>(f.printableBytes) / static_cast<double>(f.textBytes)
                       : 1.0;

    if (chainHolds && formatParses && b.unknownTypes == 0 && bad == 0 && f.countMismatches == 0 &&
        share >= kCertainPrintable) {
        verdict.level = Level::Certain;
    } else if (chainHoldsToCut && formatParses &&
               static_cast<double>(bad) <= kLikelyBadEscapes * static_cast<double>(f.escapes) &&
               share >= kLikelyPrintable) {
        // The allowance grows with the number of escapes: 50 give 2.5, so two malformed ones pass
        // and three do not, while fewer than 20 escapes allow none.
        verdict.level = Level::Likely;
    } else if (b.found || chainHoldsToCut || f.records >= kWeakChainRecords) {
        // Any one of the three signs is enough. A chain that breaks after two records, with no
        // format block found, keeps the initial Level::No.
        verdict.level = Level::Weak;
    }
    return verdict;
}

}  // namespace wordmarc::convert
