// SPDX-License-Identifier: MIT
// The per-document instance record and the output routines as the filter
// calls them.
#ifndef WORDMARC_INTERFACE_FILTER_PROC_H
#define WORDMARC_INTERFACE_FILTER_PROC_H

#include <cstddef>
#include <cstdint>

#include "src/platform/global_memory.h"
#include "wordmarc/wordmarc.h"

namespace wordmarc {

constexpr int kTabStops = 100;     // tab stop columns of one ruler
constexpr int kAlignChars = 100;   // alignment characters, by stop index
constexpr int kAlignedBits = 104;  // aligned-stop marks, by tab index
constexpr uint16_t kEndOfData = 0xFFFF;

constexpr std::size_t kSpareAt = 137;  // where the saved state's spare room begins

// Everything a later read call needs to go on from where an earlier one
// stopped, together with the stream position.  The host copies it out and
// in as 160 opaque bytes.  The room after the documented fields, and the
// bytes that their alignment leaves between them (named here, so that they
// are carried like the rest and never left to the compiler as padding),
// belong to the conversion layer, which keeps there what it must remember
// across read calls beyond them; this record only carries them, so that a
// record restored from a saved state has them too.  Unused bytes stay zero.
struct SavedState {
    uint32_t rulerPos;  // file offset of the latest ruler's count byte; 0: none
    uint8_t attrOn2;
    uint8_t attrOn4;
    uint8_t attrOn11;
    uint8_t attrOn10;
    uint8_t attrOn3;
    uint8_t gapAfterAttrs;       // conversion layer's room
    int16_t tabIndex;            // index of the next tab on the line (aligned-tab scan)
    uint32_t softBreakArmed;     // a byte 4 breaks only while this is set
    uint16_t spacing;            // line spacing in half-lines
    uint8_t gapAfterSpacing[2];  // conversion layer's room
    int32_t indent;              // host units; 0 for none
    uint8_t alignChars[kAlignChars];
    uint8_t alignedBits[(kAlignedBits + 7) / 8];
    uint8_t spare[SavedStateSize - kSpareAt];
};
static_assert(sizeof(SavedState) == SavedStateSize, "the saved state is 160 bytes");
static_assert(offsetof(SavedState, rulerPos) == 0, "SavedState layout");
static_assert(offsetof(SavedState, attrOn2) == 4, "SavedState layout");
static_assert(offsetof(SavedState, attrOn3) == 8, "SavedState layout");
static_assert(offsetof(SavedState, gapAfterAttrs) == 9, "SavedState layout");
static_assert(offsetof(SavedState, tabIndex) == 10, "SavedState layout");
static_assert(offsetof(SavedState, softBreakArmed) == 12, "SavedState layout");
static_assert(offsetof(SavedState, spacing) == 16, "SavedState layout");
static_assert(offsetof(SavedState, gapAfterSpacing) == 18, "SavedState layout");
static_assert(offsetof(SavedState, indent) == 20, "SavedState layout");
static_assert(offsetof(SavedState, alignChars) == 24, "SavedState layout");
static_assert(offsetof(SavedState, alignedBits) == 124, "SavedState layout");
static_assert(offsetof(SavedState, spare) == kSpareAt, "SavedState layout");

}  // namespace wordmarc

// The record itself.  It is declared at global scope because the public
// header names it there.
struct FilterProc {
    wordmarc::SavedState saved;           // must stay first: XfGetData copies it whole
    int32_t tabPos[wordmarc::kTabStops];  // current ruler's columns; -1 ends the list
    int16_t remaining;                    // bytes left in the current record, trailer included
    XfProc routines[XfRoutineCount];      // slot i holds the routine with id i + 1
    uint32_t user1;
    uint32_t user2;
    wordmarc::MemHandle memHandle;
    // The host's run routine, or null: then every plain character goes to
    // SoChar on its own.
    SoRunRoutine runRoutine;
    // False while tabPos is the zero fill that stands before any ruler; a
    // zero-filled table is reported as a ruler without stops.
    bool tabPosFromRuler;
};
static_assert(offsetof(FilterProc, saved) == 0, "the saved state leads the record");

namespace wordmarc {

// Stand-ins for routines the host did not install.  Each has the type of
// the slot it fills, so every call goes through a pointer of the right type.
uint16_t NoOpChar(uint16_t, uint32_t, uint32_t);
uint16_t NoOpSpecial(uint16_t, uint32_t, uint32_t);
uint16_t NoOpTabStop(const TabStopRecord *, uint32_t, uint32_t);
uint16_t NoOpBreak(uint16_t, uint16_t, uint32_t, uint32_t);  // answers 1
uint16_t NoOpSection(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
uint16_t NoOpSpacing(uint16_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
uint16_t NoOpFormat(uint32_t, int32_t, int32_t, uint32_t, uint32_t, uint32_t);
void NoOpRoutine();  // for the ids that the filter never calls

// The stand-in for slot `id` (1 to XfRoutineCount).
XfProc NoOpFor(int id);

// Puts the stand-in into every routine slot and takes the run routine out.
void ResetRoutines(FilterProc *proc);

template <typename Routine>
inline Routine RoutineAt(const FilterProc *proc, int id) {
    return reinterpret_cast<Routine>(proc->routines[id - 1]);
}

inline void SendChar(const FilterProc *proc, uint16_t character) {
    RoutineAt<SoCharRoutine>(proc, SoChar)(character, proc->user1, proc->user2);
}
// `count` plain characters, `chars` first, in one call of the run routine,
// which the caller knows is installed.
inline void SendRun(const FilterProc *proc, const uint8_t *chars, uint32_t count) {
    proc->runRoutine(chars, count, proc->user1, proc->user2);
}
inline void SendSpecial(const FilterProc *proc, uint16_t code) {
    RoutineAt<SoSpecialRoutine>(proc, SoSpecial)(code, proc->user1, proc->user2);
}
inline void SendTabStop(const FilterProc *proc, const TabStopRecord *stop) {
    RoutineAt<SoTabStopRoutine>(proc, SoTabStop)(stop, proc->user1, proc->user2);
}
// Returns the host's answer; 1 means stop.
inline uint16_t SendBreak(const FilterProc *proc, uint16_t kind) {
    return RoutineAt<SoBreakRoutine>(proc, SoBreak)(kind, 0, proc->user1, proc->user2);
}
inline void SendSection(const FilterProc *proc) {
    RoutineAt<SoSectionRoutine>(proc, SoSection)(0, 0, 0, proc->user1, proc->user2);
}
inline void SendSpacing(const FilterProc *proc, uint32_t value) {
    RoutineAt<SoSpacingRoutine>(proc, SoSpacing)(SpacingLine, value, 0, 0, proc->user1,
                                                 proc->user2);
}
inline void SendFormat(const FilterProc *proc, uint32_t code, int32_t a, int32_t b) {
    RoutineAt<SoFormatRoutine>(proc, SoFormat)(code, a, b, 0, proc->user1, proc->user2);
}

}  // namespace wordmarc

#endif
