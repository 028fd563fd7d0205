// SPDX-License-Identifier: MIT
// Entry points that create, release, set up and copy the instance record.
#include <cstring>

#include "src/interface/filter_proc.h"

using namespace wordmarc;

extern "C" {

// Creates the zero-filled instance record, installs the host's routines and user values in it, and
// moves its leading saved state out and in, so a later read can resume.
XF_API FilterProc *XfAllocProc(void) {
    MemHandle handle = GlobalAlloc(kZeroInit, sizeof(FilterProc));
    if (handle == nullptr) return nullptr;
    auto *proc = static_cast<FilterProc *>(GlobalLock(handle));
    proc->memHandle = handle;
    return proc;
}

XF_API void XfFreeProc(FilterProc *proc) {
    if (proc == nullptr || proc->memHandle == nullptr) return;
    // The handle lives inside the block it names, so it is read out before the block is released.
    MemHandle handle = proc->memHandle;
    GlobalUnlock(handle);
    GlobalFree(handle);
}

XF_API void XfSetSoRtn(int16_t id, XfProc routine, FilterProc *proc) {
    if (id < 1 || id > XfRoutineCount) return;
    proc->routines[id - 1] = routine != nullptr ? routine : NoOpFor(id);
}

XF_API void XfSetRunRoutine(SoRunRoutine routine, FilterProc *proc) { proc->runRoutine = routine; }

XF_API void XfSetUser(uint32_t user1, uint32_t user2, FilterProc *proc) {
    proc->user1 = user1;
    proc->user2 = user2;
}

XF_API void XfGetData(void *buffer, FilterProc *proc) {
    std::memcpy(buffer, &proc->saved, SavedStateSize);
}

XF_API void XfSetData(const void *buffer, FilterProc *proc) {
    // Only the leading 160 bytes change; tabPos, remaining, the routines and the user values keep
    // what this record already held.
    std::memcpy(&proc->saved, buffer, SavedStateSize);
}

}  // extern "C"
