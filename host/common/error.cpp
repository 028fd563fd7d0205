// SPDX-License-Identifier: MIT
#include "common/error.h"

#include <cstring>

namespace wmhost {

std::string ErrnoText(int err) {
    return std::strerror(err);
}

}  // namespace wmhost
