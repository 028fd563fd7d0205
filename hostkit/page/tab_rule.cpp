// SPDX-License-Identifier: MIT
#include "hostkit/page/tab_rule.h"

#include <algorithm>

#include "hostkit/page/page_rules.h"
#include "wordmarc/wordmarc.h"

namespace wordmarc::hostkit {

int ColumnOf(int32_t hostUnits) {
    if (hostUnits <= 0) return 0;
    int32_t column = hostUnits / HostUnitsPerColumn;
    return column > kMaxPadColumn ? kMaxPadColumn : static_cast<int>(column);
}

ColumnStop NextTabStop(const ColumnStop *stops, size_t count, int column) {
    const ColumnStop *next = nullptr;
    for (size_t i = 0; i < count; ++i) {
        if (stops[i].column > column && (!next || stops[i].column < next->column)) next = &stops[i];
    }
    int target = next ? next->column : (column / kDefaultTabWidth + 1) * kDefaultTabWidth;
    if (target > kMaxPadColumn) target = kMaxPadColumn;
    bool aligned = next && next->aligned && target > column;
    return ColumnStop{target, aligned, aligned ? next->alignChar : uint16_t{0}};
}

int PlainTabBlanks(int stopColumn, int column) {
    return std::max(stopColumn - column, kMinTabAdvance);
}

int AlignedTabBlanks(int stopColumn, int before, int column) {
    return std::max(stopColumn - before - column, kMinTabAdvance);
}

bool AlignedSegmentFits(int stopColumn, int before, int column) {
    return stopColumn - before - column >= kMinTabAdvance;
}

}  // namespace wordmarc::hostkit
