// XfGetInfo: the filter's answers to the host's questions, by item number.
#include <cstring>

#include "interface/filter_proc.h"
#include "wordmarc/type_table.h"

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
        case 1: Put16(out, SavedStateSize); return 1;
        case 2: Put16(out, 580); return 1;
        case 3: Put16(out, 0); return 1;
        case 4: Put16(out, 400); return 1;
        case 5: Put16(out, 440); return 1;
        case 6: Put16(out, 1); return 1;
        case 7: {
            auto *ids = static_cast<unsigned char *>(out);
            for (int i = 0; i < wordmarc::kTypeCount; ++i) {
                Put16(ids + 2 * i, wordmarc::kTypeTable[i].typeId);
            }
            return 1;
        }
        case 8: std::memcpy(out, kBuildDate, sizeof(kBuildDate)); return 1;
        case 9: std::memcpy(out, kBuildTime, sizeof(kBuildTime)); return 1;
        case 10: Put16(out, 0); return 1;
        case 11: Put16(out, 0); return 1;
        case 12: Put32(out, 0x12345678); return 1;
        case 13: Put32(out, 0); return 1;
        default: return 0;
    }
}
