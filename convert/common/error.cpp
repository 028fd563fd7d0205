// SPDX-License-Identifier: MIT
#include "convert/common/error.h"

#include <cstring>

namespace wordmarc::convert {

std::string ErrnoText(int err) { return std::strerror(err); }

}  // namespace wordmarc::convert
