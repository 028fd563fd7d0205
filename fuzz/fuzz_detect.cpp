// SPDX-License-Identifier: MIT
// The detector over arbitrary bytes: whatever they are, it stays inside
// them, gives a level with its reasons, and looks at no more than its
// window (the verdict on a larger input is the verdict on its window).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "convert/detect/confidence.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A copy of exactly `size` bytes, so that a read past them is caught.
    std::vector<uint8_t> bytes(data, data + size);
    const uint8_t *first = bytes.empty() ? nullptr : bytes.data();
    wordmarc::convert::Printable latin1 = wordmarc::convert::Printable::Latin1();

    wordmarc::convert::Verdict whole = wordmarc::convert::JudgeBytes(first, bytes.size(),
                                                                     bytes.size(), latin1);
    Check(whole.level >= wordmarc::convert::Level::No &&
          whole.level <= wordmarc::convert::Level::Certain);
    Check(!whole.reasons.empty());

    // The same bytes as the start of a larger file: never judged as cut short.
    wordmarc::convert::Verdict start = wordmarc::convert::JudgeBytes(first, bytes.size(),
                                                                     bytes.size() + 1, latin1);
    Check(!start.reasons.empty());

    size_t window = bytes.size() < wordmarc::convert::kJudgedBytes
                        ? bytes.size()
                        : wordmarc::convert::kJudgedBytes;
    wordmarc::convert::Verdict windowed = wordmarc::convert::JudgeBytes(first, window, bytes.size(),
                                                                        latin1);
    Check(windowed.level == whole.level && windowed.reasons == whole.reasons);
    return 0;
}
