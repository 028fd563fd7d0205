// SPDX-License-Identifier: MIT
// The routines that stand in for the ones a host did not install.
#include "src/interface/filter_proc.h"

namespace wordmarc {

uint16_t NoOpChar(uint16_t, uint32_t, uint32_t) { return 0; }
uint16_t NoOpSpecial(uint16_t, uint32_t, uint32_t) { return 0; }
uint16_t NoOpTabStop(const TabStopRecord *, uint32_t, uint32_t) { return 0; }
// Answering 1 lets a host without a break routine get its read calls back:
// any other answer would keep XfStreamRead at the end of the data forever.
uint16_t NoOpBreak(uint16_t, uint16_t, uint32_t, uint32_t) { return 1; }
uint16_t NoOpSection(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }
uint16_t NoOpSpacing(uint16_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }
uint16_t NoOpFormat(uint32_t, int32_t, int32_t, uint32_t, uint32_t, uint32_t) { return 0; }
void NoOpRoutine() {}

XfProc NoOpFor(int id) {
    switch (id) {
    case SoChar: return reinterpret_cast<XfProc>(&NoOpChar);
    case SoSpecial: return reinterpret_cast<XfProc>(&NoOpSpecial);
    case SoTabStop: return reinterpret_cast<XfProc>(&NoOpTabStop);
    case SoBreak: return reinterpret_cast<XfProc>(&NoOpBreak);
    case SoSection: return reinterpret_cast<XfProc>(&NoOpSection);
    case SoSpacing: return reinterpret_cast<XfProc>(&NoOpSpacing);
    case SoFormat: return reinterpret_cast<XfProc>(&NoOpFormat);
    default: return &NoOpRoutine;
    }
}

void ResetRoutines(FilterProc *proc) {
    for (int id = 1; id <= XfRoutineCount; ++id) proc->routines[id - 1] = NoOpFor(id);
    proc->runRoutine = nullptr;
}

}  // namespace wordmarc
