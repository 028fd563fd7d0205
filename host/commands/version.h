// SPDX-License-Identifier: MIT
// `wordmarc --version`: the tool's version and the filter it would load.
#ifndef WORDMARC_HOST_COMMANDS_VERSION_H
#define WORDMARC_HOST_COMMANDS_VERSION_H

#include <string>

namespace wordmarc::host {

// Writes "wordmarc VERSION" and a line on the filter library that
// `filterPath` names ("" for the default one) to standard output.  A filter
// that cannot be loaded is named with the reason instead: the version of
// the tool is reported all the same.  Returns the exit status.
int RunVersion(const std::string &filterPath);

}  // namespace wordmarc::host

#endif
