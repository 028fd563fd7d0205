// SPDX-License-Identifier: MIT
// The entry-point table a host fills with XfGetRtns, and the entry points
// that exist only so that the table is complete.
#include "src/interface/filter_proc.h"

namespace {

template <typename Entry>
XfProc Slot(Entry entry) {
    return reinterpret_cast<XfProc>(entry);
}

}  // namespace

extern "C" {

XF_API uint16_t XfStreamClose(...) { return 0; }
XF_API uint16_t XfStreamReadRecord(...) { return 0; }
XF_API uint16_t XfDoSpecial(...) { return 0; }
XF_API uint16_t XfGetSectionData(...) { return 0; }
XF_API uint16_t XfSetSectionData(...) { return 0; }

XF_API void XfGetRtns(XfProc *table, uint16_t count) {
    table[XfSlotStreamOpen] = Slot(&XfStreamOpen);
    table[XfSlotStreamSection] = Slot(&XfStreamSection);
    table[XfSlotStreamRead] = Slot(&XfStreamRead);
    table[XfSlotStreamTell] = Slot(&XfStreamTell);
    table[XfSlotStreamSeek] = Slot(&XfStreamSeek);
    table[XfSlotGetInfo] = Slot(&XfGetInfo);
    table[XfSlotGetData] = Slot(&XfGetData);
    table[XfSlotSetData] = Slot(&XfSetData);
    table[XfSlotLocalUp] = Slot(&XfLocalUp);
    table[XfSlotLocalDown] = Slot(&XfLocalDown);
    table[XfSlotAllocProc] = Slot(&XfAllocProc);
    table[XfSlotFreeProc] = Slot(&XfFreeProc);
    table[XfSlotSetUser] = Slot(&XfSetUser);
    table[XfSlotSetSoRtn] = Slot(&XfSetSoRtn);
    table[XfSlotStreamClose] = Slot(&XfStreamClose);
    table[XfSlotReserved15] = nullptr;
    table[XfSlotReserved16] = nullptr;
    table[XfSlotStreamReadRecord] = Slot(&XfStreamReadRecord);
    // The slots past the always-written ones only when the table has room.
    if (count > XfSlotDoSpecial) table[XfSlotDoSpecial] = Slot(&XfDoSpecial);
    if (count >= XfTableFullSlots) {
        table[XfSlotReserved19] = nullptr;
        table[XfSlotReserved20] = nullptr;
        table[XfSlotReserved21] = nullptr;
    }
}

}  // extern "C"
