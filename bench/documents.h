// SPDX-License-Identifier: MIT
// Generated WordMARC documents for the benchmarks and the count tests:
// kinds of text at any size, built from a fixed seed so that every run reads
// the same bytes.
#ifndef WORDMARC_BENCH_DOCUMENTS_H
#define WORDMARC_BENCH_DOCUMENTS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wordmarc::bench {

enum class DocumentKind {
    kPlain,       // paragraphs of plain text
    kAttributes,  // text thick with attribute switches and one-character escapes, mixed at random
    // The same escapes in the order a writer makes them: runs of words
    // that all take the same kind of escape.
    kAttributeRuns,
    kTables,  // rows of cells with plain and aligned tabs under one ruler
    kRulers,  // a ruler in every paragraph; the host stops at every break
    // The hostile shapes of the peak-memory benchmark:
    kOneParagraph,  // plain words and no paragraph end but the last
    kAllTabs,       // one paragraph of one line of short figures behind aligned and plain tabs
    kRulerEach,     // short paragraphs, each under a ruler of its own, unlike any before
    kEveryByte,     // an attribute switched at every byte of text, in one paragraph
};
// Every kind, in the order of the enumeration.
extern const DocumentKind kAllKinds[9];

const char *KindName(DocumentKind kind);

// The kind named `name` (KindName's names); false for none.
bool ParseKind(const std::string &name, DocumentKind *kind);

// A size in bytes with an optional K or M suffix; false for anything else
// or 0.
bool ParseSize(const std::string &text, std::size_t *size);

// True for the kind whose host answers 1 to every break; the others answer 1
// only at the end of the data.
bool StopsAtEveryBreak(DocumentKind kind);

// A document of the kind, `size` bytes or a few bytes more (it always ends
// with a whole paragraph and a whole record).  The first record holds a
// format block, so every document opens.  Other seeds give other words.
std::vector<uint8_t> MakeDocument(DocumentKind kind, std::size_t size, uint32_t seed = 0);

// The text of a plain document as a plain file: the bytes of its paragraphs
// with a line feed for each paragraph end, in ISO-8859-1.  Records that begin
// with an escape (the format blocks) give no text.
std::string PlainTextOf(const std::vector<uint8_t> &document);

// How many escape sequences the document's records hold (a format block is
// one).
std::size_t CountEscapes(const std::vector<uint8_t> &document);

}  // namespace wordmarc::bench

#endif
