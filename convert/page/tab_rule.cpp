// SPDX-License-Identifier: MIT
#include "convert/page/tab_rule.h"

#include <algorithm>

#include "convert/page/page_rules.h"
#include "wordmarc/wordmarc.h"

namespace wordmarc::convert {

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

void NextStopTable::Build(const ColumnStop *stops, size_t count) {
    stops_.assign(stops, stops + count);
    // The stops by column, the first of equal columns first, as NextTabStop
    // takes the first of the nearest; then a sweep from the right gives each
    // column the nearest stop right of it.
    std::vector<const ColumnStop *> sorted;
    sorted.reserve(count);
    for (const ColumnStop &stop : stops_) sorted.push_back(&stop);
    std::stable_sort(sorted.begin(), sorted.end(), [](const ColumnStop *a, const ColumnStop *b) {
        return a->column < b->column;
    });
    next_.resize(kMaxPadColumn);
    size_t right = sorted.size();  // the stops from here on lie right of the column
    for (int column = kMaxPadColumn - 1; column >= 0; --column) {
        while (right > 0 && sorted[right - 1]->column > column) --right;
        // The first stop right of the column among those of the nearest one.
        const ColumnStop *next = right < sorted.size() ? sorted[right] : nullptr;
        int target = next ? next->column : (column / kDefaultTabWidth + 1) * kDefaultTabWidth;
        if (target > kMaxPadColumn) target = kMaxPadColumn;
        bool aligned = next && next->aligned && target > column;
        next_[column] = ColumnStop{target, aligned, aligned ? next->alignChar : uint16_t{0}};
    }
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

}  // namespace wordmarc::convert
