// SPDX-License-Identifier: MIT
#include "convert/driver/filter_library.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "convert/common/error.h"

namespace wordmarc::convert {

namespace {

// The filter loaded when no path is given.
constexpr const char *kDefaultFilter = WORDMARC_FILTER_SONAME;

// Converts a table slot to the entry point type it holds.  The slot type is
// the generic XfProc; the filter put a function of the named type there.
template <typename Entry>
Entry SlotAs(XfProc slot) {
    return reinterpret_cast<Entry>(slot);
}

// The dynamic linker names a library found through an $ORIGIN RPATH by the
// path it tried ("/usr/bin/../lib/..."); the directory is resolved so that
// the path shown is the plain one, while the file keeps the name it was
// loaded by (the SONAME link, not the versioned file behind it).
std::string CanonicalDirectory(const std::string &path) {
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return path;
    char resolved[PATH_MAX];
    if (!realpath(path.substr(0, slash).c_str(), resolved)) return path;
    const std::string directory = resolved;
    return (directory == "/" ? "" : directory) + path.substr(slash);
}

}  // namespace

FilterLibrary::FilterLibrary(const std::string &path) {
    if (path.empty()) {
        // The installed filter by its SONAME, through the dynamic linker's
        // own search: the tool's RPATH (the library directory beside it once
        // installed, the build's library directory in the build tree), then
        // the system's search path.
        path_ = kDefaultFilter;
    } else {
        // dlopen searches the library path for a bare name; a file name
        // given by the user is meant as a file.
        path_ = path.find('/') == std::string::npos ? "./" + path : path;
        // The loader opens a FIFO or a device too, and waits on it for good.
        struct stat st;
        if (stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            throw HostError(Status::FilterProblem,
                            "cannot load filter library " + path_ + ": not a regular file");
    }
    // RTLD_LOCAL: the filter's symbols stay its own, so a second filter
    // loaded with --filter cannot clash with the first.
    handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char *why = dlerror();
        throw HostError(Status::FilterProblem,
                        "cannot load filter library " + path_ + ": " +
                            (why ? why : "unknown error") +
                            (path.empty() ? " (give one with --filter PATH)" : ""));
    }
    // A library found by the search is reported by the file it came from;
    // its directory is resolved only when the path is shown, since that
    // takes a call of the system for every directory on the way.
    if (path.empty()) {
        struct link_map *map = nullptr;
        if (dlinfo(handle_, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name) {
            path_ = map->l_name;
            searched_ = true;
        }
    }
    // Only XfGetRtns and XfGetVersion are looked up by name; the rest come
    // from the table.  A filter without XfGetVersion is still a filter.
    void *version = dlsym(handle_, "XfGetVersion");
    if (version) {
        static_assert(sizeof getVersion_ == sizeof version, "function and data pointers differ");
        std::memcpy(&getVersion_, &version, sizeof getVersion_);
    }
    // The run routine is an opt-in of newer filters; without it every
    // character comes through SoChar.
    void *setRunRoutine = dlsym(handle_, "XfSetRunRoutine");
    if (setRunRoutine) {
        static_assert(sizeof entries_.setRunRoutine == sizeof setRunRoutine,
                      "function and data pointers differ");
        std::memcpy(&entries_.setRunRoutine, &setRunRoutine, sizeof entries_.setRunRoutine);
    }
    void *sym = dlsym(handle_, "XfGetRtns");
    if (!sym) {
        dlclose(handle_);
        handle_ = nullptr;
        throw HostError(Status::FilterProblem,
                        "filter library " + this->path() + " has no entry point XfGetRtns");
    }
    XfGetRtnsEntry getRtns = nullptr;
    // POSIX guarantees that a data pointer from dlsym converts to a
    // function pointer.
    static_assert(sizeof getRtns == sizeof sym, "function and data pointers differ");
    std::memcpy(&getRtns, &sym, sizeof getRtns);
    getRtns(table_.data(), static_cast<uint16_t>(table_.size()));

    entries_.streamOpen = SlotAs<XfStreamOpenEntry>(table_[XfSlotStreamOpen]);
    entries_.streamSection = SlotAs<XfStreamSectionEntry>(table_[XfSlotStreamSection]);
    entries_.streamRead = SlotAs<XfStreamReadEntry>(table_[XfSlotStreamRead]);
    entries_.streamTell = SlotAs<XfStreamTellEntry>(table_[XfSlotStreamTell]);
    entries_.streamSeek = SlotAs<XfStreamSeekEntry>(table_[XfSlotStreamSeek]);
    entries_.getInfo = SlotAs<XfGetInfoEntry>(table_[XfSlotGetInfo]);
    entries_.getData = SlotAs<XfGetDataEntry>(table_[XfSlotGetData]);
    entries_.setData = SlotAs<XfSetDataEntry>(table_[XfSlotSetData]);
    entries_.localUp = SlotAs<XfLocalUpEntry>(table_[XfSlotLocalUp]);
    entries_.localDown = SlotAs<XfLocalDownEntry>(table_[XfSlotLocalDown]);
    entries_.allocProc = SlotAs<XfAllocProcEntry>(table_[XfSlotAllocProc]);
    entries_.freeProc = SlotAs<XfFreeProcEntry>(table_[XfSlotFreeProc]);
    entries_.setUser = SlotAs<XfSetUserEntry>(table_[XfSlotSetUser]);
    entries_.setSoRtn = SlotAs<XfSetSoRtnEntry>(table_[XfSlotSetSoRtn]);

    for (int slot = 0; slot <= XfSlotSetSoRtn; ++slot) {
        if (!table_[static_cast<size_t>(slot)]) {
            dlclose(handle_);
            handle_ = nullptr;
            throw HostError(Status::FilterProblem, "filter library " + this->path() +
                                                       " leaves entry point " + SlotName(slot) +
                                                       " (slot " + std::to_string(slot) + ") null");
        }
    }
}

const std::string &FilterLibrary::path() const {
    std::call_once(canonical_, [this] {
        if (searched_) path_ = CanonicalDirectory(path_);
    });
    return path_;
}

FilterLibrary::~FilterLibrary() {
    if (handle_) dlclose(handle_);
}

const char *SlotName(int slot) {
    switch (slot) {
    case XfSlotStreamOpen: return "XfStreamOpen";
    case XfSlotStreamSection: return "XfStreamSection";
    case XfSlotStreamRead: return "XfStreamRead";
    case XfSlotStreamTell: return "XfStreamTell";
    case XfSlotStreamSeek: return "XfStreamSeek";
    case XfSlotGetInfo: return "XfGetInfo";
    case XfSlotGetData: return "XfGetData";
    case XfSlotSetData: return "XfSetData";
    case XfSlotLocalUp: return "XfLocalUp";
    case XfSlotLocalDown: return "XfLocalDown";
    case XfSlotAllocProc: return "XfAllocProc";
    case XfSlotFreeProc: return "XfFreeProc";
    case XfSlotSetUser: return "XfSetUser";
    case XfSlotSetSoRtn: return "XfSetSoRtn";
    case XfSlotStreamClose: return "XfStreamClose";
    case XfSlotStreamReadRecord: return "XfStreamReadRecord";
    case XfSlotDoSpecial: return "XfDoSpecial";
    default: return "";
    }
}

}  // namespace wordmarc::convert
