// `wordmarc probe`: whether each file is WordMARC, one line per file.
#ifndef WORDMARC_HOST_PROBE_COMMAND_H
#define WORDMARC_HOST_PROBE_COMMAND_H

#include <string>
#include <vector>

namespace wmhost {

// Writes `FILE: verdict` for every file to standard output and the reason
// for an unreadable one to standard error.  Returns the exit status: 0 when
// every file is WordMARC, else the worst of NotWordMarc and CannotRead.
int RunProbe(const std::vector<std::string> &files, const std::string &filterPath);

}  // namespace wmhost

#endif
