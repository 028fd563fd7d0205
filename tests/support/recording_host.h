// SPDX-License-Identifier: MIT
// A host whose output routines write one trace line per call, in the line
// format of the reference host's raw trace ("SoChar 72", "SoBreak 1 0 -> 1",
// "SoFormat 13 0 0 0", "SoTabStop 1 0 32 1440", ...), so that a test states
// what the filter reports as a list of lines.
//
// Every routine checks that the user values it receives are the ones
// Install set; a call that gets others adds a line starting with "!" that
// names the routine and the values, so the comparison with the expected
// lines fails where it happened.
//
// The routines find their host through a pointer that Install sets (the
// user values are too small to carry it): one recording host is active at a
// time, the one installed last.
#ifndef WORDMARC_TESTS_SUPPORT_RECORDING_HOST_H
#define WORDMARC_TESTS_SUPPORT_RECORDING_HOST_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fake_host_file.h"
#include "wordmarc/wordmarc.h"

namespace wordmarc::test {

class RecordingHost {
public:
    static constexpr uint32_t kUser1 = 0x5EED0001;
    static constexpr uint32_t kUser2 = 0xC0FFEE02;

    RecordingHost() = default;
    ~RecordingHost();
    RecordingHost(const RecordingHost &) = delete;
    RecordingHost &operator=(const RecordingHost &) = delete;

    // Installs the seven routines into `proc` with XfSetSoRtn (so after
    // XfLocalUp), sets the user values with XfSetUser, and makes this the
    // active host.
    void Install(FilterProc *proc);

    // With `runs`, Install also installs a run routine, which writes one
    // "SoChar" line for each character of a run, so that a trace with runs
    // reads as one without.
    void SetRuns(bool runs) { runs_ = runs; }
    // The run routine's calls so far, and how many of them brought more
    // than one character.
    long runCalls() const { return runCalls_; }
    long longRuns() const { return longRuns_; }

    // Answers to successive SoBreak calls of either kind, used in order and
    // from the start again when used up.  Default: {1}.
    void SetAnswers(std::vector<uint16_t> answers);

    // Puts the io lines of `file` into this trace where they happen.
    void TraceIo(FakeHostFile &file) { file.SetTrace(&lines_); }

    // A line of the caller's own ("read", "open 0", "resume 12").
    void Add(std::string line) { lines_.push_back(std::move(line)); }

    const std::vector<std::string> &lines() const { return lines_; }
    std::vector<std::string> TakeLines();

    // Whether a SoBreak of kind 2 has been answered 1 since the last Rearm.
    bool endAnswered() const { return endAnswered_; }
    void Rearm() { endAnswered_ = false; }

    int userMismatches() const { return userMismatches_; }

private:
    static RecordingHost &Active(const char *routine);
    void Check(const char *routine, uint32_t user1, uint32_t user2);
    uint16_t NextAnswer();

    static uint16_t Char(uint16_t character, uint32_t user1, uint32_t user2);
    static uint16_t Run(const uint8_t *chars, uint32_t count, uint32_t user1, uint32_t user2);
    static uint16_t Special(uint16_t code, uint32_t user1, uint32_t user2);
    static uint16_t TabStop(const TabStopRecord *stop, uint32_t user1, uint32_t user2);
    static uint16_t Break(uint16_t kind, uint16_t zero, uint32_t user1, uint32_t user2);
    static uint16_t Section(uint32_t a, uint32_t b, uint32_t c, uint32_t user1, uint32_t user2);
    static uint16_t Spacing(uint16_t kind, uint32_t value, uint32_t a, uint32_t b, uint32_t user1,
                            uint32_t user2);
    static uint16_t Format(uint32_t code, int32_t a, int32_t b, uint32_t d, uint32_t user1,
                           uint32_t user2);

    static RecordingHost *active_;
    std::vector<std::string> lines_;
    std::vector<uint16_t> answers_{1};
    std::size_t nextAnswer_ = 0;
    bool endAnswered_ = false;
    int userMismatches_ = 0;
    bool runs_ = false;
    long runCalls_ = 0;
    long longRuns_ = 0;
};

}  // namespace wordmarc::test

#endif
