// SPDX-License-Identifier: MIT
#include "hostkit/page/page_rules.h"

#include <algorithm>

namespace wordmarc::hostkit {

unsigned ShownHalfLines(unsigned halfLines) {
    return std::clamp(halfLines, kSingleSpacingHalfLines, kMaxSpacingHalfLines);
}

uint32_t ShownSpacing(uint32_t hostUnits) {
    return std::clamp(hostUnits, uint32_t{kSingleSpacingHalfLines * HostUnitsPerHalfLine},
                      uint32_t{kMaxSpacingHalfLines * HostUnitsPerHalfLine});
}

}  // namespace wordmarc::hostkit
