// SPDX-License-Identifier: MIT
// Fuzz target for libwordmarc-revenge: any bytes, as a document, through
// WordMarcDocument::parse (with its details) into a text interface that
// checks nesting.  Every
// open must have its close in order, spans stay inside paragraphs and text
// inside spans, the document is always ended, and a refused input calls
// nothing at all.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tests/support/revenge_recorder.h"
#include "wordmarc/revenge.h"

namespace {

[[noreturn]] void Fail(const char *what, const std::string &detail) {
    std::fprintf(stderr, "fuzz_revenge: %s: %s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using Document = wordmarc::WordMarcDocument;
    librevenge::RVNGStringStream input(data, static_cast<unsigned>(size));
    bool supported = Document::isSupported(&input) >= Document::Confidence::Supported;
    if (input.tell() != 0) Fail("isSupported moved the stream", std::to_string(input.tell()));

    wordmarc::test::RevengeRecorder recorder(false);
    wordmarc::DocumentDetails details;
    Document::Result result = Document::parse(&input, &recorder, wordmarc::ParseOptions(),
                                              &details);
    if (!recorder.fault().empty()) Fail("nesting", recorder.fault());
    // The character-set hint: the one flag there is, with a set offered or
    // none, and no set without the flag.
    if (details.flags & ~uint32_t{wordmarc::NeedsCharset})
        Fail("unknown flags", std::to_string(details.flags));
    if (!(details.flags & wordmarc::NeedsCharset) && details.suggestedCharset)
        Fail("a set suggested for a document that needs none", details.suggestedCharset);
    // What isSupported vouches for, parse takes; parse may take more, since
    // the filter's open accepts files whose framing reads only weakly.
    switch (result) {
    case Document::Result::Ok:
    case Document::Result::Damaged:
        if (!recorder.complete()) Fail("document not ended", "");
        break;
    case Document::Result::NotWordMarc:
        if (supported) Fail("refused what isSupported accepted", "");
        if (recorder.complete()) Fail("a refused document was reported", "");
        break;
    default: Fail("unexpected result", std::to_string(static_cast<int>(result)));
    }
    return 0;
}
