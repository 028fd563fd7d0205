// SPDX-License-Identifier: MIT
// One document opened over the fake host file with the recording host
// installed, read one call at a time, with the record in reach so that a
// test can set up the reading state a case starts from and look at what a
// call left in it.
#ifndef WORDMARC_TESTS_CONVERSION_CONVERSION_H
#define WORDMARC_TESTS_CONVERSION_CONVERSION_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "src/interface/filter_proc.h"
#include "tests/support/fake_host_file.h"
#include "tests/support/memory_seam.h"
#include "tests/support/recording_host.h"
#include "tests/support/records.h"

namespace wordmarc::test {

using Lines = std::vector<std::string>;

// Lines joined in order, so that an expectation can be built from parts.
inline Lines Join(std::initializer_list<Lines> parts) {
    Lines joined;
    for (const Lines &part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// What a read call sends first with the defaults of an open: single spacing,
// no indent, no ruler.
inline const Lines kDefaultPrologue = {"SoSpacing 3 240 0 0", "SoFormat 13 0 0 0"};
inline const Lines kEndOfInput = {"SoBreak 2 0 -> 1"};

// A record holding only an empty format block, so that an open succeeds and
// a read call sends nothing for it.
inline const Bytes kEmptyFormatBlock = {27, 3, 2, 0, 0};

class Conversion {
public:
    explicit Conversion(const Bytes &document) : file_(document) {
        ResetMemoryStats();
        proc_ = XfAllocProc();
        XfLocalUp(file_.host(), &stream_, proc_);
        host_.Install(proc_);
    }

    ~Conversion() {
        HostFile *returned = nullptr;
        if (stream_ != nullptr) XfLocalDown(stream_, &returned);
        XfFreeProc(proc_);
        EXPECT_EQ(GetMemoryStats().live, 0) << "a block was not released";
        EXPECT_EQ(host_.userMismatches(), 0);
    }

    Conversion(const Conversion &) = delete;
    Conversion &operator=(const Conversion &) = delete;

    // XfStreamOpen; its result.  The lines it caused (none expected) stay in
    // the trace.
    int16_t Open() { return XfStreamOpen(stream_, nullptr, nullptr, &description_, proc_); }

    // Opens, expecting success, and drops whatever lines that made.
    void OpenOk() {
        ASSERT_EQ(Open(), 0);
        host_.TakeLines();
    }

    // One XfStreamRead call: the lines it made.
    Lines Read() {
        host_.TakeLines();
        XfStreamRead(stream_, proc_);
        return host_.TakeLines();
    }

    void SetAnswers(std::vector<uint16_t> answers) { host_.SetAnswers(std::move(answers)); }

    uint32_t Tell() {
        uint32_t position = 0;
        XfStreamTell(stream_, &position);
        return position;
    }

    FilterProc *proc() { return proc_; }
    SavedState &saved() { return proc_->saved; }
    LocalStream *stream() { return stream_; }
    FakeHostFile &file() { return file_; }
    RecordingHost &host() { return host_; }
    const FileDescription &description() const { return description_; }

private:
    FakeHostFile file_;
    RecordingHost host_;
    FilterProc *proc_ = nullptr;
    LocalStream *stream_ = nullptr;
    FileDescription description_{};
};

// Bit i of the aligned-stop marks.
inline bool Marked(const SavedState &saved, int i) {
    return ((saved.alignedBits[i / 8] >> (i % 8)) & 1) != 0;
}

// A plain stop at `column` and one aligned on `character`, as trace lines.
inline std::string PlainStop(int column) {
    return "SoTabStop 1 0 32 " + std::to_string(column * 144);
}
inline std::string AlignedStop(int column, int character) {
    return "SoTabStop 4 " + std::to_string(character) + " 32 " + std::to_string(column * 144);
}

// A ruler report: begin, the stops given, end.
inline Lines Ruler(std::initializer_list<std::string> stops) {
    Lines lines{"SoFormat 21 0 0 0"};
    lines.insert(lines.end(), stops.begin(), stops.end());
    lines.push_back("SoFormat 23 0 0 0");
    return lines;
}

// Names parameterised cases after their `name` field.
struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case> &param) const {
        return param.param.name;
    }
};

}  // namespace wordmarc::test

#endif
