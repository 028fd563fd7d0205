// SPDX-License-Identifier: MIT
// Small helpers on path strings, shared by the commands.
#ifndef WORDMARC_CONVERT_COMMON_PATHS_H
#define WORDMARC_CONVERT_COMMON_PATHS_H

#include <string>

namespace wordmarc::convert {

// The last component of `path`: what follows its last slash.
inline std::string BaseName(const std::string &path) {
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace wordmarc::convert

#endif
