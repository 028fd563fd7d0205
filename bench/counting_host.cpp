// SPDX-License-Identifier: MIT
// The counting host.  It sits in its own file so that the compiler cannot
// see through the routine pointers into the counting at the call sites.
#include "bench/counting_host.h"

#include <algorithm>
#include <cstring>

namespace wordmarc::bench {

// Serves a document from memory through the HostFile callbacks and drives one conversion whose
// output routines only tally their calls. ConvertDocument installs those routines and then calls
// XfStreamRead until CountBreak has stored the end-of-input break in gCounts.lastBreak, so this
// global is what ends the loop. The tallies keep adding up from one conversion to the next; a
// caller who wants the figures of a single document resets gCounts first.
Counts gCounts;
bool gStopAtEveryBreak = false;

namespace {

MemoryFile *Self(HostFile *file) { return reinterpret_cast<MemoryFile *>(file); }

int32_t MemoryRead(HostFile *file, uint8_t *buffer, uint32_t size, uint32_t *count) {
    MemoryFile *self = Self(file);
    ++self->reads;
    // A position at the end gives 0 here, and the unsigned subtraction cannot wrap. A 5000-byte
    // document read 2048 bytes at a time yields 2048, 2048, 904 and then 0, still with return
    // value 0.
    std::size_t left = self->position < self->size ? self->size - self->position : 0;
    std::size_t n = std::min<std::size_t>(left, size);
    std::memcpy(buffer, self->data + self->position, n);
    self->position += n;
    *count = static_cast<uint32_t>(n);
    return 0;
}

int32_t MemorySeek(HostFile *file, int32_t, uint32_t offset) {
    MemoryFile *self = Self(file);
    ++self->seeks;
    // An offset equal to the size is accepted, and the next read then gives 0 bytes. A larger one
    // fails and leaves the position where it was.
    if (offset > self->size) return -1;
    self->position = offset;
    return 0;
}

int32_t MemoryTell(HostFile *file, uint32_t *position) {
    MemoryFile *self = Self(file);
    ++self->tells;
    *position = static_cast<uint32_t>(self->position);
    return 0;
}

}  // namespace

void OpenMemoryFile(MemoryFile *file, const uint8_t *data, std::size_t size) {
    *file = MemoryFile{};
    file->base.read = MemoryRead;
    file->base.seek = MemorySeek;
    file->base.tell = MemoryTell;
    // The bytes are borrowed, not copied, so they must outlive every use of the file.
    file->data = data;
    file->size = size;
}

uint16_t CountChar(uint16_t, uint32_t, uint32_t) {
    ++gCounts.chars;
    return 0;
}
uint16_t CountSpecial(uint16_t, uint32_t, uint32_t) {
    ++gCounts.specials;
    return 0;
}
uint16_t CountTabStop(const TabStopRecord *, uint32_t, uint32_t) {
    ++gCounts.tabStops;
    return 0;
}
uint16_t CountBreak(uint16_t kind, uint16_t, uint32_t, uint32_t) {
    ++gCounts.breaks;
    gCounts.lastBreak = kind;
    return kind == BreakEndOfInput || gStopAtEveryBreak ? 1 : 0;
}
uint16_t CountSection(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
    ++gCounts.sections;
    return 0;
}
uint16_t CountSpacing(uint16_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
    ++gCounts.spacings;
    return 0;
}
uint16_t CountFormat(uint32_t, int32_t, int32_t, uint32_t, uint32_t, uint32_t) {
    ++gCounts.formats;
    return 0;
}

bool ConvertDocument(MemoryFile *file, bool stopAtEveryBreak) {
    gStopAtEveryBreak = stopAtEveryBreak;
    FilterProc *proc = XfAllocProc();
    if (proc == nullptr) return false;
    LocalStream *stream = nullptr;
    XfLocalUp(&file->base, &stream, proc);
    // Failure shows only as a stream that is still null, which is why it starts out null.
    if (stream == nullptr) {
        XfFreeProc(proc);
        return false;
    }
    XfSetSoRtn(SoChar, reinterpret_cast<XfProc>(&CountChar), proc);
    XfSetSoRtn(SoSpecial, reinterpret_cast<XfProc>(&CountSpecial), proc);
    XfSetSoRtn(SoTabStop, reinterpret_cast<XfProc>(&CountTabStop), proc);
    XfSetSoRtn(SoBreak, reinterpret_cast<XfProc>(&CountBreak), proc);
    XfSetSoRtn(SoSection, reinterpret_cast<XfProc>(&CountSection), proc);
    XfSetSoRtn(SoSpacing, reinterpret_cast<XfProc>(&CountSpacing), proc);
    XfSetSoRtn(SoFormat, reinterpret_cast<XfProc>(&CountFormat), proc);
    XfSetUser(1, 2, proc);

    FileDescription description;
    bool opened = XfStreamOpen(stream, nullptr, nullptr, &description, proc) == 0;
    if (opened) {
        XfStreamSection(stream, proc);
        // The previous conversion left the end-of-input value here; without this reset the loop
        // would not run for a second document.
        gCounts.lastBreak = 0;
        while (gCounts.lastBreak != BreakEndOfInput) XfStreamRead(stream, proc);
    }
    HostFile *back = nullptr;
    // Also reached when the open failed, so both the stream and the proc are released on that
    // path.
    XfLocalDown(stream, &back);
    XfFreeProc(proc);
    return opened;
}

}  // namespace wordmarc::bench
