// SPDX-License-Identifier: MIT
#include "revenge/tab_resolver.h"

#include <algorithm>
#include <cstring>

#include "convert/page/page_rules.h"

namespace wordmarc::revenge {

namespace {

using convert::kMaxPadColumn;

constexpr uint32_t kSoftHyphen = 0x00AD;
constexpr uint32_t kSpace = 0x20;
// The page holds at most this many characters of an aligned segment while
// it looks for the alignment character; the segment is placed with what it
// holds then.
constexpr int kMostSegmentCharacters = kMaxPadColumn + 1;

// The code point that starts `s` at `i`, moving `i` past it.  The text is
// the collector's own UTF-8, so it is well formed.
uint32_t NextCodePoint(const std::string &s, size_t &i) {
    unsigned char lead = static_cast<unsigned char>(s[i++]);
    if (lead < 0x80) return lead;
    int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    uint32_t cp = lead & (0x3F >> more);
    for (; more > 0 && i < s.size(); --more)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    return cp;
}

// The columns of the text of `s` from `i`: a column for every code point
// but the soft hyphen, which takes none.  The same well-formed UTF-8 as
// NextCodePoint's: one lead byte a code point, the soft hyphen C2 AD.
// The continuation bytes (10xxxxxx) are counted eight at a time.
int Columns(const std::string &s, size_t i) {
    constexpr uint64_t kHighBits = 0x8080808080808080u;
    constexpr uint64_t kByteOnes = 0x0101010101010101u;
    constexpr int kTopByte = 56;
    constexpr unsigned char kContinuationMask = 0xC0, kContinuation = 0x80;
    constexpr unsigned char kSoftHyphenLead = 0xC2, kSoftHyphenLast = 0xAD;
    const char *begin = s.data() + i;
    const char *end = s.data() + s.size();
    size_t continuations = 0;
    const char *p = begin;
    for (; end - p >= 8; p += 8) {
        uint64_t word;
        std::memcpy(&word, p, sizeof word);
        // The top bit of each byte that has its top bit set and the next
        // one clear; their sum by one multiplication.
        uint64_t marks = (word & ~(word << 1) & kHighBits) >> 7;
        continuations += (marks * kByteOnes) >> kTopByte;
    }
    for (; p < end; ++p) continuations += (*p & kContinuationMask) == kContinuation;
    size_t columns = static_cast<size_t>(end - begin) - continuations;
    for (const char *at = begin;
         (at = static_cast<const char *>(std::memchr(at, kSoftHyphenLast, end - at))) != nullptr;
         ++at)
        columns -= at > begin && static_cast<unsigned char>(at[-1]) == kSoftHyphenLead;
    return static_cast<int>(columns);
}

// The one code point of a glyph, or `none` for a glyph of more or none.
uint32_t OnlyCodePoint(const std::string &glyph, uint32_t none) {
    if (glyph.empty()) return none;
    size_t i = 0;
    uint32_t cp = NextCodePoint(glyph, i);
    return i == glyph.size() ? cp : none;
}

}  // namespace

size_t TabResolver::Settle(std::vector<Piece> &pieces,
                           const std::vector<convert::ColumnStop> &stops, int indentColumn,
                           bool ends) {
    indent_ = indentColumn;
    for (size_t i = 0; i < pieces.size(); ++i) {
        Piece &piece = pieces[i];
        if (column_ < 0) {
            column_ = indent_;
            lineHasChars_ = false;
        }
        switch (piece.kind) {
        case PieceKind::Text:
            for (size_t at = 0; at < piece.text.size();) {
                // With no tab open the characters only move the column on,
                // as Character would move it one by one.
                if (!open_) {
                    column_ += Columns(piece.text, at);
                    lineHasChars_ = true;
                    break;
                }
                Character(NextCodePoint(piece.text, at), pieces);
            }
            break;
        case PieceKind::Space:
            for (uint16_t n = 0; n < piece.count; ++n) Character(kSpace, pieces);
            break;
        case PieceKind::Tab:
            Close(pieces);
            Tab(i, stops, pieces);
            break;
        case PieceKind::LineBreak:
            Close(pieces);
            chain_.clear();
            column_ = -1;
            break;
        }
    }
    if (ends) {
        Close(pieces);
        chain_.clear();
        column_ = -1;
        return pieces.size();
    }
    // The first tab that may still change, the open one or the first of
    // the chain, and what follows it are laid out again next time, from
    // the column the tab starts at.
    size_t settled = pieces.size();
    if (!chain_.empty()) {
        settled = chain_.front().piece;
        column_ = chain_.front().column;
        lineHasChars_ = chain_.front().lineHasChars;
    } else if (open_) {
        settled = tab_.piece;
        column_ = tab_.column;
        lineHasChars_ = tab_.lineHasChars;
    }
    chain_.clear();
    open_ = false;
    return settled;
}

void TabResolver::Blanks(std::vector<Piece> &pieces, size_t piece, int blanks) {
    // The kept tab before this one ended its segment here; with this tab
    // gone the segment runs on, and a word processor would place it anew,
    // so it goes too, and so on back along the chain.
    for (const Kept &kept : chain_) {
        pieces[kept.piece].kind = PieceKind::Space;
        pieces[kept.piece].count = static_cast<uint16_t>(kept.blanks);
    }
    chain_.clear();
    pieces[piece].kind = PieceKind::Space;
    pieces[piece].count = static_cast<uint16_t>(blanks);
}

void TabResolver::Character(uint32_t codePoint, std::vector<Piece> &pieces) {
    int width = codePoint == kSoftHyphen ? 0 : 1;
    lineHasChars_ = true;
    if (!open_) {
        column_ += width;
        return;
    }
    if (tab_.characters >= kMostSegmentCharacters) {
        Close(pieces);
        column_ += width;
        return;
    }
    if (tab_.before < 0) {
        if (codePoint == tab_.alignChar) {
            tab_.before = tab_.columns;
        } else if (codePoint >= '0' && codePoint <= '9') {
            tab_.digit = true;
        } else if (tab_.digit) {
            // A word processor may align on the first character after a
            // digit that is neither a digit nor a group separator, and
            // which character separates groups depends on the reader's
            // language: any of them may be aligned on.
            tab_.otherAlignment = true;
        }
    }
    tab_.columns += width;
    ++tab_.characters;
    // Once the segment has grown past the room before the stop, or past
    // the line, more text changes nothing.
    int before = tab_.before >= 0 ? tab_.before : tab_.columns;
    if (!convert::AlignedSegmentFits(tab_.stop, before, tab_.column) ||
        tab_.column + convert::AlignedTabBlanks(tab_.stop, before, tab_.column) + tab_.columns >
            width_)
        Close(pieces);
}

void TabResolver::Tab(size_t piece, const std::vector<convert::ColumnStop> &stops,
                      std::vector<Piece> &pieces) {
    if (column_ >= width_ &&
        std::any_of(stops.begin(), stops.end(), [](const auto &stop) { return stop.aligned; })) {
        // The text before the tab does not fit on one line of the page: a
        // word processor has wrapped it, and where the tab falls, maybe
        // before an aligned stop, is its own.
        Blanks(pieces, piece, convert::kMinTabAdvance);
        column_ += convert::kMinTabAdvance;
        return;
    }
    convert::ColumnStop next = convert::NextTabStop(stops.data(), stops.size(), column_);
    if (convert::TabEndsLine(next.column, width_)) {
        // A stop past the right edge of the page's text: the tab ends the
        // line, as the text output ends it at its width, rather than being
        // left to a word processor that would put the text after it off
        // the page or wherever it chooses.  On a line with nothing on it
        // yet but the blanks of tabs the tab is dropped (left as empty
        // text), as the text output drops it, so that no line of blanks
        // alone comes of it.
        chain_.clear();
        if (!lineHasChars_) {
            pieces[piece].kind = PieceKind::Text;
            pieces[piece].text.clear();
            return;
        }
        pieces[piece].kind = PieceKind::LineBreak;
        column_ = -1;
        return;
    }
    if (!next.aligned) {
        // A tab to a plain stop goes there whatever follows it.
        chain_.clear();
        column_ += convert::PlainTabBlanks(next.column, column_);
        return;
    }
    open_ = true;
    tab_ = Open{piece, column_, lineHasChars_, next.column,
                next.alignChar < convert::kByteValues
                    ? OnlyCodePoint(chars_.Text(next.alignChar), kNoChar)
                    : kNoChar};
}

void TabResolver::Close(std::vector<Piece> &pieces) {
    if (!open_) return;
    open_ = false;
    int before = tab_.before >= 0 ? tab_.before : tab_.columns;
    int blanks = convert::AlignedTabBlanks(tab_.stop, before, tab_.column);
    // A word processor also narrows a tab, down to nothing, to keep its
    // segment within the line.
    bool pastTheLine = tab_.column + blanks + tab_.columns > width_;
    if (!convert::AlignedSegmentFits(tab_.stop, before, tab_.column) || tab_.otherAlignment ||
        pastTheLine) {
        Blanks(pieces, tab_.piece, blanks);
    } else if (tab_.before >= 0) {
        // Aligned on its character, which stays where it is whatever
        // follows the segment.
        chain_.clear();
    } else {
        // Its segment ends before the stop up to the next tab: should that
        // tab become blanks, this one must too.
        chain_.push_back(Kept{tab_.piece, tab_.column, tab_.lineHasChars, blanks});
    }
    column_ = tab_.column + blanks + tab_.columns;
}

}  // namespace wordmarc::revenge
