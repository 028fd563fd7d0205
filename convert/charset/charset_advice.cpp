// SPDX-License-Identifier: MIT
#include "convert/charset/charset_advice.h"

#include <string>
#include <vector>

namespace wordmarc::convert {

namespace {

// The character sets offered when bytes are undefined, in the order in
// which they are preferred when they read a file equally well.
const char *const kSuggestedCharsets[] = {"CP1252", "CP437", "CP850", "MACINTOSH", "ISO-8859-1"};

struct SuggestedSet {
    const char *name;
    ByteSet undefined;
    convert::Printable printable;
};

// Built once, by the first thread that needs them.
const std::vector<SuggestedSet> &SuggestedSets() {
    static const std::vector<SuggestedSet> all = [] {
        std::vector<SuggestedSet> built;
        for (const char *name : kSuggestedCharsets) {
            std::array<std::string, kByteValues> table;
            ByteSet shown{};
            if (BuildUtf8Table(name, table, &shown) != TableResult::Ok) continue;
            built.push_back(
                SuggestedSet{name, UndefinedIn(table), convert::Printable(name, shown)});
        }
        return built;
    }();
    return all;
}

}  // namespace

ByteSet UndefinedIn(const std::array<std::string, kByteValues> &table) {
    std::string replacement;
    AppendUtf8(replacement, kReplacement);
    ByteSet undefined{};
    for (size_t b = 0; b < kByteValues; ++b) undefined[b] = table[b] == replacement;
    return undefined;
}

const char *SuggestCharset(const ByteSet &undefined, const PrintableShare &share) {
    const SuggestedSet *best = nullptr;
    size_t bestPrintable = 0;
    for (const SuggestedSet &s : SuggestedSets()) {
        bool definesAll = true;
        for (size_t b = 0; b < kByteValues && definesAll; ++b)
            if (undefined[b] && s.undefined[b]) definesAll = false;
        if (!definesAll) continue;
        size_t printable = share(s.printable);
        if (!best || printable > bestPrintable) {
            best = &s;
            bestPrintable = printable;
        }
    }
    return best ? best->name : nullptr;
}

}  // namespace wordmarc::convert
