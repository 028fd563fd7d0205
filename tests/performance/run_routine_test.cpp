// SPDX-License-Identifier: MIT
// A host with a run routine must see what a host with SoChar alone sees: the
// same characters, each where its SoChar call would be among the other
// calls and the host file's reads and seeks, with the same user values.
// The recording host writes a run as one SoChar line per character, so the
// two traces must be equal line for line, over documents of every kind and
// every way a host may drive them: its answers to breaks, resuming from the
// saved state after every read call, reads shorter than asked for, a limit
// on the read calls.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "tests/detect/generated_documents.h"
#include "bench/documents.h"
#include "tests/support/recording_host.h"
#include "tests/support/run_document.h"

namespace wordmarc::test {
namespace {

using wordmarc::bench::DocumentKind;

struct Sample {
    std::string name;
    Bytes bytes;
};

std::vector<Sample> Samples() {
    std::vector<Sample> samples;
    for (DocumentKind kind : {DocumentKind::kPlain, DocumentKind::kAttributes,
                              DocumentKind::kTables, DocumentKind::kRulers})
        samples.push_back(
            {wordmarc::bench::KindName(kind), wordmarc::bench::MakeDocument(kind, 12 * 1024, 7)});
    std::mt19937 rng(25);
    for (uint32_t seed = 0; seed < 12; ++seed) {
        Bytes document = GeneratedDocument(seed);
        samples.push_back({"generated " + std::to_string(seed), document});
        if (seed % 3 == 0)
            samples.push_back({"cut " + std::to_string(seed), CutShort(document, rng)});
        if (seed % 3 == 1)
            samples.push_back(
                {"overwritten " + std::to_string(seed), BytesOverwritten(document, rng)});
    }
    return samples;
}

struct Reads {
    const char *name;
    uint32_t limit;                  // bytes per host read; 0: as many as asked for
    std::vector<uint32_t> schedule;  // the first reads' sizes
};

struct Policy {
    std::vector<uint16_t> answers;
    bool resume;
    Reads reads;
    int maxReadCalls;
};

std::vector<Policy> Policies() {
    const std::vector<std::vector<uint16_t>> answers = {{1}, {0, 1}, {0, 0, 1}};
    const std::vector<Reads> reads = {
        {"whole", 0, {}},
        {"byte by byte", 1, {}},
        {"5 bytes", 5, {}},
        {"one byte short", 2047, {}},
        {"uneven", 0, {700, 1, 1500, 13, 2048, 3}},
    };
    std::vector<Policy> policies;
    for (const auto &a : answers)
        for (bool resume : {false, true})
            for (const Reads &r : reads) policies.push_back({a, resume, r, 10000});
    // Reading cut off after a few read calls, in the middle of the document.
    policies.push_back({{1}, true, reads[0], 3});
    policies.push_back({{0, 1}, false, reads[2], 2});
    return policies;
}

std::string Describe(const Sample &sample, const Policy &p) {
    std::string answers;
    for (uint16_t a : p.answers) answers += std::to_string(a);
    return sample.name + ", answers " + answers + (p.resume ? ", resuming" : "") + ", reads " +
           p.reads.name + ", at most " + std::to_string(p.maxReadCalls) + " read calls";
}

std::vector<std::string> Trace(const Sample &sample, const Policy &p, bool runs, RunCalls *calls) {
    FakeHostFile file(sample.bytes);
    file.SetReadSchedule(p.reads.schedule);
    RunOptions options;
    options.answers = p.answers;
    options.resume = p.resume;
    options.readLimit = p.reads.limit;
    options.io = true;
    options.maxReadCalls = p.maxReadCalls;
    options.runs = runs;
    return RunDocument(file, options, calls);
}

TEST(RunRoutine, GivesTheCallsOfCharacterByCharacter) {
    long runCalls = 0;
    long longRuns = 0;
    const std::vector<Policy> policies = Policies();
    for (const Sample &sample : Samples()) {
        for (const Policy &policy : policies) {
            const std::vector<std::string> chars = Trace(sample, policy, false, nullptr);
            RunCalls calls;
            const std::vector<std::string> runs = Trace(sample, policy, true, &calls);
            runCalls += calls.calls;
            longRuns += calls.longRuns;
            ASSERT_FALSE(chars.empty()) << Describe(sample, policy);
            if (chars == runs) continue;
            // The first line that differs, with the lines before it.
            std::size_t at = 0;
            while (at < chars.size() && at < runs.size() && chars[at] == runs[at]) ++at;
            std::string context;
            for (std::size_t i = at > 3 ? at - 3 : 0; i < at; ++i)
                context += "  " + chars[i] + "\n";
            FAIL() << Describe(sample, policy) << ": line " << at << " differs\n"
                   << context << "  per character: " << (at < chars.size() ? chars[at] : "(end)")
                   << "\n  with runs:     " << (at < runs.size() ? runs[at] : "(end)");
        }
    }
    // The comparison says nothing unless runs were sent, long ones among them.
    EXPECT_GT(runCalls, 0);
    EXPECT_GT(longRuns, 0);
}

// XfLocalUp takes the run routine out: a record set up again for a host
// that installs only SoChar gets every character through SoChar.
TEST(RunRoutine, IsTakenOutByLocalUp) {
    const Bytes document = wordmarc::bench::MakeDocument(DocumentKind::kPlain, 2048, 3);
    FakeHostFile file(document);
    FilterProc *proc = XfAllocProc();
    ASSERT_NE(proc, nullptr);
    LocalStream *stream = nullptr;
    XfLocalUp(file.host(), &stream, proc);
    ASSERT_NE(stream, nullptr);
    XfSetRunRoutine(
        [](const uint8_t *, uint32_t, uint32_t, uint32_t) -> uint16_t {
            ADD_FAILURE() << "the run routine of an earlier set-up was called";
            return 0;
        },
        proc);
    HostFile *back = nullptr;
    XfLocalDown(stream, &back);
    file.SetPosition(0);
    RecordingHost host;
    XfLocalUp(file.host(), &stream, proc);
    ASSERT_NE(stream, nullptr);
    host.Install(proc);
    FileDescription description{};
    ASSERT_EQ(XfStreamOpen(stream, nullptr, nullptr, &description, proc), 0);
    XfStreamRead(stream, proc);
    std::size_t chars = 0;
    for (const std::string &line : host.lines()) chars += line.rfind("SoChar ", 0) == 0;
    EXPECT_GT(chars, 0u);
    XfLocalDown(stream, &back);
    XfFreeProc(proc);
}

}  // namespace
}  // namespace wordmarc::test
