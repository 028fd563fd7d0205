#include "driver/filter_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "common/error.h"

namespace wmhost {

namespace {

std::string ExecutableDir() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    buf[n] = '\0';
    std::string path(buf);
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool Exists(const std::string &path) {
    return !path.empty() && access(path.c_str(), F_OK) == 0;
}

// Converts a table slot to the entry point type it holds.  The slot type is
// the generic XfProc; the filter put a function of the named type there.
template <typename Entry>
Entry SlotAs(XfProc slot) {
    return reinterpret_cast<Entry>(slot);
}

}  // namespace

std::vector<std::string> FilterLibrary::DefaultCandidates() {
    std::vector<std::string> out;
    std::string dir = ExecutableDir();
    if (!dir.empty()) {
        out.push_back(dir + "/" WORDMARC_FILTER_SONAME);
        out.push_back(dir + "/../lib/" WORDMARC_FILTER_SONAME);
    }
    out.push_back(WORDMARC_BUILD_FILTER);
    out.push_back(WORDMARC_INSTALLED_FILTER);
    return out;
}

FilterLibrary::FilterLibrary(const std::string &path) {
    if (path.empty()) {
        for (const std::string &candidate : DefaultCandidates()) {
            if (Exists(candidate)) {
                path_ = candidate;
                break;
            }
        }
        if (path_.empty())
            throw HostError(Status::FilterProblem,
                            "cannot find the filter library " WORDMARC_FILTER_SONAME
                            " (give one with --filter PATH)");
    } else {
        // dlopen searches the library path for a bare name; a file name
        // given by the user is meant as a file.
        path_ = path.find('/') == std::string::npos ? "./" + path : path;
    }
    // RTLD_LOCAL: the filter's symbols stay its own, so a second filter
    // loaded with --filter cannot clash with the first.
    handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char *why = dlerror();
        throw HostError(Status::FilterProblem, "cannot load filter library " + path_ + ": " +
                                                   (why ? why : "unknown error"));
    }
    void *sym = dlsym(handle_, "XfGetRtns");
    if (!sym) {
        dlclose(handle_);
        handle_ = nullptr;
        throw HostError(Status::FilterProblem,
                        "filter library " + path_ + " has no entry point XfGetRtns");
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
            throw HostError(Status::FilterProblem, "filter library " + path_ +
                                                       " leaves entry point " +
                                                       SlotName(slot) + " (slot " +
                                                       std::to_string(slot) + ") null");
        }
    }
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

}  // namespace wmhost
