// SPDX-License-Identifier: MIT
#include "convert/page/page_rules.h"

#include <algorithm>

namespace wordmarc::convert {

// Both limits count as in range: 0 gives 2, 3 stays 3, 12 gives 8.
unsigned ShownHalfLines(unsigned halfLines) {
    return std::clamp(halfLines, kSingleSpacingHalfLines, kMaxSpacingHalfLines);
}

uint32_t ShownSpacing(uint32_t hostUnits) {
    // std::clamp deduces one type from all its arguments, so both bounds are made uint32_t to
    // match hostUnits.
    return std::clamp(hostUnits, uint32_t{kSingleSpacingHalfLines * HostUnitsPerHalfLine},
                      uint32_t{kMaxSpacingHalfLines * HostUnitsPerHalfLine});
}

}  // namespace wordmarc::convert
