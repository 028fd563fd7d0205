// SPDX-License-Identifier: MIT
// `wordmarc raw`: one line for every call the filter makes on the host, in
// the documented trace format.
#ifndef WORDMARC_CONVERT_RENDER_RAW_TRACE_H
#define WORDMARC_CONVERT_RENDER_RAW_TRACE_H

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "convert/driver/host_file.h"
#include "convert/driver/sink.h"
#include "convert/common/output_buffer.h"

namespace wordmarc::convert {

// Parses "1", "0,0,1" and so on.  Throws HostError (Usage) for anything
// but comma-separated integers from 0 to 65535, and for a list without a 1,
// which could never stop reading.
std::vector<uint16_t> ParseAnswers(const std::string &list);

class RawTrace : public Sink, public IoObserver {
public:
    RawTrace(OutputBuffer &out, std::vector<uint16_t> answers);

    SoCharRoutine CharRoutine() override { return &FastChar; }

    void OnChar(uint16_t character) override;
    void OnSpecial(uint16_t code) override;
    void OnTabStop(const TabStopRecord &stop) override;
    uint16_t OnBreak(uint16_t kind, uint16_t zero) override;
    void OnSection(uint32_t a, uint32_t b, uint32_t c) override;
    void OnSpacing(uint16_t kind, uint32_t value, uint32_t a, uint32_t b) override;
    void OnFormat(uint32_t code, int32_t a, int32_t b, uint32_t d) override;

    void OnOpened(int16_t result) override;
    void BeforeRead() override;
    void OnResumed(uint32_t position) override;

    void OnRead(uint32_t asked, int32_t result, uint32_t count) override;
    void OnSeek(int32_t origin, uint32_t offset, int32_t result) override;
    void OnTell(uint32_t position) override;

private:
    // SoChar for the trace: a byte's line is copied whole from the table,
    // with no virtual call and nothing that can throw; anything else (a
    // code above 255, a full buffer, a call that is not this thread's
    // trace) takes the guarded virtual call.
    static uint16_t FastChar(uint16_t character, uint32_t user1, uint32_t user2);

    // "SoChar N\n" for every byte value, padded so that every line is
    // copied with one fixed-size copy and the cursor moves by its size.
    static constexpr size_t kLineSlot = 16;
    struct CharLine {
        char text[kLineSlot];
        size_t size;
    };

    // One line, built straight in the output's buffer: room for the
    // longest line is made first, so that words and numbers are stored
    // with no further checks and no copy of their own.
    class Line {
    public:
        explicit Line(OutputBuffer &out) : out_(out) {
            out.Reserve(kLongestLine);
            next_ = out.Cursor();
        }
        ~Line() {
            *next_++ = '\n';
            out_.Advance(static_cast<size_t>(next_ - out_.Cursor()));
        }
        Line(const Line &) = delete;
        Line &operator=(const Line &) = delete;
        template <size_t N>
        Line &Word(const char (&text)[N]) {
            std::memcpy(next_, text, N - 1);
            next_ += N - 1;
            return *this;
        }
        Line &Number(long long value) {
            *next_++ = ' ';
            next_ = std::to_chars(next_, next_ + kLongestNumber, value).ptr;
            return *this;
        }

    private:
        OutputBuffer &out_;
        char *next_;
    };
    // The longest word of a line, its numbers (at most 20 characters each
    // with their spaces) and its line end fit in this.
    static constexpr size_t kLongestNumber = 20;
    static constexpr size_t kLongestLine = 128;

    OutputBuffer &out_;
    std::vector<uint16_t> answers_;
    size_t nextAnswer_ = 0;
    CharLine charLines_[256];
};

}  // namespace wordmarc::convert

#endif
