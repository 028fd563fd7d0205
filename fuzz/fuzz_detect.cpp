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
    wmdetect::Printable latin1 = wmdetect::Printable::Latin1();

    wmdetect::Verdict whole = wmdetect::JudgeBytes(first, bytes.size(), bytes.size(), latin1);
    Check(whole.level >= wmdetect::Level::No && whole.level <= wmdetect::Level::Certain);
    Check(!whole.reasons.empty());

    // The same bytes as the start of a larger file: never judged as cut short.
    wmdetect::Verdict start = wmdetect::JudgeBytes(first, bytes.size(), bytes.size() + 1, latin1);
    Check(!start.reasons.empty());

    size_t window = bytes.size() < wmdetect::kJudgedBytes ? bytes.size() : wmdetect::kJudgedBytes;
    wmdetect::Verdict windowed = wmdetect::JudgeBytes(first, window, bytes.size(), latin1);
    Check(windowed.level == whole.level && windowed.reasons == whole.reasons);
    return 0;
}
