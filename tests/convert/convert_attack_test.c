/* SPDX-License-Identifier: MIT */
/*
 * libwordmarc-convert used as a careless or hostile embedder uses it:
 * callbacks that lie or fail, descriptors that are no documents, option and
 * result structures of another size than this header's, one document
 * converted again and again, and a large document from memory with the
 * memory the conversion takes measured.  Every call must come back with
 * the status it names, write nothing past what the caller gave, and never
 * pass off a failure as success.
 *
 *   convert_attack_test --letter LETTER [--big DOCUMENT]
 */
#define _XOPEN_SOURCE 700

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "wordmarc/convert.h"

/* Puts one sample document through the conversion library under conditions that go wrong, and
   counts each departure from the expected status or bytes. main loads the document into letter and
   converts it from memory into want_text before any check runs, because later checks compare
   against those bytes. Some checks then open documents of their own over misbehaving callbacks or
   odd descriptors; the others share the document main opened. Most conversions go through convert,
   which gathers the output with collect and compares the status with the error object. A failed
   check is reported through fail and the run goes on, so the exit status reflects the whole run. */
static int failures;

/* Reports and returns, so a caller that cannot go on has to leave by itself. A null detail drops
   the colon and the text after it. */
static void fail(const char *what, const char *detail) {
    ++failures;
    fprintf(stderr, "FAIL %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
}

/* The holder owns data and frees it. All zeros is a valid empty buffer, because realloc of a null
   pointer allocates afresh. */
typedef struct {
    unsigned char *data;
    size_t size;
    size_t pieces; /* calls of the write callback */
} buffer;

/* Serves as the library's write callback, where a nonzero return refuses the piece, and as the
   append step of read_file. The grown block goes into its own variable first, so that a failed
   realloc leaves the old bytes still owned by the buffer. */
static int collect(void *user, const void *data, size_t size) {
    buffer *b = user;
    unsigned char *grown = realloc(b->data, b->size + size);
    if (!grown) return 1;
    memcpy(grown + b->size, data, size);
    b->data = grown;
    b->size += size;
    ++b->pieces;
    return 0;
}

/* Appends to what the buffer already holds. An empty file counts as a failure, since the checks
   need some input to work on. */
static int read_file(const char *path, buffer *into) {
    FILE *f = fopen(path, "rb");
    if (!f) return -1;
    unsigned char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) collect(into, chunk, n);
    /* The error flag has to be taken before fclose, after which the stream may not be touched. */
    int bad = ferror(f);
    fclose(f);
    return bad || into->size == 0 ? -1 : 0;
}

/* Sizes are compared first, so memcmp sees equal lengths, and two empty buffers match without
   their possibly null data being looked at. */
static int same(const buffer *a, const buffer *b) {
    return a->size == b->size && (a->size == 0 || memcmp(a->data, b->data, a->size) == 0);
}

/* Converts `doc` into `format`; the output in `out` (freed first). */
static wmc_status convert(wmc_document *doc, wmc_format format, const wmc_options *o, buffer *out,
                          char *message, size_t room) {
    /* The old output is released here, so one buffer can serve several rounds. It must therefore
       start out zeroed, as free gets its pointer on the very first call too. */
    free(out->data);
    memset(out, 0, sizeof *out);
    wmc_error *error = NULL;
    wmc_status status = wmc_convert(doc, format, o, collect, out, NULL, &error);
    /* The text is copied out, cut to the room given, because the error object that holds it is
       freed before this function returns. */
    snprintf(message, room, "%s", wmc_error_message(error));
    /* Success must come without an error object and a failure with one. Comparing the two truth
       values catches a mismatch in either direction. */
    if ((status == WMC_OK) != (error == NULL))
        fail(wmc_error_message(error), "status and error disagree");
    wmc_error_free(error);
    return status;
}

/* Filled once by main and freed at its end. The checks in between borrow these bytes, some through
   a copied structure that shares the same data pointer. */
static buffer letter;
static buffer want_text; /* the letter as text, from memory */

/* -------------------------------------------------- read and seek callbacks */

enum read_lie { READS_TRUE, READS_TOO_MUCH, READS_MINUS_TWO, READS_NOTHING_AFTER_SEEK };
/* The last three values change just the answer to SEEK_END; seeks to a position still work.
   SEEKS_NONE is not handled by source_seek at all: it makes the io structure carry no seek
   callback. */
enum seek_lie { SEEKS_TRUE, SEEKS_NONE, SIZE_10_GIB, SIZE_0, SEEK_END_FAILS };

/* The input behind the two callbacks. The bytes are borrowed, and at is the read position, which
   stays between 0 and their size. Moving to a position sets seeked, which is what switches on
   READS_NOTHING_AFTER_SEEK. */
typedef struct {
    const buffer *bytes;
    size_t at;
    enum read_lie reads;
    enum seek_lie seeks;
    int seeked;
} source;

static ptrdiff_t source_read(void *user, void *into, size_t count) {
    source *s = user;
    /* The lies that return no data come first, so neither the caller's memory nor the position
       changes. */
    if (s->reads == READS_MINUS_TWO) return -2;
    if (s->reads == READS_NOTHING_AFTER_SEEK && s->seeked) return 0;
    /* The subtraction cannot wrap, because reads stop at the size and source_seek refuses a
       position beyond it. */
    size_t left = s->bytes->size - s->at;
    size_t n = count < left ? count : left;
    memcpy(into, s->bytes->data + s->at, n);
    s->at += n;
    /* Claims a byte more than it was asked for (and wrote). */
    if (s->reads == READS_TOO_MUCH && n > 0) return (ptrdiff_t)count + 1;
    /* At the end of the bytes n is 0 and even READS_TOO_MUCH arrives here, so the end of the input
       is reported truthfully. */
    return (ptrdiff_t)n;
}

/* Handles SEEK_END by itself and takes any other whence as a position counted from the start. */
static int64_t source_seek(void *user, int64_t offset, int whence) {
    source *s = user;
    if (whence == SEEK_END) {
        switch (s->seeks) {
        /* The cast comes before the shift because 10 << 30 is 10737418240, more than a 32-bit int
           holds. The false sizes return without moving the position. */
        case SIZE_10_GIB: return (int64_t)10 << 30;
        case SIZE_0: return 0;
        case SEEK_END_FAILS: return -1;
        default: break;
        }
        /* Asking for the size this way does not set seeked, so READS_NOTHING_AFTER_SEEK begins
           with the first move to a position, not with the size query. */
        s->at = s->bytes->size;
        return (int64_t)s->at;
    }
    /* The sign is tested before the cast, which would turn a negative offset into a huge one. An
       offset equal to the size is allowed and makes the next read return 0. */
    if (offset < 0 || (uint64_t)offset > s->bytes->size) return -1;
    s->at = (size_t)offset;
    s->seeked = 1;
    return offset;
}

/* One row of hostile_callbacks. When open is not WMC_OK the conversion is never tried, and the
   value in conversion has no effect. */
typedef struct {
    const char *what;
    enum read_lie reads;
    enum seek_lie seeks;
    size_t cut; /* the input ends after this many bytes; 0 for all */
    wmc_status open;
    /* The conversion's status; WMC_OK also asks for the bytes the same
     * input gives from memory. */
    wmc_status conversion;
} source_case;

/* The rows pair the same lie with and without a seek, because that decides where it must show.
   Without a seek the input is read at the open, so a bad read fails there with WMC_CANNOT_READ.
   With a seek the open succeeds and the conversion has to report it. */
static const source_case source_cases[] = {
    {"true callbacks, seeking", READS_TRUE, SEEKS_TRUE, 0, WMC_OK, WMC_OK},
    {"true callbacks, spooled", READS_TRUE, SEEKS_NONE, 0, WMC_OK, WMC_OK},
    {"reads more than asked, seeking", READS_TOO_MUCH, SEEKS_TRUE, 0, WMC_OK, WMC_CANNOT_READ},
    {"reads more than asked, spooled", READS_TOO_MUCH, SEEKS_NONE, 0, WMC_CANNOT_READ, WMC_OK},
    {"read returns -2, seeking", READS_MINUS_TWO, SEEKS_TRUE, 0, WMC_OK, WMC_CANNOT_READ},
    {"read returns -2, spooled", READS_MINUS_TWO, SEEKS_NONE, 0, WMC_CANNOT_READ, WMC_OK},
    {"read gives nothing after a seek", READS_NOTHING_AFTER_SEEK, SEEKS_TRUE, 0, WMC_OK,
     WMC_CANNOT_READ},
    {"seek says 10 GiB", READS_TRUE, SIZE_10_GIB, 0, WMC_OK, WMC_CANNOT_READ},
    {"seek fails at SEEK_END only", READS_TRUE, SEEK_END_FAILS, 0, WMC_CANNOT_READ, WMC_OK},
    {"cut short, seeking", READS_TRUE, SEEKS_TRUE, 300, WMC_OK, WMC_OK},
    {"cut short, spooled", READS_TRUE, SEEKS_NONE, 300, WMC_OK, WMC_OK},
};

/* For each row, opens a document over the callbacks, checks the open, then converts it twice and
   compares the result with a document opened from memory over the same bytes. */
static void hostile_callbacks(void) {
    for (size_t i = 0; i < sizeof source_cases / sizeof source_cases[0]; ++i) {
        const source_case *c = &source_cases[i];
        /* Copies the structure, not the bytes. Shortening size to 300 for a cut row leaves letter
           whole, and data must not be freed through this copy. */
        buffer bytes = letter;
        if (c->cut && c->cut < bytes.size) bytes.size = c->cut;
        source s = {&bytes, 0, c->reads, c->seeks, 0};
        wmc_io io;
        io.size = sizeof io;
        io.read = source_read;
        /* A null seek is how a row asks for the route without positions. */
        io.seek = c->seeks == SEEKS_NONE ? NULL : source_seek;
        io.close = NULL;
        io.user = &s;
        wmc_document *doc = NULL;
        wmc_error *error = NULL;
        wmc_status opened = wmc_document_open_io(&io, &doc, &error);
        char detail[600];
        /* Formatted even when the open went as expected, because the message is gone once the
           error is freed on the next statement. */
        snprintf(detail, sizeof detail, "open: status %d, not %d (%s)", (int)opened, (int)c->open,
                 wmc_error_message(error));
        wmc_error_free(error);
        if (opened != c->open) fail(c->what, detail);
        /* Without a document there is nothing to convert or close, whether the failure was the
           expected one or not. */
        if (opened != WMC_OK) continue;

        /* What the same bytes give from memory. */
        wmc_document *truth = NULL;
        /* want_text cannot serve as the reference here: a row cut to 300 bytes must be compared
           with what those 300 bytes give. */
        wmc_document_open_memory(bytes.data, bytes.size, &truth, NULL);
        buffer want = {0}, got = {0};
        char message[512];
        wmc_status want_status = convert(truth, WMC_FORMAT_TEXT, NULL, &want, message,
                                         sizeof message);
        wmc_document_close(truth);
        /* Twice: a failed reading is not forgotten, a sound one is repeated. */
        for (int round = 0; round < 2; ++round) {
            wmc_status status = convert(doc, WMC_FORMAT_TEXT, NULL, &got, message, sizeof message);
            if (status != c->conversion) {
                snprintf(detail, sizeof detail, "round %d: status %d, not %d (%s)", round,
                         (int)status, (int)c->conversion, message);
                fail(c->what, detail);
            } else if (status == WMC_OK && !same(&got, &want)) {
                snprintf(detail, sizeof detail,
                         "round %d: %zu bytes, not the %zu the same input gives from memory", round,
                         got.size, want.size);
                fail(c->what, detail);
            } else if (status == WMC_OK && want_status != WMC_OK) {
                /* Reached when the bytes agree but the memory route reported a failure, for
                   example with the same partial output on both sides. */
                fail(c->what, "converted what memory does not");
            }
        }
        free(want.data);
        free(got.data);
        wmc_document_close(doc);
    }
}

/* A seek that says the input is empty: the reads show otherwise, and
 * either way nothing may be converted that is not there. */
static void size_zero(void) {
    /* The source holds the whole letter while its SEEK_END answer is 0. */
    source s = {&letter, 0, READS_TRUE, SIZE_0, 0};
    wmc_io io = {sizeof io, source_read, source_seek, NULL, &s};
    wmc_document *doc = NULL;
    if (wmc_document_open_io(&io, &doc, NULL) != WMC_OK) {
        fail("seek says 0", "the open failed");
        return;
    }
    buffer got = {0};
    char message[512];
    wmc_status status = convert(doc, WMC_FORMAT_TEXT, NULL, &got, message, sizeof message);
    if (status == WMC_OK && !same(&got, &want_text))
        fail("seek says 0", "converted into other bytes than the document's");
    /* A failed conversion is accepted as well, provided it gave up before handing out its first
       byte. */
    if (status != WMC_OK && got.size != 0) fail("seek says 0", "failed after writing");
    free(got.data);
    wmc_document_close(doc);
}

/* ----------------------------------------------------------- descriptors */

static void descriptors(void) {
    /* The conversion column matters just for a row whose open succeeds, which here is the socket. */
    typedef struct {
        const char *what;
        int fd;
        wmc_status open, conversion;
    } fd_case;
    /* The value -1 marks a descriptor that could not be made. The loop below reports such a row,
       and the clean-up at the end passes over it. */
    int sockets[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sockets) == 0) {
        /* The letter is small: it fits the socket's buffer at once. */
        if (write(sockets[1], letter.data, letter.size) != (ssize_t)letter.size)
            fail("writing into a socket", strerror(errno));
        /* Ends the stream after the letter. Without it a reader that waits for the end of input on
           the other socket would block. */
        shutdown(sockets[1], SHUT_WR);
    }
    char scratch[] = "/tmp/wordmarc-attack-XXXXXX";
    int scratch_fd = mkstemp(scratch);
    int write_only = -1;
    if (scratch_fd >= 0) {
        if (write(scratch_fd, letter.data, letter.size) != (ssize_t)letter.size)
            fail("writing a scratch file", strerror(errno));
        /* mkstemp opens for reading and writing, so the file is closed and opened again to get a
           descriptor that can only write. */
        close(scratch_fd);
        write_only = open(scratch, O_WRONLY);
    }
    /* Removes the name at once. The file itself lives on until write_only is closed, so nothing is
       left in /tmp afterwards. */
    unlink(scratch);
    int dir = open("/", O_RDONLY | O_DIRECTORY);
    /* This device has no end, so the open is expected to refuse it; reading it until the end of
       input would not finish. */
    int zero = open("/dev/zero", O_RDONLY);
    int pipes[2] = {-1, -1};
    if (pipe(pipes) != 0) fail("pipe", strerror(errno));
    /* A number far above any this process opens, closed. */
    int closed_fd = 900;
    /* Makes the number invalid even if the process inherited it open. The result is ignored
       because a number that was already closed is just as good. */
    close(closed_fd);
    const fd_case cases[] = {
        {"a directory", dir, WMC_CANNOT_READ, WMC_OK},
        {"/dev/zero", zero, WMC_CANNOT_READ, WMC_OK},
        {"a socket", sockets[0], WMC_OK, WMC_OK},
        {"a write-only descriptor", write_only, WMC_CANNOT_READ, WMC_OK},
        {"the writing end of a pipe", pipes[1], WMC_CANNOT_READ, WMC_OK},
        {"a closed descriptor", closed_fd, WMC_CANNOT_READ, WMC_OK},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const fd_case *c = &cases[i];
        /* A descriptor that could not be set up counts as a failure, so that no row is silently
           left untested. */
        if (c->fd < 0 && c->fd != closed_fd) {
            fail(c->what, "could not be made");
            continue;
        }
        wmc_document *doc = NULL;
        wmc_error *error = NULL;
        wmc_status opened = wmc_document_open_fd(c->fd, &doc, &error);
        char detail[600];
        snprintf(detail, sizeof detail, "status %d, not %d (%s)", (int)opened, (int)c->open,
                 wmc_error_message(error));
        wmc_error_free(error);
        if (opened != c->open) fail(c->what, detail);
        if (opened != WMC_OK) continue;
        buffer got = {0};
        char message[512];
        wmc_status status = convert(doc, WMC_FORMAT_TEXT, NULL, &got, message, sizeof message);
        if (status != c->conversion || (status == WMC_OK && !same(&got, &want_text)))
            fail(c->what, message);
        free(got.data);
        wmc_document_close(doc);
    }
    /* The descriptors remain the test's to close, and that happens after the documents opened over
       them are closed. closed_fd is left out. */
    int fds[] = {sockets[0], sockets[1], write_only, dir, zero, pipes[0], pipes[1]};
    for (size_t i = 0; i < sizeof fds / sizeof fds[0]; ++i)
        if (fds[i] >= 0) close(fds[i]);
}

/* ---------------------------------------------------------------- writes */

typedef struct {
    buffer out;
    size_t fail_at; /* the piece (from 1) whose write fails */
} failing;

/* The pieces taken so far plus one is the number of the current call. With fail_at 3, two pieces
   are collected and the third is refused. A refused piece is not counted, so a repeated attempt
   would be refused too. */
static int fail_a_piece(void *user, const void *data, size_t size) {
    failing *f = user;
    if (f->out.pieces + 1 == f->fail_at) return 1;
    return collect(&f->out, data, size);
}

/* Converts each format once in full to learn how many pieces it writes, then again with the first
   and the last of them refused. */
static void failing_writes(wmc_document *doc) {
    static const wmc_format formats[] = {WMC_FORMAT_TEXT, WMC_FORMAT_HTML, WMC_FORMAT_JSON,
                                         WMC_FORMAT_ODT,  WMC_FORMAT_EPUB, WMC_FORMAT_META};
    for (size_t i = 0; i < sizeof formats / sizeof formats[0]; ++i) {
        buffer whole = {0};
        char message[512];
        wmc_status status = convert(doc, formats[i], NULL, &whole, message, sizeof message);
        /* A format answered with WMC_UNAVAILABLE is passed over and not counted as a failure. */
        if (status == WMC_UNAVAILABLE) continue;
        if (status != WMC_OK || whole.pieces == 0) {
            fail("a whole conversion", message);
            continue;
        }
        /* The first piece and the last. */
        size_t at[2] = {1, whole.pieces};
        /* When the whole output came in a single piece, both rounds refuse that same write. */
        for (int k = 0; k < 2; ++k) {
            failing f = {{0}, at[k]};
            wmc_error *error = NULL;
            status = wmc_convert(doc, formats[i], NULL, fail_a_piece, &f, NULL, &error);
            /* The returned status and the one stored in the error object must both name the write.
               Refusing the last piece shows whether a failure is still noticed when nearly
               everything has been delivered. */
            if (status != WMC_CANNOT_WRITE || wmc_error_status(error) != WMC_CANNOT_WRITE) {
                char detail[600];
                snprintf(detail, sizeof detail, "format %d, piece %zu of %zu: status %d (%s)",
                         (int)formats[i], at[k], whole.pieces, (int)status,
                         wmc_error_message(error));
                fail("a write callback that fails", detail);
            }
            wmc_error_free(error);
            free(f.out.data);
        }
        free(whole.data);
    }
}

/* ---------------------------------------------------- structures' sizes */

/* Options of an older caller end before `lang`: what lies past them is
 * not read (here it would be refused), the rest takes its default. */
static void options_sizes(wmc_document *doc) {
    wmc_options o;
    wmc_options_init(&o);
    /* Differs from the default of 80, so equal output below also shows that a width inside the
       shortened or enlarged structure is still honoured. */
    o.width = 40;
    buffer want = {0}, got = {0};
    char message[512];
    convert(doc, WMC_FORMAT_TEXT, &o, &want, message, sizeof message);
    o.size = offsetof(wmc_options, lang);
    o.lang = "not a tag";
    o.page_size = (wmc_page_size)99;
    if (convert(doc, WMC_FORMAT_TEXT, &o, &got, message, sizeof message) != WMC_OK ||
        !same(&got, &want))
        fail("options of an older caller", message);

    /* A newer caller's: members this library does not know are refused
     * unless they hold zeros (what their defaults are). */
    struct {
        /* Places extra bytes behind the known options, inside the size that will be claimed for
           them. */
        wmc_options o;
        unsigned char later[16];
    } newer;
    /* Clears the extra bytes and any padding before them, which the claimed size covers as well. */
    memset(&newer, 0, sizeof newer);
    wmc_options_init(&newer.o);
    newer.o.width = 40;
    /* Set after wmc_options_init, so that the call cannot put its own size back. */
    newer.o.size = sizeof newer;
    if (convert(doc, WMC_FORMAT_TEXT, &newer.o, &got, message, sizeof message) != WMC_OK ||
        !same(&got, &want))
        fail("options of a newer caller, unknown members zero", message);
    /* One nonzero byte among the sixteen has to be enough for WMC_BAD_OPTION, and the refusal must
       come before any output. */
    newer.later[5] = 1;
    if (convert(doc, WMC_FORMAT_TEXT, &newer.o, &got, message, sizeof message) != WMC_BAD_OPTION ||
        got.size != 0)
        fail("options of a newer caller, an unknown member set", message);
    free(want.data);
    free(got.data);
}

/* Nonzero, so that zeros written past the end by a clearing step show up too. */
#define GUARD 0xA5
/* Must be larger than wmc_meta. The declaration below gives its array a size of -1 otherwise,
   which stops the compilation. */
#define ROOM 512
/* The block holds every result structure. */
extern char block_holds_every_result[sizeof(wmc_meta) < ROOM ? 1 : -1];

/* Whether what a call wrote into `block` stayed inside its first `size`
 * bytes. */
static void guarded(const char *what, const unsigned char *block, size_t size) {
    /* Stops at the first changed byte, since one overrun would otherwise give hundreds of reports. */
    for (size_t i = size; i < ROOM; ++i)
        if (block[i] != GUARD) {
            char detail[64];
            snprintf(detail, sizeof detail, "size %zu, byte %zu written", size, i);
            fail(what, detail);
            return;
        }
}

/* Calls the three functions that fill a result structure, each with a block that claims to be
   smaller than the real structure. The rows of sizes stand in the order of the switch below. One
   size ends ten bytes into sha256, so a limit in the middle of a member is covered as well. */
static void result_sizes(wmc_document *doc) {
    /* Each result structure with sizes from none to its own. */
    const size_t sizes[][3] = {
        {0, offsetof(wmc_report, undefined_chars), offsetof(wmc_report, damage_reason)},
        {0, offsetof(wmc_probe_result, confidence), offsetof(wmc_probe_result, reasons)},
        {0, offsetof(wmc_meta, sha256) + 10, offsetof(wmc_meta, filter_version)},
    };
    for (size_t kind = 0; kind < 3; ++kind)
        for (size_t k = 0; k < 3; ++k) {
            unsigned char block[ROOM];
            /* The whole block is filled first and the claimed size is then written over its first
               bytes, where the structures keep it. */
            memset(block, GUARD, sizeof block);
            size_t size = sizes[kind][k];
            memcpy(block, &size, sizeof size);
            wmc_status status = WMC_OK;
            buffer out = {0};
            const char *what = "";
            switch (kind) {
            case 0:
                what = "wmc_report";
                status = wmc_convert(doc, WMC_FORMAT_TEXT, NULL, collect, &out,
                                     (wmc_report *)(void *)block, NULL);
                break;
            case 1:
                what = "wmc_probe_result";
                status = wmc_probe(doc, NULL, (wmc_probe_result *)(void *)block, NULL);
                break;
            default:
                what = "wmc_meta";
                status = wmc_read_meta(doc, NULL, (wmc_meta *)(void *)block, NULL);
            }
            free(out.data);
            if (status != WMC_OK) fail(what, "failed");
            /* The size member was written by the test itself, so the guarded part begins after it.
               With an 8-byte size_t, a claimed size of 0 is checked from byte 8 on. */
            guarded(what, block, size < sizeof size ? sizeof size : size);
        }
}

/* ---------------------------------------------------- again and again */

static void again(wmc_document *doc) {
    /* Text comes first, between other formats and last, so that anything another conversion leaves
       behind in the document would show in it. */
    static const wmc_format order[] = {WMC_FORMAT_TEXT, WMC_FORMAT_HTML, WMC_FORMAT_META,
                                       WMC_FORMAT_TEXT, WMC_FORMAT_JSON, WMC_FORMAT_TEXT};
    char message[512];
    for (size_t i = 0; i < sizeof order / sizeof order[0]; ++i) {
        buffer got = {0};
        wmc_status status = convert(doc, order[i], NULL, &got, message, sizeof message);
        if (status != WMC_OK || got.size == 0) fail("converted again", message);
        /* Text alone is compared with a reference; for the other formats it is enough that they
           succeed and write something. */
        if (order[i] == WMC_FORMAT_TEXT && !same(&got, &want_text))
            fail("converted again", "the text changed");
        free(got.data);
    }
}

/* ------------------------------------------------------------ a large one */

static int discard(void *user, const void *data, size_t size) {
    (void)data;
    *(uint64_t *)user += size;
    /* The bytes are counted and dropped, so the output itself adds nothing to the measured peak. */
    return 0;
}

/* ru_maxrss is the highest resident size the process has reached, in KiB on Linux. It does not
   fall when memory is freed, so a difference of two readings shows growth beyond every earlier
   peak. */
static long peak_kib(void) {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

/* The conversion of a document in memory adds no more than 64 MiB to
 * the process's peak, however large the document. */
static void large_from_memory(const char *path) {
    /* Read into one block of its size: a growing buffer would leave a
     * peak of its own. */
    buffer big = {0};
    FILE *f = fopen(path, "rb");
    if (f && fseeko(f, 0, SEEK_END) == 0) {
        big.size = (size_t)ftello(f);
        /* Asks for at least one byte, because malloc(0) may return null, which would look like a
           lack of memory. */
        big.data = malloc(big.size ? big.size : 1);
        rewind(f);
        /* A short read is turned into size 0, so that every way of failing to load the file ends
           in the one check below. */
        if (!big.data || fread(big.data, 1, big.size, f) != big.size) big.size = 0;
    }
    if (f) fclose(f);
    if (big.size == 0) {
        fail("reading", path);
        free(big.data);
        return;
    }
    /* Every page of the input touched before the measure starts. */
    unsigned sum = 0;
    /* One byte from each 4096 is enough to bring its page in. The sum is printed later, which
       gives the loop a result that is used. */
    for (size_t i = 0; i < big.size; i += 4096) sum += big.data[i];
    /* The input already counts in this reading, so the difference is what the conversion adds to
       it. */
    long before = peak_kib();
    wmc_document *doc = NULL;
    uint64_t written = 0;
    /* Begins as a failure, so that an open that fails is caught by the same check as a conversion
       that fails. */
    wmc_status status = WMC_CANNOT_READ;
    if (wmc_document_open_memory(big.data, big.size, &doc, NULL) == WMC_OK)
        status = wmc_convert(doc, WMC_FORMAT_TEXT, NULL, discard, &written, NULL, NULL);
    long after = peak_kib();
    wmc_document_close(doc);
    printf("%zu bytes (%u): %llu bytes of text, the peak grew by %ld KiB\n", big.size, sum & 1,
           (unsigned long long)written, after - before);
    if (status != WMC_OK || written == 0) fail("a large document from memory", "no text");
    /* Both readings are in KiB, so the limit of 64 MiB is 65536. */
    if (after - before > 64 * 1024)
        fail("a large document from memory", "the peak grew past 64 MiB");
    free(big.data);
}

int main(int argc, char **argv) {
    const char *letter_path = NULL, *big = NULL;
    /* Arguments are taken in pairs. An unknown name is skipped with its value, and a last name
       without a value is ignored. */
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--letter"))
            letter_path = argv[i + 1];
        else if (!strcmp(argv[i], "--big"))
            big = argv[i + 1];
    }
    if (!letter_path || read_file(letter_path, &letter) != 0) {
        fprintf(stderr, "usage: convert_attack_test --letter LETTER [--big DOCUMENT]\n");
        return 2;
    }
    /* A write to a pipe or socket that nobody reads then returns an error where the signal would
       have ended the process. */
    signal(SIGPIPE, SIG_IGN);
    wmc_document *doc = NULL;
    char message[512];
    if (wmc_document_open_memory(letter.data, letter.size, &doc, NULL) != WMC_OK ||
        convert(doc, WMC_FORMAT_TEXT, NULL, &want_text, message, sizeof message) != WMC_OK ||
        want_text.size == 0) {
        fprintf(stderr, "FAIL: the letter does not convert: %s\n", message);
        return 1;
    }
    hostile_callbacks();
    size_zero();
    descriptors();
    failing_writes(doc);
    options_sizes(doc);
    result_sizes(doc);
    again(doc);
    /* The document was opened over letter's bytes, so it is closed before they are freed. */
    wmc_document_close(doc);
    if (big) large_from_memory(big);
    free(letter.data);
    free(want_text.data);
    printf("%d failed\n", failures);
    return failures ? 1 : 0;
}
