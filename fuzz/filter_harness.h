// SPDX-License-Identifier: MIT
// A scripted host for the filter: converts one document through the
// exported entry points with the host's behaviour given by a plan (answers
// to breaks, short reads, moving to a fresh FilterProc and LocalStream
// before chosen read calls, one host file call that fails), and keeps what
// the checks need: the output calls in order, the counts of output and host
// file calls, and every broken promise it saw.
//
// Shared by the fuzz target (fuzz_filter.cpp) and the fault-injection tests.
// Links with the filter's objects, the counting memory layer and the fake
// host file of the test support library.
#ifndef WORDMARC_FUZZ_FILTER_HARNESS_H
#define WORDMARC_FUZZ_FILTER_HARNESS_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace wordmarc::test {
class FakeHostFile;
}

namespace wordmarc::harness {

// Bounds on the work of one conversion of an n-byte document, whatever the
// plan (see filter_harness.cpp for how they are reached):
//   output routine calls, end-of-input breaks answered other than 1 aside,
//     <= kOutputCallsPerByte * n + kOutputCallsConstant
//   host file calls (read, seek, tell), for any read limit down to 1 byte
//     <= kHostCallsPerByte * n + kHostCallsConstant
constexpr uint64_t kOutputCallsPerByte = 120;
constexpr uint64_t kOutputCallsConstant = 11000;
constexpr uint64_t kHostCallsPerByte = 1100;
constexpr uint64_t kHostCallsConstant = 140000;

enum class Fault { kNone, kRead, kSeek };

struct Plan {
    std::vector<uint16_t> answers{1};  // answers to SoBreak of either kind, cycled
    uint32_t endOfInputRefusals = 0;   // at most this many end-of-input breaks answered != 1
    uint32_t readLimit = 0;            // each host read gives at most this many bytes; 0: 2048
    uint32_t resumeMask = 0;           // read call k >= 2 resumes when bit (k - 2) % 32 is set
    Fault fault = Fault::kNone;
    int faultAt = 0;              // the failing call, 1-based, among reads or seeks
    bool plainLookAhead = false;  // the aligned-tab look-ahead re-reads every line
    bool enforceBounds = true;    // abort when a bound above is passed (a hang guard)
    bool runs = false;            // install a run routine too; its runs are kept as SoChar calls
    bool readInOneCall = false;   // answer 0 to every BreakParagraph, whatever `answers` says
    // Called before each read call (1-based) with the host file, which the
    // caller may change (a file that grows).
    std::function<void(unsigned readCall, test::FakeHostFile &file)> beforeRead;
    // Called at each SoBreak, before it is answered (a file that grows while
    // the host waits at the end of the data).
    std::function<void(uint16_t kind, test::FakeHostFile &file)> onBreak;
};

// One output routine call.  `routine` is the routine id; unused fields are 0.
struct Call {
    uint8_t routine;
    uint32_t a, b, c, d;
    bool operator==(const Call &o) const {
        return routine == o.routine && a == o.a && b == o.b && c == o.c && d == o.d;
    }
};

struct Result {
    int16_t openResult = 0;
    std::vector<Call> calls;   // the output calls
    uint64_t outputCalls = 0;  // every output call, end-of-input refusals aside
    uint64_t endOfInputRefusals = 0;
    uint64_t hostCalls = 0;
    unsigned readCalls = 0;
    unsigned resumptions = 0;
    long allocations = 0;               // blocks allocated during the run
    long liveAfter = 0;                 // blocks still held after it
    long allocationsDuringReads = 0;    // blocks allocated inside XfStreamRead calls
    std::vector<std::string> problems;  // broken promises, in the order seen
};

Result Run(const uint8_t *document, size_t size, const Plan &plan);

// "SoChar 65 0 0 0", for messages.
std::ostream &operator<<(std::ostream &out, const Call &call);

uint64_t OutputCallBound(size_t size);
uint64_t HostCallBound(size_t size);

}  // namespace wordmarc::harness

#endif
