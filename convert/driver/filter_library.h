// SPDX-License-Identifier: MIT
// A filter library loaded at run time.  Only XfGetRtns, XfGetVersion and
// XfSetRunRoutine are looked up by name; every other entry point comes from the table that
// XfGetRtns fills.
#ifndef WORDMARC_CONVERT_DRIVER_FILTER_LIBRARY_H
#define WORDMARC_CONVERT_DRIVER_FILTER_LIBRARY_H

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "convert/driver/filter_driver.h"
#include "wordmarc/wordmarc.h"

namespace wordmarc::convert {

// The entry points a host drives a document with.
using FilterEntries = wordmarc::convert::FilterEntries;

class FilterLibrary {
public:
    // Number of slots the host's table has: the full table.
    static constexpr int kTableSlots = XfTableFullSlots;

    // Loads the library at `path`; an empty path loads the installed filter
    // by its SONAME, which the dynamic linker looks for along the tool's
    // RPATH and then the system's search path.  Throws HostError
    // (FilterProblem) when it cannot be loaded, lacks XfGetRtns, or leaves
    // a needed slot null.
    explicit FilterLibrary(const std::string &path);
    ~FilterLibrary();
    FilterLibrary(const FilterLibrary &) = delete;
    FilterLibrary &operator=(const FilterLibrary &) = delete;

    const FilterEntries &entries() const { return entries_; }
    // The file the library was loaded from; a library found by the search
    // is named by the plain path of its directory, worked out the first
    // time it is asked for.
    const std::string &path() const;
    // The table as XfGetRtns filled it, for `wordmarc info`.
    const std::array<XfProc, kTableSlots> &table() const { return table_; }

    // The loaded library's XfGetVersion, or null for a filter without one.
    const char *version() const { return getVersion_ ? getVersion_() : nullptr; }

private:
    using GetVersionEntry = const char *(*)(void);
    GetVersionEntry getVersion_ = nullptr;
    void *handle_ = nullptr;
    mutable std::string path_;
    // Set when path_ is the dynamic linker's name of a library it found.
    bool searched_ = false;
    mutable std::once_flag canonical_;
    std::array<XfProc, kTableSlots> table_{};
    FilterEntries entries_;
};

// Name of the entry point in each table slot, or "" for slots that are
// null by design.
const char *SlotName(int slot);

}  // namespace wordmarc::convert

#endif
