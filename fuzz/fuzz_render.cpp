// SPDX-License-Identifier: MIT
// Fuzz target: the reference host's text and HTML renderers over arbitrary
// documents, converted by the filter (linked in) the way the host's `text`
// and `html` commands convert them.
//
// Input: the document itself.  Both renderers run on every input.
// Checks: no crash or sanitizer report, the conversion ends, and the output
// stays within the host's stated bound: at most 260 bytes of text and 300
// bytes of HTML per input byte, plus 4096 (the HTML page head and tail).
// The layout is also driven twice more, once through the generic routines
// (every character through SoChar and the virtual call) and once through
// its own character and run routines, as the tool drives it: what it hands
// its writer must be the same.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "convert/driver/sink.h"
#include "host/files/output.h"
#include "convert/driver/filter_driver.h"
#include "convert/driver/linked_filter.h"
#include "convert/page/layout.h"
#include "convert/render/html_renderer.h"
#include "convert/render/text_renderer.h"
#include "tests/support/fake_host_file.h"
#include "wordmarc/wordmarc.h"

namespace {

constexpr unsigned long long kTextBytesPerByte = 260;
constexpr unsigned long long kHtmlBytesPerByte = 300;
constexpr unsigned long long kOutputConstant = 4096;
constexpr int kWrapWidth = 12;

[[noreturn]] void Fail(const std::string &what) {
    std::fprintf(stderr, "fuzz_render: %s\n", what.c_str());
    std::abort();
}

// What the shared driver asks of this target: the layout's routines, and
// a fault of a routine raised again after the call that made it.
class LayoutClient : public wordmarc::convert::DriverClient {
public:
    // With `own`, the layout's own SoChar and run routines.
    LayoutClient(wordmarc::convert::Layout &layout, bool own) : layout_(layout), own_(own) {}
    void InstallRoutines(XfSetSoRtnEntry setSoRtn, FilterProc *proc) override {
        if (own_)
            wordmarc::convert::InstallRoutines(setSoRtn, proc, layout_);
        else
            wordmarc::convert::InstallRoutines(setSoRtn, proc);
    }
    void InstallRunRoutine(XfSetRunRoutineEntry setRunRoutine, FilterProc *proc) override {
        if (own_) setRunRoutine(layout_.RunRoutine(), proc);
    }
    void UserValues(uint32_t *user1, uint32_t *user2) const override {
        wordmarc::convert::UserValuesFor(&layout_, user1, user2);
    }
    void CheckCalls(const char *) override {
        if (layout_.pendingError) std::rethrow_exception(layout_.pendingError);
    }
    void BeforeRead() override { layout_.endAnswered = false; }
    bool InputEnded() const override { return layout_.endAnswered; }

private:
    wordmarc::convert::Layout &layout_;
    bool own_;
};

// A writer that keeps everything the layout hands it as text.
class KeepingWriter : public wordmarc::convert::LineWriter {
public:
    void LineStart(const wordmarc::convert::LineInfo &line) override {
        kept += "<" + std::to_string(line.indent) + " " + std::to_string(line.halfLines) +
                (line.paraMode ? " p" : "") + (line.continuation ? " c" : "") + ">";
    }
    void Text(const uint16_t *codes, size_t count, uint8_t attrs) override {
        kept += "[" + std::to_string(attrs) + ":";
        for (size_t i = 0; i < count; ++i) kept += std::to_string(codes[i]) + ",";
        kept += "]";
    }
    void TabBlanks(size_t count) override { kept += "{" + std::to_string(count) + "}"; }
    void LineEnd(unsigned halfLines, bool paraMode) override {
        kept += "</" + std::to_string(halfLines) + (paraMode ? " p" : "") + ">\n";
    }
    void ParagraphEnd() override { kept += "\n"; }
    std::string kept;
};

// Drives the document through the filter into `layout` with the driver
// the host uses; false when the filter does not take the file.
bool Convert(wordmarc::test::FakeHostFile &file, wordmarc::convert::Layout &layout,
             bool own = false) {
    using wordmarc::convert::FilterDriver;
    wordmarc::convert::SinkRegistration registration(&layout);
    LayoutClient client(layout, own);
    bool opened = false;
    {
        FilterDriver driver(wordmarc::convert::LinkedFilter(), file.host(), client);
        if (driver.SetUp() != wordmarc::convert::SetUpResult::Ready) Fail("no record or stream");
        opened = driver.Open() == FilterDriver::kOpened;
        if (opened) {
            driver.Section();
            wordmarc::convert::ReadOutcome outcome =
                driver.ReadToEnd(wordmarc::convert::MaxReadCalls(file.data().size()), false);
            if (outcome.result != wordmarc::convert::ReadResult::Ended) Fail("no end of input");
        }
    }
    uint32_t stray1 = 0;
    uint32_t stray2 = 0;
    if (wordmarc::convert::TakeStrayCall(&stray1, &stray2))
        Fail("an output call with foreign user values");
    return opened;
}

const std::string &OutputPath() {
    // In memory where there is a tmpfs: the output goes to a file that is
    // made and removed for every input.
    static const std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    static const std::string path = dir + "/fuzz_render." + std::to_string(getpid()) + ".out";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const wordmarc::convert::CharTable chars("ISO-8859-1");
    const wordmarc::test::Bytes document(data, data + size);
    const unsigned long long n = size;

    {
        wordmarc::test::FakeHostFile file(document);
        wordmarc::host::Output out(OutputPath());  // never committed: the file goes with it
        wordmarc::convert::TextRenderer renderer(out, chars,
                                                 wordmarc::convert::SpecialChars::Searchable);
        // A narrow width, so that most lines wrap.
        wordmarc::convert::Layout layout(renderer, kWrapWidth);
        Convert(file, layout);
        if (out.written() > kTextBytesPerByte * n + kOutputConstant) {
            Fail("text: " + std::to_string(out.written()) + " bytes out of " + std::to_string(n));
        }
    }
    {
        wordmarc::test::FakeHostFile file(document);
        wordmarc::host::Output out(OutputPath());
        wordmarc::convert::HtmlRenderer renderer(out, chars, "fuzz", "");
        wordmarc::convert::Layout layout(renderer);
        if (Convert(file, layout)) renderer.Finish();
        if (out.written() > kHtmlBytesPerByte * n + kOutputConstant) {
            Fail("html: " + std::to_string(out.written()) + " bytes out of " + std::to_string(n));
        }
    }
    {
        KeepingWriter generic;
        KeepingWriter own;
        for (bool runs : {false, true}) {
            wordmarc::test::FakeHostFile file(document);
            wordmarc::convert::Layout layout(runs ? own : generic, kWrapWidth);
            Convert(file, layout, runs);
        }
        if (generic.kept != own.kept) Fail("the layout's own routines lay the text out otherwise");
    }
    return 0;
}
