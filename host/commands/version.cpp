// SPDX-License-Identifier: MIT
#include "host/commands/version.h"

#include "convert/common/error.h"
#include "convert/driver/filter_library.h"
#include "host/files/output.h"

namespace wordmarc::host {

using namespace wordmarc::convert;

namespace {

// "filter PATH VERSION": the version the loaded library reports of itself,
// which a library without XfGetVersion cannot.
std::string FilterLine(const FilterLibrary &filter) {
    const char *version = filter.version();
    return "filter " + filter.path() + " " + (version ? version : "(version not reported)");
}

}  // namespace

int RunVersion(const std::string &filterPath) {
    std::string filterLine;
    try {
        FilterLibrary filter(filterPath);
        filterLine = FilterLine(filter);
    } catch (const HostError &e) {
        filterLine = std::string("filter: ") + e.what();
    }
    Output out("");
    out.Write("wordmarc " WORDMARC_VERSION_STRING "\n" + filterLine + "\n");
    out.Commit();
    return 0;
}

}  // namespace wordmarc::host
