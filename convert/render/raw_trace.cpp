// SPDX-License-Identifier: MIT
#include "convert/render/raw_trace.h"

#include <charconv>
#include <cstring>

#include "convert/common/error.h"

namespace wordmarc::convert {

std::vector<uint16_t> ParseAnswers(const std::string &list) {
    std::vector<uint16_t> answers;
    bool hasOne = false;
    size_t start = 0;
    for (;;) {
        size_t comma = list.find(',', start);
        std::string item = list.substr(start, comma == std::string::npos ? std::string::npos
                                                                         : comma - start);
        unsigned long value = 0;
        const char *first = item.data();
        const char *last = first + item.size();
        auto parsed = std::from_chars(first, last, value);
        if (item.empty() || parsed.ec != std::errc() || parsed.ptr != last || value > 65535)
            throw HostError(Status::Usage, "--answers: '" + item +
                                               "' is not an integer from 0 to 65535 (give a "
                                               "comma-separated list such as 0,1)");
        answers.push_back(static_cast<uint16_t>(value));
        if (value == 1) hasOne = true;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (!hasOne)
        throw HostError(Status::Usage,
                        "--answers: the list '" + list + "' has no 1, so reading would never stop");
    return answers;
}

RawTrace::RawTrace(OutputBuffer &out, std::vector<uint16_t> answers)
    : out_(out), answers_(std::move(answers)) {
    if (answers_.empty()) answers_.push_back(1);
    static const char kCharWord[] = "SoChar ";
    for (int byte = 0; byte < 256; ++byte) {
        CharLine &line = charLines_[byte];
        std::memset(line.text, 0, sizeof line.text);
        std::memcpy(line.text, kCharWord, sizeof kCharWord - 1);
        char *end = line.text + sizeof kCharWord - 1;
        end = std::to_chars(end, line.text + sizeof line.text, byte).ptr;
        *end++ = '\n';
        line.size = static_cast<size_t>(end - line.text);
    }
}

uint16_t RawTrace::FastChar(uint16_t character, uint32_t user1, uint32_t user2) {
    // This thread's current sink brought this routine, so it is a RawTrace.
    if (character < 256 && IsFastSinkFor(user1, user2, &FastChar)) {
        RawTrace *self = static_cast<RawTrace *>(FastSink());
        OutputBuffer &out = self->out_;
        if (out.Room() >= kLineSlot) {
            const CharLine &line = self->charLines_[character];
            std::memcpy(out.Cursor(), line.text, kLineSlot);
            out.Advance(line.size);
            return 0;
        }
    }
    return CharThroughRegistry(character, user1, user2);
}

void RawTrace::OnChar(uint16_t character) { Line(out_).Word("SoChar").Number(character); }

void RawTrace::OnSpecial(uint16_t code) { Line(out_).Word("SoSpecial").Number(code); }

void RawTrace::OnTabStop(const TabStopRecord &stop) {
    Line(out_)
        .Word("SoTabStop")
        .Number(stop.type)
        .Number(stop.alignChar)
        .Number(stop.fillChar)
        .Number(stop.position);
}

uint16_t RawTrace::OnBreak(uint16_t kind, uint16_t zero) {
    uint16_t answer = answers_[nextAnswer_];
    nextAnswer_ = (nextAnswer_ + 1) % answers_.size();
    Line(out_).Word("SoBreak").Number(kind).Number(zero).Word(" ->").Number(answer);
    return answer;
}

void RawTrace::OnSection(uint32_t a, uint32_t b, uint32_t c) {
    Line(out_).Word("SoSection").Number(a).Number(b).Number(c);
}

void RawTrace::OnSpacing(uint16_t kind, uint32_t value, uint32_t a, uint32_t b) {
    Line(out_).Word("SoSpacing").Number(kind).Number(value).Number(a).Number(b);
}

void RawTrace::OnFormat(uint32_t code, int32_t a, int32_t b, uint32_t d) {
    Line(out_).Word("SoFormat").Number(code).Number(a).Number(b).Number(d);
}

void RawTrace::OnOpened(int16_t result) { Line(out_).Word("open").Number(result); }

void RawTrace::BeforeRead() { Line(out_).Word("read"); }

void RawTrace::OnResumed(uint32_t position) { Line(out_).Word("resume").Number(position); }

void RawTrace::OnRead(uint32_t asked, int32_t result, uint32_t count) {
    Line(out_).Word("io read").Number(asked).Word(" ->").Number(result).Number(count);
}

void RawTrace::OnSeek(int32_t origin, uint32_t offset, int32_t result) {
    Line(out_).Word("io seek").Number(origin).Number(offset).Word(" ->").Number(result);
}

void RawTrace::OnTell(uint32_t position) { Line(out_).Word("io tell ->").Number(position); }

}  // namespace wordmarc::convert
