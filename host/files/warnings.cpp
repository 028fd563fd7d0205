// SPDX-License-Identifier: MIT
#include "host/files/warnings.h"

#include <cstdint>
#include <cstdio>

#include "convert/charset/charset_advice.h"
#include "convert/common/escape.h"
#include "convert/detect/judge_file.h"
#include "host/files/open_input.h"

namespace wordmarc::host {

void WarnIfDamaged(const std::string &input, const FramingVerdict &framing) {
    if (!framing.damaged()) return;
    std::fprintf(stderr, "wordmarc: warning: %s: damaged, %s; converted as far as it reads\n",
                 input == kStandardInput ? "standard input" : EscapeControls(input).c_str(),
                 framing.reason.c_str());
}

void WarnWeak(const std::string &input, wordmarc::convert::Level level) {
    std::fprintf(stderr,
                 "wordmarc: warning: %s: converted, but it reads as WordMARC only with "
                 "confidence '%s' (see 'wordmarc probe --confidence --verbose')\n",
                 EscapeControls(input).c_str(), wordmarc::convert::LevelName(level));
}

namespace {

// The suggested set that defines every byte value of `tally` and shows the
// most of the file's judged text as characters; "" for none.
std::string CharsetFor(const std::string &input, const UndefinedTally &tally) {
    const char *name = wordmarc::convert::SuggestCharset(
        tally.values, [&input](const wordmarc::convert::Printable &p) {
            // Standard input is gone: the first set that defines the bytes.
            if (input == kStandardInput) return size_t{0};
            wordmarc::convert::Verdict verdict;
            std::string error;
            return wordmarc::convert::JudgePath(input, p, &verdict, &error) ? verdict.printableBytes
                                                                            : size_t{0};
        });
    return name ? name : "";
}

}  // namespace

void WarnIfUndefined(const std::string &input, const CharTable &chars,
                     const UndefinedTally &tally) {
    if (tally.count == 0) return;
    std::string charset = CharsetFor(input, tally);
    std::string advice = charset.empty() ? "no character set at hand defines them all"
                                         : "they read as text with --encoding " + charset;
    std::fprintf(stderr, "wordmarc: warning: %s: %llu %s undefined in %s, shown as U+FFFD; %s\n",
                 input == kStandardInput ? "standard input" : EscapeControls(input).c_str(),
                 static_cast<unsigned long long>(tally.count), tally.count == 1 ? "byte" : "bytes",
                 EscapeControls(chars.name()).c_str(), advice.c_str());
}

void WarnTruncated(const std::string &path) {
    std::fprintf(stderr, "wordmarc: %s: warning: longer than %u bytes; only those are read\n",
                 EscapeControls(path).c_str(), static_cast<unsigned>(UINT32_MAX));
}

void WarnIfTruncated(const HostFileObject &file) {
    if (file.truncated()) WarnTruncated(file.path());
}

void WarnIfWeak(const std::string &input, const wordmarc::convert::Printable &charset) {
    // Standard input has been read and is gone; only files are judged again.
    if (input == kStandardInput) return;
    wordmarc::convert::Verdict verdict;
    std::string error;
    if (!wordmarc::convert::JudgePath(input, charset, &verdict, &error)) return;
    if (verdict.level >= wordmarc::convert::kConvertibleLevel) return;
    WarnWeak(input, verdict.level);
}

namespace {

// Whether a file's damage is what its warning should name: a document
// whose records chain for a while before they break.  One whose first
// length is already wrong was never framed as WordMARC; what it gets told
// is that it reads weakly.  One cut short inside its first record may
// still read as WordMARC (its format block is there): it is not weak, and
// its damage is said, so that no damaged file passes in silence.
bool DamageSaysIt(const FramingVerdict &framing, bool known, bool weak) {
    return known && framing.damaged() && (framing.offset > 0 || !weak);
}
}  // namespace

bool DamageSaysIt(const DocumentMetadata &meta) {
    return DamageSaysIt(meta.framing, meta.framingKnown,
                        meta.verdict.judged.level < wordmarc::convert::kConvertibleLevel);
}
bool DamageSaysIt(const ConversionFacts &facts) {
    return DamageSaysIt(facts.framing, facts.framingKnown, facts.weak);
}

void WarnIfWeak(const std::string &input, const ConversionFacts &facts) {
    // A damaged file reads weakly because of its damage, which its own
    // warning names: one line says it.
    if (DamageSaysIt(facts)) return;
    if (facts.weak) WarnWeak(input, facts.level);
}

void WarnIfDamaged(const std::string &input, const ConversionFacts &facts) {
    if (DamageSaysIt(facts)) WarnIfDamaged(input, facts.framing);
}

}  // namespace wordmarc::host
