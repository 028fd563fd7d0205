// SPDX-License-Identifier: MIT
// The files of an EPUB 3 around its one page: the container, the
// navigation document and the package document, written into a zip as it
// goes.  The page itself is the HTML renderer's, in XHTML syntax.
#ifndef WORDMARC_CONVERT_EDITABLE_EPUB_BOOK_H
#define WORDMARC_CONVERT_EDITABLE_EPUB_BOOK_H

#include <cstdint>
#include <string>

#include "convert/editable/editable_job.h"

namespace wordmarc::convert {

// The name of the page's entry in the package.
extern const char *const kEpubPageEntry;

// What the package document says of the book.
struct EpubFacts {
    std::string title;            // shown by readers; the file's name, as the HTML page's title
    std::string lang;             // a language tag, "" for undetermined
    uint64_t digest[2] = {0, 0};  // of the page, from which the identifier is made
    int64_t time = 0;             // seconds since 1970: the book's modification time
};

// `mimetype`, stored and first, as readers require, and the container.
void BeginEpub(PackageWriter &zip);
// The navigation and package documents, after the page.
void EndEpub(PackageWriter &zip, const EpubFacts &facts);

// Passes bytes on to a package entry and keeps a 128-bit digest of them
// (two FNV-1a hashes): the same page gives the same book identifier.
class DigestSink : public ByteSink {
public:
    explicit DigestSink(ByteSink &next) : next_(next) {}
    void Take(const char *data, size_t size) override;
    void Digest(uint64_t out[2]) const {
        out[0] = a_;
        out[1] = b_;
    }

private:
    ByteSink &next_;
    uint64_t a_ = 0xcbf29ce484222325ull;  // the FNV-1a offset basis
    uint64_t b_ = 0x84222325cbf29ce4ull;  // another start, for the second half
};

}  // namespace wordmarc::convert

#endif
