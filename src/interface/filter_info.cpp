// SPDX-License-Identifier: MIT
// XfGetInfo: the filter's answers to the host's questions, by item number.
#include <cstring>

#include "src/interface/filter_proc.h"
#include "src/interface/type_table.h"

namespace {

// The host's buffer has no known alignment, so values are copied in.
void Put16(void *out, uint16_t value) { std::memcpy(out, &value, sizeof(value)); }
void Put32(void *out, uint32_t value) { std::memcpy(out, &value, sizeof(value)); }

// "Mmm dd yyyy" and "hh:mm:ss", as the compiler gives them.
constexpr char kBuildDate[] = __DATE__;
constexpr char kBuildTime[] = __TIME__;
static_assert(sizeof(kBuildDate) == 12 && sizeof(kBuildTime) == 9, "build stamp formats");

}  // namespace

extern "C" XF_API uint16_t XfGetInfo(void *out, uint16_t item) {
    switch (item) {
    case XfInfoSavedStateSize: Put16(out, SavedStateSize); return 1;
    case XfInfoFixed2: Put16(out, XfInfoFixed2Value); return 1;
    case XfInfoFixed3: Put16(out, 0); return 1;
    case XfInfoFixed4: Put16(out, XfInfoFixed4Value); return 1;
    case XfInfoFixed5: Put16(out, XfInfoFixed5Value); return 1;
    case XfInfoFixed6: Put16(out, XfInfoFixed6Value); return 1;
    case XfInfoTypeIds: {
        auto *ids = static_cast<unsigned char *>(out);
        for (int i = 0; i < wordmarc::kTypeCount; ++i) {
            Put16(ids + 2 * i, wordmarc::kTypeTable[i].typeId);
        }
        return 1;
    }
    case XfInfoBuildDate: std::memcpy(out, kBuildDate, sizeof(kBuildDate)); return 1;
    case XfInfoBuildTime: std::memcpy(out, kBuildTime, sizeof(kBuildTime)); return 1;
    case XfInfoFixed10: Put16(out, 0); return 1;
    case XfInfoFixed11: Put16(out, 0); return 1;
    case XfInfoMagic: Put32(out, XfInfoMagicValue); return 1;
    case XfInfoFixed13: Put32(out, 0); return 1;
    default: return 0;
    }
}
