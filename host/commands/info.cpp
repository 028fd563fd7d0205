// SPDX-License-Identifier: MIT
#include "host/commands/info.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace wordmarc::host {

namespace {

const char *ItemMeaning(int item) {
    switch (item) {
    case XfInfoSavedStateSize: return "size in bytes of the saved reading state";
    case XfInfoTypeIds: return "type id of the type table's entry";
    case XfInfoBuildDate: return "build date";
    case XfInfoBuildTime: return "build time";
    case XfInfoMagic: return "check value, 0x12345678";
    default: return "fixed value, no known meaning";
    }
}

// A file with no data: enough for XfStreamOpen to fill a FileDescription.
struct EmptyFile {
    HostFile file;
    static int32_t Read(HostFile *, uint8_t *, uint32_t, uint32_t *count) {
        *count = 0;
        return 0;
    }
    static int32_t Seek(HostFile *, int32_t, uint32_t) { return 0; }
    static int32_t Tell(HostFile *, uint32_t *position) {
        *position = 0;
        return 0;
    }
};

std::string Printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char *format, ...) {
    char buf[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

}  // namespace

void WriteInfo(const FilterLibrary &filter, Output &out) {
    const FilterEntries &xf = filter.entries();
    const char *version = filter.version();
    out.Write("filter library: " + filter.path() + "\n");
    out.Write(std::string("library version: ") +
              (version ? version : "not reported (the library has no XfGetVersion)") + "\n");
    out.Write("host version: " WORDMARC_VERSION_STRING "\n\n");

    out.Write("information items (XfGetInfo):\n");
    for (int item = 1; item <= XfInfoLastItem; ++item) {
        unsigned char buf[16];
        std::memset(buf, 0, sizeof buf);
        uint16_t ok = xf.getInfo(buf, static_cast<uint16_t>(item));
        std::string value;
        if (!ok) {
            value = "(not answered)";
        } else if (item == XfInfoBuildDate || item == XfInfoBuildTime) {
            buf[12] = 0;
            value = "\"" + std::string(reinterpret_cast<char *>(buf)) + "\"";
        } else if (item == XfInfoMagic || item == XfInfoFixed13) {  // the 32-bit items
            uint32_t v;
            std::memcpy(&v, buf, sizeof v);
            value = Printf("%u (0x%08X)", v, v);
        } else {
            uint16_t v;
            std::memcpy(&v, buf, sizeof v);
            value = std::to_string(v);
        }
        out.Write(Printf("  %2d  %-24s %s\n", item, value.c_str(), ItemMeaning(item)));
    }

    out.Write(Printf("\nentry-point table (XfGetRtns, %d slots):\n", FilterLibrary::kTableSlots));
    for (int slot = 0; slot < FilterLibrary::kTableSlots; ++slot) {
        const char *name = SlotName(slot);
        bool present = filter.table()[static_cast<size_t>(slot)] != nullptr;
        out.Write(
            Printf("  %2d  %-20s %s\n", slot, *name ? name : "-", present ? "present" : "null"));
    }

    // The type table's name and codes come from the FileDescription that
    // XfStreamOpen fills, here for a document without data.
    out.Write("\ntype table:\n");
    uint16_t typeId = 0;
    unsigned char idBuf[16] = {0};
    if (xf.getInfo(idBuf, XfInfoTypeIds)) std::memcpy(&typeId, idBuf, sizeof typeId);
    EmptyFile empty{{nullptr, &EmptyFile::Read, nullptr, &EmptyFile::Seek, &EmptyFile::Tell}};
    FilterProc *proc = xf.allocProc();
    LocalStream *stream = nullptr;
    FileDescription description{};
    if (proc) {
        xf.localUp(&empty.file, &stream, proc);
        if (stream) {
            xf.streamOpen(stream, nullptr, nullptr, &description, proc);
            HostFile *back = nullptr;
            xf.localDown(stream, &back);
        }
        xf.freeProc(proc);
    }
    description.name[sizeof description.name - 1] = '\0';
    out.Write(Printf("  type id %u  name \"%s\"  code %u  flags 0x%08X\n", typeId, description.name,
                     description.code, description.flags));
}

}  // namespace wordmarc::host
