// SPDX-License-Identifier: MIT
// The scripted host (filter_harness.h).
//
// Where the bounds come from.  Output calls: a read call's prologue makes at
// most 109 (five attributes, spacing, indent, a ruler report of 100 stops
// between its two brackets) and its stop one more, and every read call but
// the last consumes at least the byte 13 it stops at: one byte when it goes
// on inside the record the previous call stopped in, so 110 calls a byte for
// a record of empty paragraphs.  Inside a read call the densest reports are a ruler sub-block of
// count 0 (2 bytes, a report of up to 102 calls) and a line end followed by
// an aligned tab (2 bytes, a report with marks): about 52 calls a byte.  A
// report with marks needs a newly marked stop, and marks are cleared only
// while no ruler is remembered, when the reports hold no stops, so reports
// with stops add at most 104 x 102 calls in all.  Hence 120 a byte and 11,000.
//
// Host calls: with a read limit of 1 every byte the stream takes costs a
// `tell` and a `read`, and every seek outside the window one `seek`.  The
// ruler re-read at the start of each read call takes up to 514 bytes and
// three seeks, when a ruler of count 0 sends it to the stops in force (about
// 1,030 calls a byte, at one byte a read call); the look-ahead at
// aligned tabs re-reads a stretch only while a tab could still mark a clear
// stop.  Reads at the end of the data go to the host each time: a sized
// format sub-block that runs off the end skips up to 32,767 bytes there,
// about 131,000 calls once.
#include "fuzz/filter_harness.h"

#include <cstdio>
#include <cstdlib>

#include "src/interface/filter_proc.h"
#include "tests/support/fake_host_file.h"
#include "tests/support/look_ahead_seam.h"
#include "tests/support/memory_seam.h"
#include "wordmarc/wordmarc.h"

namespace wordmarc::harness {

namespace {

constexpr uint32_t kUser1 = 0x5EED1234;
constexpr uint32_t kUser2 = 0x0BADF00D;

struct Context {
    const Plan *plan = nullptr;
    test::FakeHostFile *file = nullptr;
    Result *result = nullptr;
    size_t answerIndex = 0;
    bool endAnswered = false;
    uint64_t outputBound = 0;
    uint64_t hostBound = 0;
};

// The routines find the running conversion here: the user values are too
// small to carry a pointer, and one conversion runs at a time.
Context *g_context = nullptr;

void Problem(const std::string &what) {
    Context &c = *g_context;
    if (c.result->problems.size() < 16) c.result->problems.push_back(what);
}

[[noreturn]] void Abort(const char *what, uint64_t value, uint64_t bound) {
    std::fprintf(stderr, "filter harness: %s: %llu, bound %llu\n", what,
                 static_cast<unsigned long long>(value), static_cast<unsigned long long>(bound));
    std::abort();
}

// Bookkeeping common to every output call.
void Enter(const char *routine, uint32_t user1, uint32_t user2, bool counted = true) {
    Context &c = *g_context;
    if (user1 != kUser1 || user2 != kUser2) Problem(std::string(routine) + ": wrong user values");
    if (counted) ++c.result->outputCalls;
    if (!c.plan->enforceBounds) return;
    if (c.result->outputCalls > c.outputBound) {
        Abort("output calls past the bound", c.result->outputCalls, c.outputBound);
    }
    uint64_t host = c.file->calls().size();
    if (host > c.hostBound) Abort("host file calls past the bound", host, c.hostBound);
}

void Keep(uint8_t routine, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0) {
    g_context->result->calls.push_back(Call{routine, a, b, c, d});
}

uint16_t OnChar(uint16_t character, uint32_t user1, uint32_t user2) {
    Enter("SoChar", user1, user2);
    Keep(SoChar, character);
    return 0;
}

// A run counts as one output call and is kept as its characters' SoChar
// calls, so that its calls compare equal with a per-character host's.
uint16_t OnRun(const uint8_t *chars, uint32_t count, uint32_t user1, uint32_t user2) {
    Enter("run routine", user1, user2);
    if (count == 0) Problem("run routine: a run of no characters");
    for (uint32_t i = 0; i < count; ++i) Keep(SoChar, chars[i]);
    return 0;
}

uint16_t OnSpecial(uint16_t code, uint32_t user1, uint32_t user2) {
    Enter("SoSpecial", user1, user2);
    Keep(SoSpecial, code);
    return 0;
}

uint16_t OnTabStop(const TabStopRecord *stop, uint32_t user1, uint32_t user2) {
    Enter("SoTabStop", user1, user2);
    Keep(SoTabStop, stop->type, stop->alignChar, stop->fillChar,
         static_cast<uint32_t>(stop->position));
    return 0;
}

uint16_t OnBreak(uint16_t kind, uint16_t zero, uint32_t user1, uint32_t user2) {
    Context &c = *g_context;
    if (c.plan->onBreak) c.plan->onBreak(kind, *c.file);
    const std::vector<uint16_t> &answers = c.plan->answers;
    uint16_t answer = answers.empty() ? 1 : answers[c.answerIndex++ % answers.size()];
    if (kind == BreakParagraph && c.plan->readInOneCall) answer = 0;
    bool refusal = kind == BreakEndOfInput && answer != 1;
    if (refusal && c.result->endOfInputRefusals >= c.plan->endOfInputRefusals) {
        answer = 1;
        refusal = false;
    }
    if (refusal) ++c.result->endOfInputRefusals;
    Enter("SoBreak", user1, user2, !refusal);
    if (kind != BreakParagraph && kind != BreakEndOfInput) Problem("SoBreak of an unknown kind");
    if (zero != 0) Problem("SoBreak with a second value other than 0");
    if (kind == BreakEndOfInput && answer == 1) c.endAnswered = true;
    Keep(SoBreak, kind, zero, answer);
    return answer;
}

uint16_t OnSection(uint32_t a, uint32_t b, uint32_t c, uint32_t user1, uint32_t user2) {
    Enter("SoSection", user1, user2);
    Keep(SoSection, a, b, c);
    return 0;
}

uint16_t OnSpacing(uint16_t kind, uint32_t value, uint32_t a, uint32_t b, uint32_t user1,
                   uint32_t user2) {
    Enter("SoSpacing", user1, user2);
    Keep(SoSpacing, kind, value, a, b);
    return 0;
}

uint16_t OnFormat(uint32_t code, int32_t a, int32_t b, uint32_t d, uint32_t user1, uint32_t user2) {
    Enter("SoFormat", user1, user2);
    Keep(SoFormat, code, static_cast<uint32_t>(a), static_cast<uint32_t>(b), d);
    return 0;
}

void Install(FilterProc *proc, bool runs) {
    XfSetSoRtn(SoChar, reinterpret_cast<XfProc>(&OnChar), proc);
    if (runs) XfSetRunRoutine(&OnRun, proc);
    XfSetSoRtn(SoSpecial, reinterpret_cast<XfProc>(&OnSpecial), proc);
    XfSetSoRtn(SoTabStop, reinterpret_cast<XfProc>(&OnTabStop), proc);
    XfSetSoRtn(SoBreak, reinterpret_cast<XfProc>(&OnBreak), proc);
    XfSetSoRtn(SoSection, reinterpret_cast<XfProc>(&OnSection), proc);
    XfSetSoRtn(SoSpacing, reinterpret_cast<XfProc>(&OnSpacing), proc);
    XfSetSoRtn(SoFormat, reinterpret_cast<XfProc>(&OnFormat), proc);
    XfSetUser(kUser1, kUser2, proc);
}

// A new record and stream over `file`; false when memory ran out (both are
// then released).
bool SetUp(HostFile *file, const Plan &plan, FilterProc **proc, LocalStream **stream) {
    *stream = nullptr;
    *proc = XfAllocProc();
    if (*proc == nullptr) return false;
    XfLocalUp(file, stream, *proc);
    if (*stream == nullptr) {
        XfFreeProc(*proc);
        *proc = nullptr;
        return false;
    }
    Install(*proc, plan.runs);
    test::SetPlainLookAhead(*proc, plan.plainLookAhead);
    return true;
}

void TearDown(FilterProc *proc, LocalStream *stream, HostFile *expected) {
    HostFile *given = nullptr;
    XfLocalDown(stream, &given);
    if (given != expected) Problem("XfLocalDown gave back another HostFile");
    test::SetPlainLookAhead(proc, false);
    XfFreeProc(proc);
}

}  // namespace

std::ostream &operator<<(std::ostream &out, const Call &call) {
    const char *name = "So?";
    switch (call.routine) {
    case SoChar: name = "SoChar"; break;
    case SoSpecial: name = "SoSpecial"; break;
    case SoTabStop: name = "SoTabStop"; break;
    case SoBreak: name = "SoBreak"; break;
    case SoSection: name = "SoSection"; break;
    case SoSpacing: name = "SoSpacing"; break;
    case SoFormat: name = "SoFormat"; break;
    default: break;
    }
    return out << name << ' ' << call.a << ' ' << call.b << ' ' << call.c << ' ' << call.d;
}

uint64_t OutputCallBound(size_t size) { return kOutputCallsPerByte * size + kOutputCallsConstant; }
uint64_t HostCallBound(size_t size) { return kHostCallsPerByte * size + kHostCallsConstant; }

Result Run(const uint8_t *document, size_t size, const Plan &plan) {
    Result result;
    test::FakeHostFile file(test::Bytes(document, document + size));
    file.SetReadLimit(plan.readLimit);
    if (plan.fault == Fault::kRead) file.FailRead(plan.faultAt, 2048);
    if (plan.fault == Fault::kSeek) file.FailSeek(plan.faultAt);

    Context context;
    context.plan = &plan;
    context.file = &file;
    context.result = &result;
    context.outputBound = OutputCallBound(size);
    context.hostBound = HostCallBound(size);
    Context *outer = g_context;
    g_context = &context;
    const long allocationsBefore = test::GetMemoryStats().allocations;
    const long liveBefore = test::GetMemoryStats().live;

    FilterProc *proc = nullptr;
    LocalStream *stream = nullptr;
    if (!SetUp(file.host(), plan, &proc, &stream)) {
        Problem("memory refused at set-up");
    } else {
        FileDescription description{};
        result.openResult = XfStreamOpen(stream, nullptr, nullptr, &description, proc);
        if (result.openResult == 0) {
            XfStreamSection(stream, proc);
            while (!context.endAnswered) {
                ++result.readCalls;
                unsigned k = result.readCalls;
                if (k >= 2 && (plan.resumeMask >> ((k - 2) % 32) & 1) != 0) {
                    uint32_t saved = 0;
                    uint8_t state[SavedStateSize];
                    XfStreamTell(stream, &saved);
                    XfGetData(state, proc);
                    TearDown(proc, stream, file.host());
                    if (!SetUp(file.host(), plan, &proc, &stream)) {
                        Problem("memory refused at a resumption");
                        proc = nullptr;
                        break;
                    }
                    ++result.resumptions;
                    XfSetData(state, proc);
                    size_t before = file.calls().size();
                    int16_t seek = XfStreamSeek(stream, &saved);
                    int16_t expected = 0;
                    if (file.calls().size() > before && file.calls().back().result != 0)
                        expected = -1;
                    if (seek != expected) Problem("XfStreamSeek misreported the host's seek");
                    uint32_t told = 0;
                    XfStreamTell(stream, &told);
                    if (told != saved) {
                        Problem("position after resumption " + std::to_string(told) + ", saved " +
                                std::to_string(saved));
                    }
                }
                if (plan.beforeRead) plan.beforeRead(k, file);
                long allocations = test::GetMemoryStats().allocations;
                uint16_t r = XfStreamRead(stream, proc);
                result.allocationsDuringReads += test::GetMemoryStats().allocations - allocations;
                if (r != 0) Problem("XfStreamRead gave " + std::to_string(r));
            }
        }
        if (proc != nullptr) TearDown(proc, stream, file.host());
    }

    result.hostCalls = file.calls().size();
    result.allocations = test::GetMemoryStats().allocations - allocationsBefore;
    result.liveAfter = test::GetMemoryStats().live - liveBefore;
    g_context = outer;
    return result;
}

}  // namespace wordmarc::harness
