// SPDX-License-Identifier: MIT
#include "hostkit/page/page_rules.h"

#include <algorithm>

namespace wordmarc::hostkit {

namespace {

// FormatAttr's ids of the shown attributes.
constexpr int32_t kIdUnderline = 2;
constexpr int32_t kIdItalic = 3;
constexpr int32_t kIdBold = 4;
constexpr int32_t kIdSuperscript = 10;
constexpr int32_t kIdSubscript = 11;
constexpr int32_t kIdOverstrike = 12;

}  // namespace

uint8_t AttrBitFor(int32_t attributeId) {
    switch (attributeId) {
    case kIdUnderline: return kAttrUnderline;
    case kIdItalic: return kAttrItalic;
    case kIdBold: return kAttrBold;
    case kIdSuperscript: return kAttrSuperscript;
    case kIdSubscript: return kAttrSubscript;
    case kIdOverstrike: return kAttrOverstrike;
    default: return 0;
    }
}

unsigned ShownHalfLines(unsigned halfLines) {
    return std::clamp(halfLines, kSingleSpacingHalfLines, kMaxSpacingHalfLines);
}

uint32_t ShownSpacing(uint32_t hostUnits) {
    return std::clamp(hostUnits, uint32_t{kSingleSpacingHalfLines * HostUnitsPerHalfLine},
                      uint32_t{kMaxSpacingHalfLines * HostUnitsPerHalfLine});
}

}  // namespace wordmarc::hostkit
