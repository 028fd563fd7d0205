// SPDX-License-Identifier: MIT
#include "common/error.h"

#include <cstring>

namespace wordmarc::host {

std::string ErrnoText(int err) { return std::strerror(err); }

}  // namespace wordmarc::host
