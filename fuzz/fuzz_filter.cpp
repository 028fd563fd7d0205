// SPDX-License-Identifier: MIT
// Fuzz target: the filter through its entry points, over arbitrary bytes,
// with the host's behaviour drawn from the input as well.
//
// Input: a 6-byte header, then the document.
//   byte 0  bits 0-1: number of break answers less one (1 to 4)
//           bits 2-3: 1 a host read fails, 2 a host seek fails, else none
//           bits 4-7: end-of-input breaks that may be answered other than 1
//   byte 1  the answers, 2 bits each from the low end: 0, 1, 2 or 0xFFFF
//   byte 2-3 the read limit, (high * 256 + low) % 2048 + 1
//   byte 4  which read calls move to a fresh record and stream: bit (k - 2) % 8
//           for read call k
//   byte 5  the failing read or seek: call number byte + 1; without a
//           failure, bit 0 set installs a run routine besides SoChar
//
// Checks on every input: every read call returns and the work stays within
// the stated bounds (the harness aborts past them), the position after a
// resumption is the one saved, XfStreamSeek reports the host's seek
// faithfully, exactly two blocks per record-and-stream pair and none left
// over, none allocated while reading.  Without an injected failure, the
// output calls equal those of a plain host: full reads, no resumption, and
// the aligned-tab look-ahead re-reading every line, and characters through
// SoChar alone where the plan's host takes runs.  And whatever the host
// answers, it sees the text of a host that reads the document in one call:
// the same characters, special characters and paragraph breaks in the same
// order.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/filter_harness.h"
#include "wordmarc/wordmarc.h"

using namespace wordmarc::harness;

namespace {

constexpr size_t kHeaderSize = 6;

[[noreturn]] void Fail(const char *what, const std::string &detail = {}) {
    std::fprintf(stderr, "fuzz_filter: %s %s\n", what, detail.c_str());
    std::abort();
}

Plan PlanFrom(const uint8_t *h) {
    static constexpr uint16_t kAnswerValues[4] = {0, 1, 2, 0xFFFF};
    Plan plan;
    plan.answers.clear();
    int answers = (h[0] & 3) + 1;
    for (int i = 0; i < answers; ++i) plan.answers.push_back(kAnswerValues[(h[1] >> (2 * i)) & 3]);
    int fault = (h[0] >> 2) & 3;
    plan.fault = fault == 1 ? Fault::kRead : fault == 2 ? Fault::kSeek : Fault::kNone;
    plan.endOfInputRefusals = h[0] >> 4;
    plan.readLimit = ((uint32_t{h[2]} << 8 | h[3]) % 2048) + 1;
    uint32_t mask = h[4];
    plan.resumeMask = mask | mask << 8 | mask << 16 | mask << 24;
    plan.faultAt = h[5] + 1;
    plan.runs = plan.fault == Fault::kNone && (h[5] & 1) != 0;
    return plan;
}

// The calls that carry the text: characters, special characters and
// paragraph breaks, the answers to the breaks left aside.
std::vector<Call> TextCalls(const std::vector<Call> &calls) {
    std::vector<Call> text;
    for (const Call &call : calls) {
        if (call.routine == SoChar || call.routine == SoSpecial) text.push_back(call);
        if (call.routine == SoBreak && call.a == BreakParagraph)
            text.push_back(Call{SoBreak, 1, 0, 0, 0});
    }
    return text;
}

size_t FirstDifference(const std::vector<Call> &a, const std::vector<Call> &b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < kHeaderSize) return 0;
    const Plan plan = PlanFrom(data);
    const uint8_t *document = data + kHeaderSize;
    const size_t length = size - kHeaderSize;

    Result run = Run(document, length, plan);
    if (!run.problems.empty()) Fail("broken promise:", run.problems.front());
    if (run.allocations != 2 * (1 + long{run.resumptions})) {
        Fail("allocations:", std::to_string(run.allocations) + " for " +
                                 std::to_string(run.resumptions) + " resumptions");
    }
    if (run.liveAfter != 0) Fail("blocks left:", std::to_string(run.liveAfter));
    if (run.allocationsDuringReads != 0) Fail("allocations while reading");
    if (run.outputCalls > OutputCallBound(length)) Fail("output calls past the bound");
    if (run.hostCalls > HostCallBound(length)) Fail("host calls past the bound");

    if (plan.fault != Fault::kNone) return 0;
    Plan plain;
    plain.answers = plan.answers;
    plain.endOfInputRefusals = plan.endOfInputRefusals;
    plain.plainLookAhead = true;
    plain.enforceBounds = false;  // the plain look-ahead is quadratic on long lines
    Result reference = Run(document, length, plain);
    if (!reference.problems.empty())
        Fail("broken promise (plain host):", reference.problems.front());
    if (reference.openResult != run.openResult) Fail("open results differ");
    if (reference.calls != run.calls) {
        size_t at = FirstDifference(reference.calls, run.calls);
        Fail("output calls differ from the plain host's at call", std::to_string(at));
    }

    Plan whole;
    whole.answers = plan.answers;
    whole.endOfInputRefusals = plan.endOfInputRefusals;
    whole.readInOneCall = true;
    Result oneCall = Run(document, length, whole);
    if (!oneCall.problems.empty()) Fail("broken promise (one call):", oneCall.problems.front());
    std::vector<Call> text = TextCalls(run.calls);
    std::vector<Call> wholeText = TextCalls(oneCall.calls);
    if (text != wholeText) {
        Fail("text differs from reading in one call at text call",
             std::to_string(FirstDifference(text, wholeText)));
    }
    return 0;
}
