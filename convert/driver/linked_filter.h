// SPDX-License-Identifier: MIT
// The entry points of a filter linked into the program, for the driver.
// Header-only: the tool loads its filter at run time and never names these
// symbols, so only a program that links the filter includes this.
#ifndef WORDMARC_CONVERT_DRIVER_LINKED_FILTER_H
#define WORDMARC_CONVERT_DRIVER_LINKED_FILTER_H

#include "convert/driver/filter_driver.h"
#include "wordmarc/wordmarc.h"

namespace wordmarc::convert {

inline const FilterEntries &LinkedFilter() {
    static const FilterEntries entries = [] {
        FilterEntries e;
        e.streamOpen = &XfStreamOpen;
        e.streamSection = &XfStreamSection;
        e.streamRead = &XfStreamRead;
        e.streamTell = &XfStreamTell;
        e.streamSeek = &XfStreamSeek;
        e.getInfo = &XfGetInfo;
        e.getData = &XfGetData;
        e.setData = &XfSetData;
        e.localUp = &XfLocalUp;
        e.localDown = &XfLocalDown;
        e.allocProc = &XfAllocProc;
        e.freeProc = &XfFreeProc;
        e.setUser = &XfSetUser;
        e.setSoRtn = &XfSetSoRtn;
        e.setRunRoutine = &XfSetRunRoutine;
        return e;
    }();
    return entries;
}

}  // namespace wordmarc::convert

#endif
