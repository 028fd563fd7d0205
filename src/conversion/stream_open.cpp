// SPDX-License-Identifier: MIT
// Opening a document and announcing its section.
#include <cstring>

#include "src/input/records.h"
#include "src/conversion/format_codes.h"
#include "src/conversion/rulers.h"
#include "src/interface/type_table.h"

using namespace wordmarc;

namespace {

constexpr uint32_t kDescriptionFlags = 0x00010100;
constexpr uint16_t kSingleSpacing = 2;  // half-lines

// The memset has to come first, as it would wipe the spacing set after it.
void SetReadingDefaults(FilterProc *proc) {
    std::memset(&proc->saved, 0, sizeof(proc->saved));
    proc->saved.spacing = kSingleSpacing;
    ForgetRecord(proc);
    ZeroFillTabPos(proc);
}

}  // namespace

extern "C" {

XF_API int16_t XfStreamOpen(LocalStream *stream, void *, void *, FileDescription *description,
                            FilterProc *proc) {
    const TypeEntry &type = kTypeTable[0];
    description->code = type.code;
    description->flags = kDescriptionFlags;
    std::memcpy(description->name, type.name, sizeof(type.name));

    SetReadingDefaults(proc);

    // A WordMARC file is one whose records hold a format block.
    uint16_t code = 0;
    // An escape's count covers its code byte, which ReadToken has already taken, so count - 1
    // bytes are left to skip: a count of 5 skips 4, and a count of 0 skips none.
    uint16_t count = 0;
    for (;;) {
        int16_t token = ReadToken(stream, &code, &count, proc);
        if (token == kTokenEscape && code == kEscFormatBlock) break;
        if (token == kTokenEnd) return -1;
        if (token == kTokenEscape) SkipRecordBytes(stream, proc, static_cast<int16_t>(count) - 1);
    }
    // The search leaves the stream and the record count somewhere inside a record. Only the stream
    // is put back here; XfStreamRead forgets the record itself before it reads.
    SeekStream(stream, 0);
    return 0;
}

XF_API uint16_t XfStreamSection(LocalStream *, FilterProc *proc) {
    SendSection(proc);
    return 0;
}

}  // extern "C"
