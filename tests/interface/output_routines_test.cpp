// SPDX-License-Identifier: MIT
// The output routines as the filter calls them: each gets its arguments and
// the user values, and the recording host writes them as trace lines.
#include <gtest/gtest.h>

#include <vector>

#include "src/input/local_stream.h"
#include "src/interface/filter_proc.h"
#include "tests/support/fake_host_file.h"
#include "tests/support/memory_seam.h"
#include "tests/support/recording_host.h"

namespace wordmarc::test {
namespace {

using Lines = std::vector<std::string>;

class OutputRoutinesTest : public ::testing::Test {
protected:
    void SetUp() override {
        proc = XfAllocProc();
        XfLocalUp(file.host(), &stream, proc);
        ASSERT_NE(stream, nullptr);
        host.Install(proc);
    }
    void TearDown() override {
        HostFile *returned = nullptr;
        XfLocalDown(stream, &returned);
        XfFreeProc(proc);
    }

    FakeHostFile file;
    RecordingHost host;
    FilterProc *proc = nullptr;
    LocalStream *stream = nullptr;
};

TEST_F(OutputRoutinesTest, EachCallIsOneTraceLine) {
    TabStopRecord plain{TabStopPlain, 0, 32, 1440};
    TabStopRecord aligned{TabStopAligned, 46, 32, 0x7FFFFFFF};
    SendChar(proc, 72);
    SendChar(proc, 0xFFFF);
    SendSpecial(proc, 4);
    SendTabStop(proc, &plain);
    SendTabStop(proc, &aligned);
    SendBreak(proc, BreakParagraph);
    SendBreak(proc, BreakEndOfInput);
    SendSection(proc);
    SendSpacing(proc, 240);
    SendFormat(proc, FormatAttr, 4, 1);
    SendFormat(proc, FormatIndent, -144, 0);
    SendFormat(proc, FormatRulerBegin, 0, 0);
    EXPECT_EQ(host.lines(),
              (Lines{"SoChar 72", "SoChar 65535", "SoSpecial 4", "SoTabStop 1 0 32 1440",
                     "SoTabStop 4 46 32 2147483647", "SoBreak 1 0 -> 1", "SoBreak 2 0 -> 1",
                     "SoSection 0 0 0", "SoSpacing 3 240 0 0", "SoFormat 8 4 1 0",
                     "SoFormat 13 -144 0 0", "SoFormat 21 0 0 0"}));
    EXPECT_EQ(host.userMismatches(), 0);
}

TEST_F(OutputRoutinesTest, BreakAnswersComeFromTheListInTurn) {
    host.SetAnswers({0, 2, 1});
    std::vector<uint16_t> answers;
    for (int i = 0; i < 4; ++i) answers.push_back(SendBreak(proc, BreakParagraph));
    EXPECT_EQ(answers, (std::vector<uint16_t>{0, 2, 1, 0}));
    EXPECT_EQ(host.lines(), (Lines{"SoBreak 1 0 -> 0", "SoBreak 1 0 -> 2", "SoBreak 1 0 -> 1",
                                   "SoBreak 1 0 -> 0"}));
}

TEST_F(OutputRoutinesTest, OtherUserValuesAreFlagged) {
    XfSetUser(1, 2, proc);
    SendChar(proc, 65);
    EXPECT_EQ(host.lines(), (Lines{"! SoChar got user values 1 2", "SoChar 65"}));
    EXPECT_EQ(host.userMismatches(), 1);
}

TEST_F(OutputRoutinesTest, HostFileCallsInterleaveWhereTheyHappen) {
    file.SetData({65, 66});
    host.TraceIo(file);
    SendChar(proc, ReadStreamByte(stream));
    SendChar(proc, ReadStreamByte(stream));
    SendChar(proc, ReadStreamByte(stream));
    file.SetTrace(nullptr);
    EXPECT_EQ(host.lines(), (Lines{"io tell -> 0", "io read 2048 -> 0 2", "SoChar 65", "SoChar 66",
                                   "io tell -> 2", "io read 2048 -> 0 0", "SoChar 65535"}));
}

}  // namespace
}  // namespace wordmarc::test
