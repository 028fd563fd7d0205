/* SPDX-License-Identifier: MIT */
/*
 * libwordmarc-convert: WordMARC documents made readable.
 *
 * The conversions of the `wordmarc` tool as a library: a document is opened
 * from a memory buffer, a file descriptor or read/seek callbacks, and
 * converted to text, HTML, JSON (the project's own shape or Tika's), an
 * OpenDocument text or an EPUB book, written as it is read through a write
 * callback or into a descriptor.  The same calls give the verdict (is it
 * WordMARC, how sure), the metadata, and what the conversion found on the
 * way (characters the character set leaves undefined, a damaged framing).
 * The bytes are those the tool writes for the same document and options.
 *
 * Conventions:
 * - Every call that can fail returns a wmc_status and, when `error` is not
 *   NULL, stores there an error object the caller frees with
 *   wmc_error_free().  On success *error is set to NULL.
 * - The library keeps no global state a caller sees.  Separate
 *   wmc_document objects may be used from separate threads at once; one
 *   object must not be used by two threads at the same time.
 * - Structures the caller fills or receives begin with a `size` member,
 *   set by the matching *_init() call (or to sizeof the structure).  A
 *   newer library reads and writes only as far as that size reaches, so a
 *   program built against this header keeps working with later versions.
 * - Strings are UTF-8 and end with NUL.  Strings a result points at belong
 *   to the document and stay valid until the next call with that document
 *   or its wmc_document_close().
 * - Nothing is printed: warnings the tool writes to standard error come
 *   back as values (wmc_report).
 * - A pointer argument may be NULL only where its call says so; a NULL
 *   anywhere else fails with WMC_BAD_OPTION (or, for a call that returns
 *   nothing, does nothing).
 */
#ifndef WORDMARC_CONVERT_H
#define WORDMARC_CONVERT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define WMC_VERSION_MAJOR 1
#define WMC_VERSION_MINOR 0
#define WMC_VERSION_PATCH 0

/* The library's version, "MAJOR.MINOR.PATCH", which may be newer than the
 * header the program was built with. */
const char *wmc_version(void);

/* ---------------------------------------------------------------- errors */

/* What went wrong.  The values 1 to 6 are the exit statuses the `wordmarc`
 * tool gives the same failures. */
typedef enum wmc_status {
    WMC_OK = 0,
    WMC_NOT_WORDMARC = 1,   /* the input is not readable as a WordMARC document */
    WMC_BAD_OPTION = 2,     /* an option or argument is wrong; the message names it */
    WMC_CANNOT_READ = 3,    /* the input could not be read */
    WMC_FILTER_PROBLEM = 4, /* the filter library cannot be loaded or misbehaves */
    WMC_CANNOT_WRITE = 5,   /* the write callback or the output descriptor failed */
    WMC_OUT_OF_MEMORY = 6,  /* the document needs more memory than there is */
    WMC_UNAVAILABLE = 7     /* odt or epub, where the editable formats are not installed
                             * or cannot be loaded */
} wmc_status;

typedef struct wmc_error wmc_error;

/* The error's status. */
wmc_status wmc_error_status(const wmc_error *error);
/* One line, without a newline, that names what failed, as the tool says
 * it: "letter.wmc: not a WordMARC document". */
const char *wmc_error_message(const wmc_error *error);
/* Frees an error; NULL is allowed. */
void wmc_error_free(wmc_error *error);

/* ------------------------------------------------------------- documents */

typedef struct wmc_document wmc_document;

/* How a document given by callbacks is read. */
typedef struct wmc_io {
    size_t size; /* sizeof(wmc_io) */
    /* Reads up to `count` bytes into `buffer`.  Returns how many it read,
     * 0 at the end of the input, or -1 on an error (the call in progress
     * then fails with WMC_CANNOT_READ). */
    ptrdiff_t (*read)(void *user, void *buffer, size_t count);
    /* Moves to `offset` bytes from the start (`whence` 0, SEEK_SET) or from
     * the end (`whence` 2, SEEK_END, to learn the input's size) and returns
     * the new position from the start, or -1 when it cannot, as lseek()
     * does.  NULL for an input that can only be read once, in order (a
     * socket, a pipe, an archive member): the library then keeps what it
     * reads in an unnamed temporary file, so that the document can be read
     * again. */
    int64_t (*seek)(void *user, int64_t offset, int whence);
    /* Called once, at wmc_document_close(); may be NULL. */
    void (*close)(void *user);
    void *user;
} wmc_io;

/* Opens the `size` bytes at `data`.  They are not copied: they must stay
 * as they are until the document is closed. */
wmc_status wmc_document_open_memory(const void *data, size_t size, wmc_document **document,
                                    wmc_error **error);

/* Opens the file open on `fd`, which stays the caller's (it is not
 * closed) and must stay open until the document is closed.  A regular
 * file is read from its start with pread(), whatever its offset; anything
 * else (a pipe, a socket) is read from where it stands to its end, once,
 * and kept in an unnamed temporary file.  A directory or a device fails
 * with WMC_CANNOT_READ. */
wmc_status wmc_document_open_fd(int fd, wmc_document **document, wmc_error **error);

/* Opens a document read through `io`, which is copied; io->user must stay
 * valid until the document is closed.  io->read is required.  Without
 * io->seek the input is read to its end here.  When the open fails,
 * io->close is not called: the caller still owns io->user. */
wmc_status wmc_document_open_io(const wmc_io *io, wmc_document **document, wmc_error **error);

/* Closes a document and frees everything it holds; NULL is allowed. */
void wmc_document_close(wmc_document *document);

/* --------------------------------------------------------------- options */

typedef enum wmc_format {
    WMC_FORMAT_TEXT = 1,      /* plain UTF-8 text, laid out in columns (`wordmarc text`) */
    WMC_FORMAT_HTML = 2,      /* one standalone HTML5 page (`wordmarc html`) */
    WMC_FORMAT_JSON = 3,      /* metadata and text in one JSON object (`wordmarc json`) */
    WMC_FORMAT_JSON_TIKA = 4, /* the same in Tika's shape (`wordmarc json --tika`) */
    WMC_FORMAT_ODT = 5,       /* an OpenDocument text (`wordmarc odt`) */
    WMC_FORMAT_EPUB = 6,      /* an EPUB 3 book (`wordmarc epub`) */
    WMC_FORMAT_META = 7       /* the metadata as one JSON line (`wordmarc meta`) */
} wmc_format;

typedef enum wmc_page_size { WMC_PAGE_LETTER = 0, WMC_PAGE_A4 = 1 } wmc_page_size;

/* What a conversion is asked for.  Fill it with wmc_options_init(), then
 * change what differs.  A NULL options pointer means the defaults. */
typedef struct wmc_options {
    size_t size;             /* sizeof(wmc_options) */
    const char *encoding;    /* the single-byte character set of the text; NULL: "ISO-8859-1" */
    unsigned width;          /* text: the column to wrap at, 0 for one line a paragraph; 80 */
    int unicode;             /* text: no-break spaces and special hyphens as those characters; 0 */
    int line_spacing;        /* text: the line spacing as blank lines; 0 */
    const char *lang;        /* html, epub: the language tag; NULL or "" for none */
    wmc_page_size page_size; /* odt: the page; WMC_PAGE_LETTER */
    /* html, epub: the title; json, meta: the "path" member.  The tool
     * gives the input's name as it was given; NULL: as for standard input. */
    const char *name;
    /* odt, epub: the time the package's entries carry, in seconds since
     * 1970; -1 (the default) for SOURCE_DATE_EPOCH when it is set, else
     * now, as the tool does. */
    int64_t package_time;
} wmc_options;

/* Sets every member to its default and `size` to sizeof(wmc_options).
 * It is a macro: wmc_options_init_sized() fills the structure only as far
 * as the program's own sizeof(wmc_options) reaches, so that a newer
 * library, whose structure has more members, never writes past an older
 * program's. */
#define wmc_options_init(options) wmc_options_init_sized((options), sizeof *(options))
/* Sets the members of `options` that lie within its first `size` bytes to
 * their defaults, and `size` to that many bytes (at most the library's own
 * sizeof(wmc_options)).  Nothing is written when `size` does not reach
 * past the `size` member. */
void wmc_options_init_sized(wmc_options *options, size_t size);

/* ------------------------------------------------------------ converting */

typedef enum wmc_confidence {
    WMC_CONFIDENCE_NO = 0,     /* the bytes do not read as WordMARC records */
    WMC_CONFIDENCE_WEAK = 1,   /* some of the structure, not enough to act on */
    WMC_CONFIDENCE_LIKELY = 2, /* framing and format block hold */
    WMC_CONFIDENCE_CERTAIN = 3 /* every check holds */
} wmc_confidence;

typedef enum wmc_damage {
    WMC_DAMAGE_NONE = 0,       /* the records chain from the first byte to the last */
    WMC_DAMAGE_CUT_SHORT = 1,  /* the last record runs past the end of the input */
    WMC_DAMAGE_BAD_LENGTH = 2, /* a record length no writer gives */
    WMC_DAMAGE_TRAILING = 3    /* bytes after the last record that are no record */
} wmc_damage;

/* What a conversion found besides its output: what the tool warns of. */
typedef struct wmc_report {
    size_t size;            /* sizeof(wmc_report), set by the caller */
    uint64_t bytes_written; /* the output's size */
    /* Characters written as U+FFFD because the character set leaves their
     * bytes undefined, and a set that defines them all (NULL when there
     * were none, or no set does). */
    uint64_t undefined_chars;
    const char *suggested_encoding;
    /* How surely the input's framing reads as WordMARC, judged from the
     * bytes the conversion read.  A document that converts but reads only
     * WMC_CONFIDENCE_WEAK is the tool's weak-framing warning. */
    wmc_confidence confidence;
    /* The whole input's framing: damage, the offset it begins at, and one
     * phrase naming what and where ("" when none). */
    wmc_damage damage;
    uint64_t damage_offset;
    const char *damage_reason;
    /* The input goes on past the 4 GiB - 1 bytes the filter can address;
     * only those were converted. */
    int truncated;
} wmc_report;

/* Called with each piece of the output, in order.  Returns 0 to go on;
 * anything else stops the conversion, which then fails with
 * WMC_CANNOT_WRITE. */
typedef int (*wmc_write_fn)(void *user, const void *data, size_t size);

/* Converts `document` into `format`, handing the output to `write_fn` as
 * it is made, in pieces of at most 1 MiB.  `options` may be NULL; members
 * a format does not use are ignored.  `report`, when not NULL, receives
 * what the conversion found.  A document may be converted more than once,
 * into the same or other formats.  Fails with WMC_NOT_WORDMARC when the
 * filter does not open the document (no byte has then been written),
 * WMC_BAD_OPTION for an unknown format, character set, page size or
 * language tag, and with the other statuses as their names say; output
 * already written is then incomplete. */
wmc_status wmc_convert(wmc_document *document, wmc_format format, const wmc_options *options,
                       wmc_write_fn write_fn, void *user, wmc_report *report, wmc_error **error);

/* The same, writing into the descriptor `fd` with write(2) (not closed);
 * a write that fails is WMC_CANNOT_WRITE.  A pipe whose reader has gone
 * raises SIGPIPE, as write(2) does, unless the caller ignores it. */
wmc_status wmc_convert_to_fd(wmc_document *document, wmc_format format, const wmc_options *options,
                             int fd, wmc_report *report, wmc_error **error);

/* --------------------------------------------------------------- probing */

/* Whether a document is WordMARC, as `wordmarc probe` says it. */
typedef struct wmc_probe_result {
    size_t size;     /* sizeof(wmc_probe_result), set by the caller */
    int is_wordmarc; /* confidence at least likely, and the filter opens it */
    wmc_confidence confidence;
    /* "application/x-wordmarc", or what `wordmarc probe --mime-type` calls
     * anything else ("inode/x-empty", "application/octet-stream", ...). */
    const char *media_type;
    /* The findings behind the confidence, one short phrase each. */
    size_t reason_count;
    const char *const *reasons;
} wmc_probe_result;

/* Judges `document` from its first 64 KiB and, when they look like
 * WordMARC, the filter's open.  `encoding` (NULL: ISO-8859-1) says which
 * bytes are text.  A document that is not WordMARC is an answer, not a
 * failure: only an unreadable input fails. */
wmc_status wmc_probe(wmc_document *document, const char *encoding, wmc_probe_result *result,
                     wmc_error **error);

/* -------------------------------------------------------------- metadata */

/* What an archive keeps of a document besides its text: the members of
 * `wordmarc meta`'s JSON line (WMC_FORMAT_META writes that line itself). */
typedef struct wmc_meta {
    size_t size;         /* sizeof(wmc_meta), set by the caller */
    uint64_t input_size; /* bytes */
    char sha256[65];     /* of every byte, in lower-case hex */
    int is_wordmarc;     /* as wmc_probe says */
    wmc_confidence confidence;
    const char *media_type;
    const char *encoding; /* the character set it was read in */
    /* The filter read it: the figures below hold (else they are 0). */
    int read;
    uint64_t paragraphs; /* holding at least one word */
    uint64_t words;
    uint64_t characters;    /* blanks included, tabs and breaks not */
    size_t attribute_count; /* the attributes switched on, by name ("bold"), in id order */
    const char *const *attributes;
    uint64_t rulers;         /* tab rulers with different stops */
    int aligned_tabs;        /* a ruler holds a stop aligned on a character */
    uint64_t unmapped_bytes; /* characters the set has no character for */
    wmc_damage damage;       /* the whole input's framing, as in wmc_report */
    uint64_t damage_offset;
    const char *damage_reason;
    const char *filter_version; /* "" when the filter does not say */
} wmc_meta;

/* Reads `document`'s metadata in one pass: the verdict, the checksum, the
 * figures and the framing.  `encoding` as for wmc_probe.  Only an
 * unreadable input or a filter problem fails. */
wmc_status wmc_read_meta(wmc_document *document, const char *encoding, wmc_meta *meta,
                         wmc_error **error);

#ifdef __cplusplus
}
#endif

#endif
