// SPDX-License-Identifier: MIT
// The detector over arbitrary bytes: whatever they are, it stays inside
// them, gives a level with its reasons, and looks at no more than its
// window (the verdict on a larger input is the verdict on its window).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "hostkit/detect/confidence.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A copy of exactly `size` bytes, so that a read past them is caught.
    std::vector<uint8_t> bytes(data, data + size);
    const uint8_t *first = bytes.empty() ? nullptr : bytes.data();
    wordmarc::detect::Printable latin1 = wordmarc::detect::Printable::Latin1();

    wordmarc::detect::Verdict whole = wordmarc::detect::JudgeBytes(first, bytes.size(),
                                                                   bytes.size(), latin1);
    Check(whole.level >= wordmarc::detect::Level::No &&
          whole.level <= wordmarc::detect::Level::Certain);
    Check(!whole.reasons.empty());

    // The same bytes as the start of a larger file: never judged as cut short.
    wordmarc::detect::Verdict start = wordmarc::detect::JudgeBytes(first, bytes.size(),
                                                                   bytes.size() + 1, latin1);
    Check(!start.reasons.empty());

    size_t window = bytes.size() < wordmarc::detect::kJudgedBytes ? bytes.size()
                                                                  : wordmarc::detect::kJudgedBytes;
    wordmarc::detect::Verdict windowed = wordmarc::detect::JudgeBytes(first, window, bytes.size(),
                                                                      latin1);
    Check(windowed.level == whole.level && windowed.reasons == whole.reasons);
    return 0;
}
