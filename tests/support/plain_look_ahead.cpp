// SPDX-License-Identifier: MIT
// The test build's aligned-tab look-ahead choice: plain for the records that
// a test has chosen (look_ahead_seam.h), the usual way for all others.
#include <mutex>
#include <set>

#include "tests/support/look_ahead_seam.h"
#include "src/conversion/look_ahead_choice.h"

namespace {

std::mutex g_mutex;
std::set<const FilterProc *> &PlainRecords() {
    static std::set<const FilterProc *> records;
    return records;
}

}  // namespace

namespace wordmarc {

bool UsePlainLookAhead(const FilterProc *proc) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return PlainRecords().count(proc) != 0;
}

namespace test {

void SetPlainLookAhead(const FilterProc *proc, bool plain) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (plain) {
        PlainRecords().insert(proc);
    } else {
        PlainRecords().erase(proc);
    }
}

}  // namespace test
}  // namespace wordmarc
