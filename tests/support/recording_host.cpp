// SPDX-License-Identifier: MIT
#include "tests/support/recording_host.h"

#include <cstdio>
#include <cstdlib>

namespace wordmarc::test {

RecordingHost *RecordingHost::active_ = nullptr;

RecordingHost::~RecordingHost() {
    if (active_ == this) active_ = nullptr;
}

void RecordingHost::Install(FilterProc *proc) {
    XfSetSoRtn(SoChar, reinterpret_cast<XfProc>(&Char), proc);
    XfSetSoRtn(SoSpecial, reinterpret_cast<XfProc>(&Special), proc);
    XfSetSoRtn(SoTabStop, reinterpret_cast<XfProc>(&TabStop), proc);
    XfSetSoRtn(SoBreak, reinterpret_cast<XfProc>(&Break), proc);
    XfSetSoRtn(SoSection, reinterpret_cast<XfProc>(&Section), proc);
    XfSetSoRtn(SoSpacing, reinterpret_cast<XfProc>(&Spacing), proc);
    XfSetSoRtn(SoFormat, reinterpret_cast<XfProc>(&Format), proc);
    if (runs_) XfSetRunRoutine(&Run, proc);
    XfSetUser(kUser1, kUser2, proc);
    active_ = this;
}

void RecordingHost::SetAnswers(std::vector<uint16_t> answers) {
    answers_ = answers.empty() ? std::vector<uint16_t>{1} : std::move(answers);
    nextAnswer_ = 0;
}

std::vector<std::string> RecordingHost::TakeLines() {
    std::vector<std::string> taken;
    taken.swap(lines_);
    return taken;
}

RecordingHost &RecordingHost::Active(const char *routine) {
    if (active_ == nullptr) {
        std::fprintf(stderr, "%s called with no recording host installed\n", routine);
        std::abort();
    }
    return *active_;
}

void RecordingHost::Check(const char *routine, uint32_t user1, uint32_t user2) {
    if (user1 == kUser1 && user2 == kUser2) return;
    ++userMismatches_;
    lines_.push_back(std::string("! ") + routine + " got user values " + std::to_string(user1) +
                     " " + std::to_string(user2));
}

uint16_t RecordingHost::NextAnswer() {
    uint16_t answer = answers_[nextAnswer_];
    nextAnswer_ = (nextAnswer_ + 1) % answers_.size();
    return answer;
}

uint16_t RecordingHost::Char(uint16_t character, uint32_t user1, uint32_t user2) {
    RecordingHost &host = Active("SoChar");
    host.Check("SoChar", user1, user2);
    host.lines_.push_back("SoChar " + std::to_string(character));
    return 0;
}

uint16_t RecordingHost::Run(const uint8_t *chars, uint32_t count, uint32_t user1, uint32_t user2) {
    RecordingHost &host = Active("run routine");
    host.Check("run routine", user1, user2);
    ++host.runCalls_;
    if (count > 1) ++host.longRuns_;
    if (count == 0) host.lines_.push_back("! run routine called with no characters");
    for (uint32_t i = 0; i < count; ++i)
        host.lines_.push_back("SoChar " + std::to_string(chars[i]));
    return 0;
}

uint16_t RecordingHost::Special(uint16_t code, uint32_t user1, uint32_t user2) {
    RecordingHost &host = Active("SoSpecial");
    host.Check("SoSpecial", user1, user2);
    host.lines_.push_back("SoSpecial " + std::to_string(code));
    return 0;
}

uint16_t RecordingHost::TabStop(const TabStopRecord *stop, uint32_t user1, uint32_t user2) {
    RecordingHost &host = Active("SoTabStop");
    host.Check("SoTabStop", user1, user2);
    host.lines_.push_back("SoTabStop " + std::to_string(stop->type) + " " +
                          std::to_string(stop->alignChar) + " " + std::to_string(stop->fillChar) +
                          " " + std::to_string(stop->position));
    return 0;
}

uint16_t RecordingHost::Break(uint16_t kind, uint16_t zero, uint32_t user1, uint32_t user2) {
    RecordingHost &host = Active("SoBreak");
    host.Check("SoBreak", user1, user2);
    uint16_t answer = host.NextAnswer();
    host.lines_.push_back("SoBreak " + std::to_string(kind) + " " + std::to_string(zero) + " -> " +
                          std::to_string(answer));
    if (kind == BreakEndOfInput && answer == 1) host.endAnswered_ = true;
    return answer;
}

uint16_t RecordingHost::Section(uint32_t a, uint32_t b, uint32_t c, uint32_t user1,
                                uint32_t user2) {
    RecordingHost &host = Active("SoSection");
    host.Check("SoSection", user1, user2);
    host.lines_.push_back("SoSection " + std::to_string(a) + " " + std::to_string(b) + " " +
                          std::to_string(c));
    return 0;
}

uint16_t RecordingHost::Spacing(uint16_t kind, uint32_t value, uint32_t a, uint32_t b,
                                uint32_t user1, uint32_t user2) {
    RecordingHost &host = Active("SoSpacing");
    host.Check("SoSpacing", user1, user2);
    host.lines_.push_back("SoSpacing " + std::to_string(kind) + " " + std::to_string(value) + " " +
                          std::to_string(a) + " " + std::to_string(b));
    return 0;
}

uint16_t RecordingHost::Format(uint32_t code, int32_t a, int32_t b, uint32_t d, uint32_t user1,
                               uint32_t user2) {
    RecordingHost &host = Active("SoFormat");
    host.Check("SoFormat", user1, user2);
    host.lines_.push_back("SoFormat " + std::to_string(code) + " " + std::to_string(a) + " " +
                          std::to_string(b) + " " + std::to_string(d));
    return 0;
}

}  // namespace wordmarc::test
