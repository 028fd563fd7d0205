/* SPDX-License-Identifier: MIT */
/*
 * revenge.h: WordMARC documents for librevenge.
 *
 * libwordmarc-revenge reads a WordMARC document from any
 * librevenge::RVNGInputStream and reports it to any
 * librevenge::RVNGTextInterface: libodfgen's OdtGenerator makes an
 * OpenDocument text of it, libepubgen's EPUBTextGenerator an EPUB, and any
 * other librevenge consumer what it makes of text documents.
 *
 *   librevenge::RVNGFileStream input("letter.wmc");
 *   if (wordmarc::WordMarcDocument::isSupported(&input) >=
 *       wordmarc::WordMarcDocument::Confidence::Supported) {
 *       OdtGenerator odt;   // with its document handlers added
 *       wordmarc::ParseOptions options;
 *       options.encoding = "CP1252";
 *       wordmarc::WordMarcDocument::parse(&input, &odt, options);
 *   }
 *
 * The document is read through the WordMARC filter, libwordmarc.so.1, and
 * its entry points.  Any number of documents may be parsed at once, each on
 * its own thread; one parse uses its input and its interface alone.
 */
#ifndef WORDMARC_REVENGE_H
#define WORDMARC_REVENGE_H

#include <librevenge-stream/librevenge-stream.h>
#include <librevenge/librevenge.h>

#include <cstdint>

#if defined(__GNUC__)
#define WORDMARC_REVENGE_API __attribute__((visibility("default")))
#else
#define WORDMARC_REVENGE_API
#endif

namespace wordmarc {

/* The page the document is laid out on.  Both have margins of one inch. */
enum class PageSize : uint32_t {
    Letter, /* US Letter, 8.5 x 11 inches: the default */
    A4      /* 210 x 297 mm */
};

/* How a document is read.  Plain C types behind a size, so that options
 * can be added at the end without breaking programs built against an older
 * header: `size` says how much of the structure the caller has (the
 * default member initializers set it to sizeof(ParseOptions)), and a field
 * that lies beyond it takes its default.  A size of 0 means every default.
 * Set the fields after construction, or start from ParseOptions(). */
struct ParseOptions {
    uint32_t size = sizeof(ParseOptions);
    PageSize pageSize = PageSize::Letter;
    /* The single-byte character set of the document's bytes, any name that
     * iconv knows ("ISO-8859-1", "CP1252", "CP437", "MACINTOSH", ...); null
     * for ISO-8859-1, which maps every byte to the code point of the same
     * number.  Only read during the call. */
    const char *encoding = nullptr;
    /* Room for options to come; leave it zero. */
    uint64_t reserved[6] = {};
};

/* Bits of DocumentDetails::flags.  New bits are added, none is renumbered;
 * a caller ignores the bits it does not know. */
enum DocumentFlag : uint32_t {
    /* The text has bytes that the character set it was read in (ISO-8859-1
     * for isSupported) leaves undefined, shown as U+FFFD: the document needs
     * a character set chosen, and suggestedCharset names one. */
    NeedsCharset = 1u << 0
};

/* What isSupported and parse can tell of a document besides their result,
 * for a caller that passes one.  Plain C types behind a size, as
 * ParseOptions: the library writes only the fields that `size` covers
 * (sizeof(DocumentDetails) by default), so fields can be added at the end
 * without breaking programs built against an older header. */
struct DocumentDetails {
    uint32_t size = sizeof(DocumentDetails);
    uint32_t flags = 0; /* DocumentFlag bits */
    /* With NeedsCharset, the set of CP1252, CP437, CP850, MACINTOSH and
     * ISO-8859-1 that defines every byte of the text and shows the most of
     * it as characters, as `wordmarc` suggests it in its warning; null
     * without NeedsCharset or when none of them defines every byte.  A
     * string of the library's, valid while it is loaded. */
    const char *suggestedCharset = nullptr;
    /* Room for details to come; the library leaves it as it is. */
    uint64_t reserved[6] = {};
};

class WORDMARC_REVENGE_API WordMarcDocument {
public:
    /* How sure isSupported is that a stream holds a WordMARC document:
     * the levels of `wordmarc probe --confidence`, weakest first, so that
     * they compare with < and >=.  Treat Supported and Excellent as
     * WordMARC; a Weak stream is more often some other file. */
    enum class Confidence {
        NotSupported, /* the bytes do not read as WordMARC, or cannot be read */
        Weak,         /* some of the framing holds, or the filter refuses it */
        Supported,    /* framing and format block hold ("likely"); the filter opens it */
        Excellent     /* every check holds ("certain"); the filter opens it */
    };

    /* What parse made of a document.  Values may be added at the end,
     * never between. */
    enum class Result {
        Ok,          /* the whole document went to the interface */
        NotWordMarc, /* the stream holds no WordMARC document; nothing was called */
        StreamError, /* an argument is null, or the input could not be positioned
                          or read (a read gave no bytes before the stream's end) */
        BadEncoding, /* options.encoding is unknown, empty or not a single-byte set */
        OutOfMemory, /* the filter could not make its record or stream */
        FilterError, /* the filter misbehaved (it never ended the document) */
        Damaged      /* as Ok, all that could be read went to the interface, but
                        the stream is damaged: its records do not chain to its
                        end (cut short, a record length that cannot be, or
                        bytes after the last record) */
    };

    /* Tells how sure it is that `input` holds a WordMARC document, from the
     * framing of its first 64 KiB and the filter's open; parse accepts
     * every stream judged Supported or better.  The stream is left where it
     * stood.  A null input is NotSupported. */
    static Confidence isSupported(librevenge::RVNGInputStream *input);

    /* The same, and, for a document judged Supported or better, fills
     * `details` (when not null): whether the document needs a character
     * set chosen because ISO-8859-1 leaves bytes of its text undefined, and
     * the set to suggest.  That takes reading the whole document through
     * the filter, which the call above does not; for any other level the
     * flags are 0. */
    static Confidence isSupported(librevenge::RVNGInputStream *input, DocumentDetails *details);

    /* Reads the document in `input` from its start and reports it to
     * `document`: startDocument, setDocumentMetaData (the generator), one
     * page span, its paragraphs and spans, endDocument.  Every open call is
     * matched by its close and spans never cross a paragraph, also when the
     * document is damaged; a damaged document is read as far as it goes
     * and gives Damaged instead of Ok.
     * On NotWordMarc, BadEncoding, OutOfMemory and a null argument nothing
     * is called on `document`.  StreamError after a WordMARC open and
     * FilterError come with a complete, closed document that lacks text:
     * a seek or a read on the input failed, or the filter never reached the
     * end.
     *
     * An exception thrown by a call on `input` or on `document` ends the
     * parse: the filter is stopped and released, `document` gets no further
     * call (so it may be left with open elements), and the exception
     * propagates out of parse unchanged. */
    static Result parse(librevenge::RVNGInputStream *input, librevenge::RVNGTextInterface *document,
                        const ParseOptions &options = ParseOptions());

    /* The same, and fills `details` (when not null) with what the reading
     * found: NeedsCharset when options.encoding left bytes of the text
     * undefined, with the set to suggest.  The flags are 0 when nothing was
     * read.  The stream is left where the reading left it. */
    static Result parse(librevenge::RVNGInputStream *input, librevenge::RVNGTextInterface *document,
                        const ParseOptions &options, DocumentDetails *details);

    /* The name and version that parse gives as the document's generator,
     * "wordmarc-revenge/1.0.0". */
    static const char *generator();
};

} /* namespace wordmarc */

#endif /* WORDMARC_REVENGE_H */
