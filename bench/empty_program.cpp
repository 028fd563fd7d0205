// SPDX-License-Identifier: MIT
// The floor of the start-up benchmark: a C++ program that loads what every
// host of the filter loads, libstdc++ and the filter, and does nothing.  It
// asks the filter for its version, so the link to it is a real one, and
// keeps the answer in a std::string, so libstdc++ is used too.
#include <wordmarc/wordmarc.h>

#include <string>

int main() {
    const std::string version = XfGetVersion();
    return version.empty() ? 1 : 0;
}
