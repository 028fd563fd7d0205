#include "commands/version.h"

#include "common/error.h"
#include "driver/filter_library.h"
#include "files/output.h"

namespace wmhost {

namespace {

// "filter PATH", and the version the loaded library reports of itself.
std::string FilterLine(const FilterLibrary &filter) {
    std::string line = "filter " + filter.path();
    // The filter's run-time version goes here, once the library exports a
    // function that gives it: line += " " + <that version>;
    return line;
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
    out.Write("wordmarc " WORDMARC_VERSION "\n" + filterLine + "\n");
    out.Commit();
    return 0;
}

}  // namespace wmhost
