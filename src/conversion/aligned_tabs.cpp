// SPDX-License-Identifier: MIT
// The look-ahead at a line's first aligned tab.
//
// At the first byte 8 of a line the filter reads the raw file ahead to the
// line's end (a byte 13 or the end of the data), counting the tab bytes 8 and
// 9 in `tabIndex` and marking in `alignedBits` the stop of each byte 8.  The
// scan runs again over the same line after escape code 3 and at the start of
// every read call, so on a long line without a byte 13 a plain re-read would
// make the work grow with the square of the line's length.
//
// Instead the scan remembers the stretch it last read to the end of its line
// and how many tabs it holds.  A later scan that starts inside that stretch
// re-reads only the bytes between the two starts (to learn how many tabs lie
// behind it), reads forward only while a tab could still mark a clear stop,
// and takes the rest of the count from memory.  The host calls made differ
// from a plain re-read's only where a stretch is read again.  A line that ran
// to the end of the data is followed past that end again once per read call,
// since the file may have grown in between.
#include "src/input/byte_blocks.h"
#include "src/conversion/carried_state.h"
#include "src/conversion/format_codes.h"
#include "src/conversion/look_ahead_choice.h"
#include "src/conversion/rulers.h"

namespace wordmarc {

namespace {

inline bool IsLineEnd(uint16_t x) { return x == kParagraphEnd || x == kEndOfData; }
inline bool IsTab(uint16_t x) { return x == kTab || x == kAlignedTab; }

// Counts tabs and marks the stops of aligned ones.  The index is kept here
// while the scan runs and stored back into `tabIndex` by Store.
class TabCounter {
public:
    explicit TabCounter(FilterProc *proc)
        : proc_(proc), index_(proc->saved.tabIndex), highestClear_(-1) {
        for (int i = kAlignedBits - 1; i >= 0; --i) {
            if (!AlignedBit(proc, i)) {
                highestClear_ = i;
                break;
            }
        }
    }

    void Count(bool aligned) {
        if (aligned && index_ >= 0 && index_ <= highestClear_ && !AlignedBit(proc_, index_)) {
            proc_->saved.alignedBits[index_ / 8] |= static_cast<uint8_t>(1u << (index_ % 8));
            changed_ = true;
        }
        // No wrap: a wrapped index would mark stops for tabs some 65,536
        // tabs further along the line.
        if (index_ != INT16_MAX) ++index_;
    }

    // Counts tabs that are known to mark nothing.
    void Skip(uint32_t tabs) {
        int64_t index = int64_t{index_} + tabs;
        index_ = static_cast<int>(index > INT16_MAX ? INT16_MAX : index);
    }

    // False once every stop a later tab could reach is marked already: the
    // index only grows, and bits are only ever set.
    bool CanMark() const { return index_ <= highestClear_; }

    void Store() const { proc_->saved.tabIndex = static_cast<int16_t>(index_); }
    bool changed() const { return changed_; }

private:
    FilterProc *proc_;
    int index_;
    int highestClear_;  // the highest clear bit when the scan began
    bool changed_ = false;
};

static_assert(kParagraphEnd < kFirstUnmarkedByte && kTab < kFirstUnmarkedByte &&
                  kAlignedTab < kFirstUnmarkedByte,
              "a block's test marks the line end and the tabs");

// Counts the tabs from `next` on a block at a time, while a whole block lies
// before `end`: only the bytes a block marks can be a tab or the line end.
// Gives where it stopped: after the line end (`lineEnd` then set) or at the
// first byte that fills no block.
inline const uint8_t *CountTabsInBlocks(const uint8_t *next, const uint8_t *end,
                                        TabCounter *counter, uint32_t *tabs, bool *lineEnd) {
    for (; end - next >= kBlock; next += kBlock) {
        for (Marks marks = BlockMarks(next); marks != 0; marks = AfterFirstMark(marks)) {
            const uint8_t *at = next + FirstMarked(next, marks);
            uint8_t x = *at;
            if (x == kParagraphEnd) {
                *lineEnd = true;
                return at + 1;
            }
            if (IsTab(x)) {
                counter->Count(x == kAlignedTab);
                ++*tabs;
            }
        }
    }
    return next;
}

// Reads from the stream's position up to the line end, counting every tab.
// Gives the number of tabs and where the line ends.  The bytes still in the
// window are walked with a pointer of their own, as ReadStreamByte would
// take them; only a refill goes through it.
uint32_t ScanToLineEnd(LocalStream *stream, TabCounter *counter, uint32_t from, uint32_t *end,
                       bool *openEnd) {
    uint32_t tabs = 0;
    uint32_t position = from;
    for (;;) {
        WindowSpan span = UnreadWindow(stream);
        if (span.begin != span.end) {
            const uint8_t *next = span.begin;
            bool lineEnd = false;
            if (kMarksInOrder) next = CountTabsInBlocks(next, span.end, counter, &tabs, &lineEnd);
            while (!lineEnd && next != span.end) {
                uint8_t x = *next++;
                if (x > kParagraphEnd) continue;  // nearly every byte: neither a tab nor the end
                if (x == kParagraphEnd) {
                    lineEnd = true;
                    break;
                }
                if (IsTab(x)) {
                    counter->Count(x == kAlignedTab);
                    ++tabs;
                }
            }
            TakeWindowBytesTo(stream, next);
            if (lineEnd) {
                *end = position + static_cast<uint32_t>(next - span.begin) - 1;
                *openEnd = false;
                return tabs;
            }
            position += static_cast<uint32_t>(next - span.begin);
        }
        // The window is used up: the next byte comes with a refill.
        uint16_t x = ReadStreamByte(stream);
        if (IsLineEnd(x)) {
            *end = position;
            *openEnd = x == kEndOfData;
            return tabs;
        }
        ++position;
        if (IsTab(x)) {
            counter->Count(x == kAlignedTab);
            ++tabs;
        }
    }
}

// The look-ahead in its simplest form, byte by byte to the line end with no
// memory: what the tests compare the other two ways with.
void PlainScan(LocalStream *stream, TabCounter *counter) {
    for (;;) {
        uint16_t x = ReadStreamByte(stream);
        if (IsLineEnd(x)) return;
        if (IsTab(x)) counter->Count(x == kAlignedTab);
    }
}

void Remember(SavedState *saved, uint32_t start, uint32_t end, uint32_t tabs, bool openEnd) {
    LineScanMemory memory;
    memory.flags = static_cast<uint8_t>(kScanValid | (openEnd ? kScanOpenEnd : 0));
    memory.start = start;
    memory.end = end;
    memory.tabs = tabs;
    StoreLineScanMemory(saved, memory);
}

// The scan from `here` when the remembered stretch covers it.  Returns false,
// having marked nothing and with the stream back at `here`, when there is no
// such memory or it does not fit what the file holds.
bool ScanRememberedLine(LocalStream *stream, FilterProc *proc, ReadCallState *state,
                        TabCounter *counter, uint32_t here) {
    SavedState &saved = proc->saved;
    const LineScanMemory memory = LoadLineScanMemory(saved);
    if (!(memory.flags & kScanValid) || here < memory.start || here > memory.end) return false;
    uint32_t behind = 0;
    if (here > memory.start) {
        SeekStream(stream, memory.start);
        bool fits = true;
        for (uint32_t position = memory.start; fits && position < here; ++position) {
            uint16_t x = ReadStreamByte(stream);
            fits = !IsLineEnd(x);
            if (IsTab(x)) ++behind;
        }
        if (!fits || behind > memory.tabs) {
            SeekStream(stream, here);
            return false;
        }
    }

    uint32_t ahead = memory.tabs - behind;
    uint32_t seen = 0;
    uint32_t position = here;
    while (seen < ahead && counter->CanMark()) {
        uint16_t x = ReadStreamByte(stream);
        if (IsLineEnd(x)) {  // the file has changed under the memory: this is the end
            Remember(&saved, here, position, seen, x == kEndOfData);
            return true;
        }
        ++position;
        if (IsTab(x)) {
            counter->Count(x == kAlignedTab);
            ++seen;
        }
    }
    counter->Skip(ahead - seen);

    uint32_t end = memory.end;
    bool openEnd = (memory.flags & kScanOpenEnd) != 0;
    if (openEnd && !state->dataEndRechecked) {
        // The file may have grown since the line was read to its end.
        state->dataEndRechecked = true;
        SeekStream(stream, end);
        ahead += ScanToLineEnd(stream, counter, end, &end, &openEnd);
    }
    Remember(&saved, here, end, ahead, openEnd);
    return true;
}

}  // namespace

void AlignedTabScan(LocalStream *stream, FilterProc *proc, ReadCallState *state) {
    if (state->tabScanDone) return;
    state->tabScanDone = true;
    uint32_t here = TellStream(stream);  // where reading goes on after the tab

    TabCounter counter(proc);
    counter.Count(true);  // the tab being handled is the first one looked at
    if (UsePlainLookAhead(proc)) {
        PlainScan(stream, &counter);
    } else if (!ScanRememberedLine(stream, proc, state, &counter, here)) {
        uint32_t end = here;
        bool openEnd = false;
        uint32_t tabs = ScanToLineEnd(stream, &counter, here, &end, &openEnd);
        Remember(&proc->saved, here, end, tabs, openEnd);
        if (openEnd) state->dataEndRechecked = true;
    }
    counter.Store();
    SeekStream(stream, here);
    if (counter.changed()) ReportRuler(proc, true);
}

}  // namespace wordmarc
