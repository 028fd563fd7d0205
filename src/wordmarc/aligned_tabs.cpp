// The look-ahead at a line's first aligned tab.
#include "wordmarc/rulers.h"

namespace wordmarc {

namespace {

constexpr uint16_t kTab = 9;
constexpr uint16_t kAlignedTab = 8;
constexpr uint16_t kLineEnd = 13;

// The tab index counts up without wrapping: a wrapped index would mark stops
// for tabs some 65,536 tabs further along the line.
inline void CountTab(FilterProc *proc) {
    if (proc->saved.tabIndex != INT16_MAX) ++proc->saved.tabIndex;
}

}  // namespace

void AlignedTabScan(LocalStream *stream, FilterProc *proc, ReadCallState *state) {
    if (state->tabScanDone) return;
    state->tabScanDone = true;
    bool changed = false;
    uint32_t resumeAt = TellStream(stream);

    // The scan reads the raw file, below the record layer: length, trailer
    // and escape parameter bytes on the way are looked at like text.
    uint16_t x = kAlignedTab;  // the tab being handled is the first byte looked at
    for (;;) {
        if (x == kTab) CountTab(proc);
        if (x == kAlignedTab) {
            int index = proc->saved.tabIndex;
            if (index >= 0 && index < kAlignedBits && !AlignedBit(proc, index)) {
                proc->saved.alignedBits[index / 8] |= static_cast<uint8_t>(1u << (index % 8));
                changed = true;
            }
            CountTab(proc);
        }
        x = ReadStreamByte(stream);
        if (x == kLineEnd || x == kEndOfData) break;
    }
    SeekStream(stream, resumeAt);
    if (changed) ReportRuler(proc, true);
}

}  // namespace wordmarc
