// SPDX-License-Identifier: MIT
// The file types this filter reads: one, WordMARC.  XfGetInfo reports the
// type ids, and XfStreamOpen describes the file by the first entry.
#ifndef WORDMARC_INTERFACE_TYPE_TABLE_H
#define WORDMARC_INTERFACE_TYPE_TABLE_H

#include <cstdint>

namespace wordmarc {

struct TypeEntry {
    uint16_t typeId;
    uint8_t code;
    char name[9];
};

constexpr TypeEntry kTypeTable[] = {{1018, 120, "WORDMARC"}};
constexpr int kTypeCount = sizeof(kTypeTable) / sizeof(kTypeTable[0]);

}  // namespace wordmarc

#endif
