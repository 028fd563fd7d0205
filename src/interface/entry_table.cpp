// The entry-point table a host fills with XfGetRtns, and the entry points
// that exist only so that the table is complete.
#include "interface/filter_proc.h"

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
    table[15] = nullptr;
    table[16] = nullptr;
    table[XfSlotStreamReadRecord] = Slot(&XfStreamReadRecord);
    if (count >= 19) table[XfSlotDoSpecial] = Slot(&XfDoSpecial);
    if (count >= 22) {
        table[19] = nullptr;
        table[20] = nullptr;
        table[21] = nullptr;
    }
}

}  // extern "C"
