/* SPDX-License-Identifier: MIT */
/*
 * libwordmarc-convert through its public header alone, in C99: every
 * document (the examples and the generated ones) is converted into every
 * format through memory, a descriptor of a regular file and of a pipe, and
 * read callbacks with and without a seek, and each output must be the
 * bytes the `wordmarc` tool writes for the same input and options.  Then
 * the same conversions from 16 threads at once, one document each, and the
 * failures the header names.
 *
 *   convert_test --tool WORDMARC --dump CORPUS_DUMP --scratch DIR
 *                --examples DIR --plain FILE [--count N]
 */
#define _XOPEN_SOURCE 700

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <stdint.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "wordmarc/convert.h"

/* Checks the library against the command-line tool byte for byte. main has a helper program
   generate documents, loads them with three examples into documents, and runs the tool for each
   document and conversion to fill the want tables. through_every_input then opens each document by
   several routes and sends every result through compare; after that a group of threads repeats the
   conversions from memory, and the refusals are tested last. The documents table is complete
   before the threads start, so they read it without a lock, while the two counters are changed
   under next_lock as long as threads run. */
extern char **environ;

/* The package time both sides give the odt and epub entries. */
#define PACKAGE_TIME 1700000000
/* Must spell the same number as PACKAGE_TIME. The tool gets this text through its environment and
   the library gets the number in its options; if they differed, the dates in the packages would
   not match. */
#define PACKAGE_TIME_TEXT "1700000000"
/* Also the count the barrier waits for. The label in convert_in_thread spells the number out and
   has to change with it. */
#define THREADS 16
/* Fixes the size of the static table. Three places go to the examples, so main accepts a --count
   of up to 509. */
#define MAX_DOCUMENTS 512

static int failures;
/* Counts checks that passed. main subtracts earlier readings from later ones to get the share of
   each phase. */
static unsigned long compared;

/* Prints the first 40 failures and goes on counting the rest, so one broken conversion does not
   flood the output. Threads must hold next_lock when they call it, because the counter is a plain
   int. */
static void fail(const char *what, const char *document, const char *detail) {
    ++failures;
    if (failures <= 40)
        fprintf(stderr, "FAIL %s: %s%s%s\n", what, document, detail ? ": " : "",
                detail ? detail : "");
}

/* ------------------------------------------------------------- buffers */

typedef struct {
    /* Here size is what is filled and room what is allocated. All zeros is a valid empty buffer,
       and the holder frees data. */
    unsigned char *data;
    size_t size;
    size_t room;
} buffer;

/* Returns -1 when memory runs out and leaves the buffer as it was, still owned by its holder. */
static int append(buffer *b, const void *data, size_t size) {
    if (b->size + size > b->room) {
        /* Doubles until the new bytes fit. With 4000 bytes in a room of 4096 and 5000 more to add,
           9000 are needed, so the room goes to 8192 and then 16384. */
        size_t room = b->room ? b->room : 4096;
        while (room < b->size + size) room *= 2;
        unsigned char *grown = realloc(b->data, room);
        if (!grown) return -1;
        b->data = grown;
        b->room = room;
    }
    memcpy(b->data + b->size, data, size);
    b->size += size;
    return 0;
}

/* Fits append to the write callback's signature. Its -1 is nonzero, so a lack of memory stops the
   conversion. */
static int write_to_buffer(void *user, const void *data, size_t size) {
    return append(user, data, size);
}

/* Searches by length because the bytes carry no terminator and may contain zeros, so strstr cannot
   be used. */
static int contains(const buffer *b, const char *text) {
    size_t n = strlen(text);
    /* The length is tested before the subtraction, which would wrap around for a text longer than
       the buffer. */
    for (size_t i = 0; b->data && n <= b->size && i <= b->size - n; ++i)
        if (memcmp(b->data + i, text, n) == 0) return 1;
    return 0;
}

/* Replaces the contents but keeps the allocated room. An empty file is a success with size 0. */
static int read_file(const char *path, buffer *into) {
    FILE *f = fopen(path, "rb");
    if (!f) return -1;
    unsigned char chunk[65536];
    size_t n;
    into->size = 0;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
        if (append(into, chunk, n) != 0) {
            fclose(f);
            return -1;
        }
    /* Read before fclose, after which the stream may not be used. */
    int bad = ferror(f);
    fclose(f);
    return bad ? -1 : 0;
}

/* ----------------------------------------------------------- the cases */

typedef struct {
    /* States one set of options twice: as arguments for the tool and as the members that
       options_for hands to the library. The two must say the same, or the outputs differ for no
       fault of either side. */
    const char *label;
    wmc_format format;
    /* The tool's command and options before the input; NULL ends them. */
    const char *tool[6];
    unsigned width;
    int unicode;
    int line_spacing;
    const char *lang;
    wmc_page_size page;
} conversion;

/* The order matters at both ends. Row 0 must stay plain text, because the descriptor check in
   through_every_input uses it, and the last row must stay meta, because
   failures_as_the_header_says looks there for the hash. Rows whose tool arguments name no width
   carry 80, the library's default. */
static const conversion conversions[] = {
    {"text", WMC_FORMAT_TEXT, {"text", NULL}, 80, 0, 0, NULL, WMC_PAGE_LETTER},
    {"text --width 0",
     WMC_FORMAT_TEXT,
     {"text", "--width", "0", NULL},
     0,
     0,
     0,
     NULL,
     WMC_PAGE_LETTER},
    {"text --width 33 --unicode",
     WMC_FORMAT_TEXT,
     {"text", "--width", "33", "--unicode", NULL},
     33,
     1,
     0,
     NULL,
     WMC_PAGE_LETTER},
    {"text --line-spacing",
     WMC_FORMAT_TEXT,
     {"text", "--line-spacing", NULL},
     80,
     0,
     1,
     NULL,
     WMC_PAGE_LETTER},
    {"html --lang de-CH",
     WMC_FORMAT_HTML,
     {"html", "--lang", "de-CH", NULL},
     80,
     0,
     0,
     "de-CH",
     WMC_PAGE_LETTER},
    {"json", WMC_FORMAT_JSON, {"json", NULL}, 80, 0, 0, NULL, WMC_PAGE_LETTER},
    {"json --tika",
     WMC_FORMAT_JSON_TIKA,
     {"json", "--tika", NULL},
     80,
     0,
     0,
     NULL,
     WMC_PAGE_LETTER},
    {"odt --page-size a4",
     WMC_FORMAT_ODT,
     {"odt", "--page-size", "a4", NULL},
     80,
     0,
     0,
     NULL,
     WMC_PAGE_A4},
    {"epub --lang en",
     WMC_FORMAT_EPUB,
     {"epub", "--lang", "en", NULL},
     80,
     0,
     0,
     "en",
     WMC_PAGE_LETTER},
    {"meta", WMC_FORMAT_META, {"meta", NULL}, 80, 0, 0, NULL, WMC_PAGE_LETTER},
};
/* Follows the table, so a new row also enlarges each document's want array and every loop over the
   conversions. */
#define CONVERSIONS (sizeof conversions / sizeof conversions[0])

/* Starts from the library's defaults and sets what the row names. The strings are borrowed, so
   name must outlive the conversion that uses the result. */
static wmc_options options_for(const conversion *c, const char *name) {
    wmc_options o;
    wmc_options_init(&o);
    o.width = c->width;
    o.unicode = c->unicode;
    o.line_spacing = c->line_spacing;
    o.lang = c->lang;
    o.page_size = c->page;
    /* Callers pass the document's path, which is also what the tool gets as its input, so a name
       that appears in the output is the same on both sides. */
    o.name = name;
    o.package_time = PACKAGE_TIME;
    return o;
}

/* What the tool wrote for one document and conversion. */
typedef struct {
    int status; /* the tool's exit status */
    buffer bytes;
} expected;

/* One input with its reference results. The index into want is the row in conversions. */
typedef struct {
    char path[4096];
    buffer bytes;
    expected want[CONVERSIONS];
} document;

/* Static because the paths alone take 512 times 4096 bytes, which is 2 MiB, and because every
   buffer in it then starts out zeroed. */
static document documents[MAX_DOCUMENTS];
static size_t document_count;
static const char *tool_path;
static const char *scratch;

/* The exit status of the child `pid`, or -1 when it was killed. */
static int wait_for(pid_t pid) {
    int status;
    /* A signal can interrupt the wait while the child still runs, so EINTR means trying again. */
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    /* Exit statuses lie between 0 and 255, so -1 cannot be mistaken for one. */
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/* Runs the tool for `c` on `d`, its standard output into `out`; the exit
 * status, or -1 when it did not start or was killed. */
static int run_tool(const conversion *c, const char *input, const char *out) {
    /* Sixteen places are enough: the program, at most five words from the row, two for -o and its
       file, the input and the closing NULL make ten. */
    const char *argv[16];
    size_t n = 0;
    argv[n++] = tool_path;
    for (size_t i = 0; c->tool[i]; ++i) argv[n++] = c->tool[i];
    /* The two packaged formats are written through -o, so their standard output goes to /dev/null.
       For the others standard output is the result and goes into the file. */
    int packaged = c->format == WMC_FORMAT_ODT || c->format == WMC_FORMAT_EPUB;
    if (packaged) {
        argv[n++] = "-o";
        argv[n++] = out;
    }
    argv[n++] = input;
    argv[n] = NULL;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, packaged ? "/dev/null" : out,
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    /* The tool's messages are dropped; its exit status is all that is judged when it fails. */
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    /* posix_spawn wants pointers to non-const characters but does not change the strings, so the
       cast is harmless to the literals. */
    int spawned = posix_spawn(&pid, tool_path, &actions, NULL, (char *const *)argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    /* pid has a value just when the spawn succeeded, so the wait depends on it. */
    return spawned != 0 ? -1 : wait_for(pid);
}

/* The status the library gives what the tool ended with. */
static int same_status(int tool, wmc_status library, wmc_format format) {
    /* meta describes a document that is not WordMARC and says so in its
     * exit status only. */
    if (format == WMC_FORMAT_META) return library == WMC_OK && (tool == 0 || tool == 1);
    /* Apart from meta, the library's status values are the same numbers as the tool's exit
       statuses. */
    return (int)library == tool;
}

/* Judges one result against the tool's. The status comes first, since bytes mean little when the
   two sides disagree on it, and a result is counted in compared when it matches. */
static void compare(const char *how, const document *d, size_t c, wmc_status status,
                    const buffer *got) {
    char where[512];
    snprintf(where, sizeof where, "%s, %s", conversions[c].label, how);
    const expected *want = &d->want[c];
    if (!same_status(want->status, status, conversions[c].format)) {
        char detail[600];
        snprintf(detail, sizeof detail, "%s: status %d, the tool's %d", where, (int)status,
                 want->status);
        fail("status", d->path, detail);
        return;
    }
    /* Both sides failed in the same way here. What either wrote before failing is not compared, as
       the tool's bytes are not kept for such a run. */
    if (status != WMC_OK) {
        /* A document refused as not WordMARC must not have produced any output, while other
           failures may come after some of it was written. */
        if (got->size != 0 && status == WMC_NOT_WORDMARC)
            fail("bytes written before the open failed", d->path, where);
        ++compared;
        return;
    }
    if (got->size != want->bytes.size ||
        (got->size > 0 && memcmp(got->data, want->bytes.data, got->size) != 0))
        fail("output differs from the tool's", d->path, where);
    else
        ++compared;
}

/* Converts the open `doc` into every conversion and compares them. */
static void convert_all(wmc_document *doc, const document *d, const char *how) {
    /* All rows run on the same open document, so a conversion that disturbed it would show in the
       rows after it. */
    for (size_t c = 0; c < CONVERSIONS; ++c) {
        wmc_options o = options_for(&conversions[c], d->path);
        buffer got = {0};
        wmc_error *error = NULL;
        wmc_report report;
        /* Has to be set before the call, since it tells the library how much of the structure it
           may fill. */
        report.size = sizeof report;
        wmc_status status = wmc_convert(doc, conversions[c].format, &o, write_to_buffer, &got,
                                        &report, &error);
        /* The report is looked at after a success alone; its own count must then agree with what
           the callback received. */
        if (status == WMC_OK && report.bytes_written != got.size)
            fail("report.bytes_written", d->path, conversions[c].label);
        compare(how, d, c, status, &got);
        wmc_error_free(error);
        free(got.data);
    }
}

/* ------------------------------------------------------------ the inputs */

typedef struct {
    FILE *f;
    int fail_reads; /* every read fails */
} stream;

/* A read that got some bytes before an error returns those bytes. The error is reported by a read
   that gets nothing, so no data is lost. */
static ptrdiff_t stream_read(void *user, void *into, size_t count) {
    stream *s = user;
    if (s->fail_reads) return -1;
    size_t n = fread(into, 1, count, s->f);
    return n == 0 && ferror(s->f) ? -1 : (ptrdiff_t)n;
}

/* Passes whence on to the stream and returns the new position, so a seek to SEEK_END answers with
   the size. */
static int64_t stream_seek(void *user, int64_t offset, int whence) {
    stream *s = user;
    if (fseeko(s->f, (off_t)offset, whence) != 0) return -1;
    return (int64_t)ftello(s->f);
}

/* Counts the calls of stream_close, so that through_every_input can tell whether a document called
   it exactly once. */
static int closed;
static void stream_close(void *user) {
    stream *s = user;
    /* Closes the file but leaves the stream structure, which through_every_input frees itself. */
    fclose(s->f);
    ++closed;
}

/* What the writing thread needs: the pipe's writing end, which it closes when done, and the bytes
   it borrows. */
typedef struct {
    int fd;
    const buffer *bytes;
} pipe_feed;

/* Runs in a thread of its own because a document can be larger than a pipe holds. Written from the
   thread that reads afterwards, it would block with nobody to empty the pipe. */
static void *feed_pipe(void *user) {
    pipe_feed *feed = user;
    size_t done = 0;
    /* A write may take just part of the bytes, so the loop goes on from where it stopped. Any
       error but EINTR ends it, and the shortened input then shows in the comparison. */
    while (done < feed->bytes->size) {
        ssize_t n = write(feed->fd, feed->bytes->data + done, feed->bytes->size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += (size_t)n;
    }
    /* Closing the writing end is what tells the reader that the input is over. */
    close(feed->fd);
    return NULL;
}

/* Opens the document in turn from memory, from a file's descriptor, from a pipe and through
   callbacks. A route that fails to open is reported and the next one is still tried. */
static void through_every_input(const document *d) {
    wmc_document *doc = NULL;
    wmc_error *error = NULL;

    if (wmc_document_open_memory(d->bytes.data, d->bytes.size, &doc, &error) != WMC_OK) {
        fail("open_memory", d->path, wmc_error_message(error));
    } else {
        convert_all(doc, d, "memory");
        /* Into a descriptor, once per document: the text. */
        char out[4200];
        snprintf(out, sizeof out, "%s/to-fd.out", scratch);
        int fd = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        wmc_options o = options_for(&conversions[0], d->path);
        /* The descriptor stays the caller's: it is closed here, and the file is then read back
           through its name. */
        wmc_status status = wmc_convert_to_fd(doc, WMC_FORMAT_TEXT, &o, fd, NULL, NULL);
        close(fd);
        buffer got = {0};
        if (read_file(out, &got) != 0) fail("reading back", out, NULL);
        /* The 0 is the plain text row, the one whose options were used above. */
        compare("to a descriptor", d, 0, status, &got);
        free(got.data);
        wmc_document_close(doc);
    }
    wmc_error_free(error);
    /* Cleared after being freed, because a later message must not come from an object that is
       gone. */
    error = NULL;

    int fd = open(d->path, O_RDONLY);
    /* A descriptor that does not stand at the start: read from there all the same. */
    if (fd >= 0 && lseek(fd, 7, SEEK_SET) == 7 &&
        wmc_document_open_fd(fd, &doc, &error) == WMC_OK) {
        convert_all(doc, d, "a regular file's descriptor");
        wmc_document_close(doc);
    } else {
        fail("open_fd", d->path, wmc_error_message(error));
    }
    if (fd >= 0) close(fd);
    wmc_error_free(error);
    error = NULL;

    int ends[2];
    if (pipe(ends) != 0) {
        fail("pipe", d->path, strerror(errno));
    } else {
        pipe_feed feed = {ends[1], &d->bytes};
        pthread_t writer;
        pthread_create(&writer, NULL, feed_pipe, &feed);
        wmc_status opened = wmc_document_open_fd(ends[0], &doc, &error);
        /* The thread uses feed, which lives in this block, so it has to end before the block does. */
        pthread_join(writer, NULL);
        /* Closed ahead of the conversions on purpose: the open must have taken in the whole input,
           so ten conversions in a row need nothing more from the pipe. */
        close(ends[0]);
        if (opened != WMC_OK) {
            fail("open_fd on a pipe", d->path, wmc_error_message(error));
        } else {
            convert_all(doc, d, "a pipe");
            wmc_document_close(doc);
        }
        wmc_error_free(error);
        error = NULL;
    }

    /* The first round leaves the seek callback out and the second supplies it, so the same file
       goes through both ways of reading. */
    for (int seeks = 0; seeks < 2; ++seeks) {
        stream *s = calloc(1, sizeof *s);
        s->f = fopen(d->path, "rb");
        wmc_io io;
        io.size = sizeof io;
        io.read = stream_read;
        io.seek = seeks ? stream_seek : NULL;
        io.close = stream_close;
        io.user = s;
        /* Remembered so that the check after closing the document sees the calls made for this
           stream and not those of earlier ones. */
        int before = closed;
        if (!s->f || wmc_document_open_io(&io, &doc, &error) != WMC_OK) {
            fail("open_io", d->path, wmc_error_message(error));
            if (s->f) fclose(s->f);
        } else {
            convert_all(doc, d, seeks ? "callbacks with a seek" : "callbacks without a seek");
            wmc_document_close(doc);
            if (closed != before + 1) fail("the close callback was not called once", d->path, NULL);
        }
        free(s);
        wmc_error_free(error);
        error = NULL;
    }
}

/* --------------------------------------------------------------- threads */

static size_t next_document;
/* Guards next_document and, while the threads run, the counters that fail and compare change. */
static pthread_mutex_t next_lock = PTHREAD_MUTEX_INITIALIZER;
/* Holds the threads back until all have arrived, so that the first conversions really overlap. */
static pthread_barrier_t start_together;

/* Takes documents from the shared list until none is left. Each thread opens a document object of
   its own, so what is tested is separate documents at the same time, not one shared between
   threads. */
static void *convert_in_thread(void *unused) {
    (void)unused;
    pthread_barrier_wait(&start_together);
    for (;;) {
        pthread_mutex_lock(&next_lock);
        /* Reading and advancing the index under the lock gives each document to one thread. At the
           end every thread takes one index past the last and leaves. */
        size_t i = next_document++;
        pthread_mutex_unlock(&next_lock);
        if (i >= document_count) return NULL;
        const document *d = &documents[i];
        wmc_document *doc = NULL;
        if (wmc_document_open_memory(d->bytes.data, d->bytes.size, &doc, NULL) != WMC_OK) {
            pthread_mutex_lock(&next_lock);
            fail("open_memory in a thread", d->path, NULL);
            pthread_mutex_unlock(&next_lock);
            /* The lock is already released here, and the thread goes on with the next document. */
            continue;
        }
        for (size_t c = 0; c < CONVERSIONS; ++c) {
            wmc_options o = options_for(&conversions[c], d->path);
            buffer got = {0};
            wmc_status status = wmc_convert(doc, conversions[c].format, &o, write_to_buffer, &got,
                                            NULL, NULL);
            /* The conversion above runs without the lock. Holding it there would let one thread
               convert at a time and defeat the test. */
            pthread_mutex_lock(&next_lock);
            compare("from 16 threads", d, c, status, &got);
            pthread_mutex_unlock(&next_lock);
            free(got.data);
        }
        wmc_document_close(doc);
    }
}

/* ---------------------------------------------------------------- errors */

static int refuse_writes(void *user, const void *data, size_t size) {
    (void)user, (void)data, (void)size;
    /* Refuses the very first piece, whatever it holds. */
    return 1;
}

/* Takes over the error object and frees it, so callers must not use it afterwards. A null
   message_part leaves the wording unchecked. */
static void expect(const char *what, wmc_status got, wmc_status want, wmc_error *error,
                   const char *message_part) {
    char detail[512];
    if (got != want) {
        snprintf(detail, sizeof detail, "status %d, not %d (%s)", (int)got, (int)want,
                 wmc_error_message(error));
        fail(what, "", detail);
    } else if (want != WMC_OK && (!error || wmc_error_status(error) != want)) {
        /* A failure must also bring an error object, and that object must carry the same status as
           the return value. */
        fail(what, "", "no error object with the status");
    } else if (message_part && !strstr(wmc_error_message(error), message_part)) {
        snprintf(detail, sizeof detail, "message '%s' lacks '%s'", wmc_error_message(error),
                 message_part);
        fail(what, "", detail);
    } else {
        ++compared;
    }
    wmc_error_free(error);
}

/* Makes `call`, which sets `error`, and checks its status and message. */
#define EXPECT(what, call, want, part)               \
    do {                                             \
        wmc_error *error = NULL;                     \
        wmc_status got_status = (call);              \
        expect(what, got_status, want, error, part); \
    } while (0)

/* Takes a file that is not WordMARC and the first entry of documents, which must be the example
   letter with its tool results filled in. */
static void failures_as_the_header_says(const char *plain, const document *letter) {
    wmc_document *doc = NULL;
    buffer got = {0};
    wmc_options o;
    wmc_options_init(&o);

    /* Not WordMARC: nothing written, the tool's message. */
    buffer bytes = {0};
    if (read_file(plain, &bytes) != 0) fail("reading", plain, NULL);
    wmc_document_open_memory(bytes.data, bytes.size, &doc, NULL);
    o.name = "plain.txt";
    /* The call mentions error, which the macro declares in its own block, so each check starts
       with a fresh null pointer. */
    EXPECT("not WordMARC",
           wmc_convert(doc, WMC_FORMAT_TEXT, &o, write_to_buffer, &got, NULL, &error),
           WMC_NOT_WORDMARC, "plain.txt: not a WordMARC document");
    if (got.size != 0) fail("not WordMARC", plain, "bytes were written");
    wmc_probe_result probe;
    probe.size = sizeof probe;
    /* Probing a foreign file succeeds: that it is not WordMARC is the answer, given in the result,
       and no error. */
    EXPECT("probe of a text file", wmc_probe(doc, NULL, &probe, &error), WMC_OK, NULL);
    if (probe.is_wordmarc || strcmp(probe.media_type, "application/octet-stream") != 0)
        fail("probe of a text file", plain, probe.media_type);
    wmc_document_close(doc);
    free(bytes.data);

    wmc_document_open_memory(letter->bytes.data, letter->bytes.size, &doc, NULL);
    /* What the letter is, as probe and meta say it. */
    EXPECT("probe", wmc_probe(doc, NULL, &probe, &error), WMC_OK, NULL);
    if (!probe.is_wordmarc || probe.confidence != WMC_CONFIDENCE_CERTAIN ||
        strcmp(probe.media_type, "application/x-wordmarc") != 0 || probe.reason_count == 0 ||
        !probe.reasons[0])
        fail("probe of the letter", letter->path, probe.media_type);
    wmc_meta meta;
    meta.size = sizeof meta;
    EXPECT("meta", wmc_read_meta(doc, NULL, &meta, &error), WMC_OK, NULL);
    /* The last row is meta, so these are the tool's bytes for the same letter. */
    const buffer *line = &letter->want[CONVERSIONS - 1].bytes;
    char sha[80];
    /* Builds the member as it stands in the tool's JSON, so that the hash in the structure is
       compared with the tool's. A hash of 64 hexadecimal digits gives 75 characters and the
       terminator, which fits in 80. */
    snprintf(sha, sizeof sha, "\"sha256\":\"%s\"", meta.sha256);
    if (!meta.read || meta.input_size != letter->bytes.size || meta.paragraphs == 0 ||
        !contains(line, sha))
        fail("meta of the letter", letter->path, meta.sha256);

    /* The options are set up afresh before each bad value, so that a refusal is due to that value
       and not to an earlier one. */
    wmc_options_init(&o);
    o.encoding = "NO-SUCH-CHARACTER-SET";
    EXPECT("unknown encoding",
           wmc_convert(doc, WMC_FORMAT_TEXT, &o, write_to_buffer, &got, NULL, &error),
           WMC_BAD_OPTION, "NO-SUCH-CHARACTER-SET");
    wmc_options_init(&o);
    o.lang = "not a tag";
    EXPECT("bad language tag",
           wmc_convert(doc, WMC_FORMAT_HTML, &o, write_to_buffer, &got, NULL, &error),
           WMC_BAD_OPTION, "not a language tag");
    wmc_options_init(&o);
    /* The message must name the refused number, which is why 1025 is looked for in it. */
    o.width = 1025;
    EXPECT("a width past the widest line",
           wmc_convert(doc, WMC_FORMAT_TEXT, &o, write_to_buffer, &got, NULL, &error),
           WMC_BAD_OPTION, "1025");
    /* An older program's options end before `lang`: the library fills
     * them to there and writes nothing past them. */
    struct {
        wmc_options head;
        unsigned char guard[64];
    } older;
    /* Fills everything with a known byte first, so that any write past the claimed size can be
       seen. */
    memset(&older, 0xA5, sizeof older);
    const size_t older_size = offsetof(wmc_options, lang);
    wmc_options_init_sized(&older.head, older_size);
    /* Begins at lang, still inside the options structure, so the check covers its remaining
       members as well as the guard behind them. */
    const unsigned char *past = (const unsigned char *)&older + older_size;
    for (size_t i = 0; i < sizeof older - older_size; ++i)
        if (past[i] != 0xA5) {
            fail("options of an older program", "", "written past their size");
            break;
        }
    /* The members before the cut must hold the defaults, and size must be the smaller one that was
       asked for. */
    if (older.head.size != older_size || older.head.width != 80 || older.head.encoding != NULL)
        fail("options of an older program", "", "not filled with the defaults");
    /* Empties the buffer but keeps its memory for the next conversions; it is freed once at the
       end. */
    got.size = 0;
    EXPECT("converting with them",
           wmc_convert(doc, WMC_FORMAT_TEXT, &older.head, write_to_buffer, &got, NULL, &error),
           WMC_OK, NULL);
    EXPECT("bad format",
           wmc_convert(doc, (wmc_format)99, NULL, write_to_buffer, &got, NULL, &error),
           WMC_BAD_OPTION, "99");
    EXPECT("a write callback that fails",
           wmc_convert(doc, WMC_FORMAT_HTML, NULL, refuse_writes, NULL, NULL, &error),
           WMC_CANNOT_WRITE, "write callback");
    EXPECT("a write callback that fails (odt)",
           wmc_convert(doc, WMC_FORMAT_ODT, NULL, refuse_writes, NULL, NULL, &error),
           WMC_CANNOT_WRITE, NULL);
    /* A closed pipe is a failed write (SIGPIPE, as write(2) raises it, is
     * the caller's to ignore). */
    int ends[2];
    /* Stays in force for the rest of the process. Without it the write into the closed pipe would
       end the test before any status came back. */
    signal(SIGPIPE, SIG_IGN);
    if (pipe(ends) == 0) {
        /* With the reading end gone, a write to the other end fails with EPIPE. */
        close(ends[0]);
        EXPECT("writing into a closed pipe",
               wmc_convert_to_fd(doc, WMC_FORMAT_TEXT, NULL, ends[1], NULL, &error),
               WMC_CANNOT_WRITE, NULL);
        close(ends[1]);
    }
    /* NULL where the header allows none. */
    EXPECT("NULL document",
           wmc_convert(NULL, WMC_FORMAT_TEXT, NULL, write_to_buffer, &got, NULL, &error),
           WMC_BAD_OPTION, NULL);
    EXPECT("NULL write callback", wmc_convert(doc, WMC_FORMAT_TEXT, NULL, NULL, NULL, NULL, &error),
           WMC_BAD_OPTION, NULL);
    EXPECT("NULL probe result", wmc_probe(doc, NULL, NULL, &error), WMC_BAD_OPTION, NULL);
    EXPECT("NULL meta", wmc_read_meta(doc, NULL, NULL, &error), WMC_BAD_OPTION, NULL);
    /* error may be NULL: the status alone. */
    if (wmc_convert(doc, (wmc_format)0, NULL, write_to_buffer, &got, NULL, NULL) != WMC_BAD_OPTION)
        fail("bad format without an error object", letter->path, NULL);
    wmc_document_close(doc);

    /* Starts as a non-null pointer that is not followed, so an open that fails without clearing it
       is noticed below. */
    wmc_document *none = (wmc_document *)&o; /* overwritten with NULL on failure */
    EXPECT("NULL data", wmc_document_open_memory(NULL, 5, &none, &error), WMC_BAD_OPTION, NULL);
    if (none) fail("a failed open left a document", "", NULL);
    EXPECT("NULL io", wmc_document_open_io(NULL, &none, &error), WMC_BAD_OPTION, NULL);
    EXPECT("NULL document pointer", wmc_document_open_memory("x", 1, NULL, &error), WMC_BAD_OPTION,
           NULL);
    int dir = open(scratch, O_RDONLY | O_DIRECTORY);
    EXPECT("a directory's descriptor", wmc_document_open_fd(dir, &none, &error), WMC_CANNOT_READ,
           "directory");
    close(dir);
    /* Both calls must accept null, as free does; getting past them is the whole check. */
    wmc_document_close(NULL);
    wmc_error_free(NULL);

    /* Read callbacks that fail: at the open without a seek, at the
     * conversion with one. */
    for (int seeks = 0; seeks < 2; ++seeks) {
        /* Without a seek the reads fail from the start. With one they work during the open and are
           made to fail afterwards, through fail_reads. */
        stream s = {fopen(letter->path, "rb"), !seeks};
        wmc_io io;
        io.size = sizeof io;
        io.read = stream_read;
        io.seek = seeks ? stream_seek : NULL;
        io.close = NULL;
        io.user = &s;
        /* Kept apart from the macro's error because the open is done once for both branches;
           expect frees it in either. */
        wmc_error *opening = NULL;
        wmc_status opened = wmc_document_open_io(&io, &doc, &opening);
        if (!seeks) {
            expect("a read callback that fails (spooled)", opened, WMC_CANNOT_READ, opening,
                   "read callback");
        } else {
            expect("open_io with a seek", opened, WMC_OK, opening, NULL);
            s.fail_reads = 1;
            EXPECT("a read callback that fails (by position)",
                   wmc_convert(doc, WMC_FORMAT_TEXT, NULL, write_to_buffer, &got, NULL, &error),
                   WMC_CANNOT_READ, NULL);
            wmc_document_close(doc);
        }
        /* No close callback was given, so the file is still open here and is closed after the
           document that read from it. */
        fclose(s.f);
    }
    free(got.data);
}

/* ------------------------------------------------------------------ main */

static int run_dump(const char *dump, const char *dir, unsigned count) {
    char n[32];
    snprintf(n, sizeof n, "%u", count);
    /* The program gets the directory, 1 and the count; main afterwards looks there for seed-1.wmc
       up to the seed with that number. */
    const char *argv[] = {dump, dir, "1", n, NULL};
    pid_t pid;
    if (posix_spawn(&pid, dump, NULL, NULL, (char *const *)argv, environ) != 0) return -1;
    return wait_for(pid);
}

/* Fills the next free place in the table and ignores documents beyond its end. */
static void add_document(const char *path) {
    if (document_count == MAX_DOCUMENTS) return;
    document *d = &documents[document_count];
    snprintf(d->path, sizeof d->path, "%s", path);
    if (read_file(path, &d->bytes) != 0) {
        fail("reading", path, strerror(errno));
        return;
    }
    /* Advanced after a successful read, so a failed document leaves no gap: the next one takes its
       place. The shortage is caught by the count check at the end of main. */
    ++document_count;
}

int main(int argc, char **argv) {
    const char *dump = NULL, *examples = NULL, *plain = NULL;
    unsigned count = 300;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--tool"))
            tool_path = argv[i + 1];
        else if (!strcmp(argv[i], "--dump"))
            dump = argv[i + 1];
        else if (!strcmp(argv[i], "--scratch"))
            scratch = argv[i + 1];
        else if (!strcmp(argv[i], "--examples"))
            examples = argv[i + 1];
        else if (!strcmp(argv[i], "--plain"))
            plain = argv[i + 1];
        else if (!strcmp(argv[i], "--count"))
            count = (unsigned)strtoul(argv[i + 1], NULL, 10);
    }
    /* The three examples are added to the count, so the default of 300 needs 303 of the 512
       places. */
    if (!tool_path || !dump || !scratch || !examples || !plain || count + 3 > MAX_DOCUMENTS) {
        fprintf(stderr,
                "usage: convert_test --tool WORDMARC --dump CORPUS_DUMP --scratch DIR "
                "--examples DIR --plain FILE [--count N]\n");
        return 2;
    }
    /* Set before the first child is started, since the tool inherits it through environ. */
    setenv("SOURCE_DATE_EPOCH", PACKAGE_TIME_TEXT, 1);
    char dir[4200];
    snprintf(dir, sizeof dir, "%s/generated", scratch);
    /* The results are ignored because the directories may remain from an earlier run. If they are
       really missing, the generating program fails next. */
    mkdir(scratch, 0700);
    mkdir(dir, 0700);
    if (run_dump(dump, dir, count) != 0) {
        fprintf(stderr, "FAIL: %s did not write the generated documents\n", dump);
        return 1;
    }
    /* letter.wmc comes first because documents[0] is handed to failures_as_the_header_says. */
    const char *names[] = {"letter.wmc", "report.wmc", "table.wmc"};
    char path[4300];
    for (size_t i = 0; i < 3; ++i) {
        snprintf(path, sizeof path, "%s/%s", examples, names[i]);
        add_document(path);
    }
    for (unsigned seed = 1; seed <= count; ++seed) {
        snprintf(path, sizeof path, "%s/seed-%u.wmc", dir, seed);
        add_document(path);
    }

    /* The tool's bytes for every document and conversion. */
    char out[4300];
    /* One file serves every run of the tool, so its contents are read into want before the next
       run overwrites them. */
    snprintf(out, sizeof out, "%s/tool.out", scratch);
    for (size_t i = 0; i < document_count; ++i)
        for (size_t c = 0; c < CONVERSIONS; ++c) {
            expected *want = &documents[i].want[c];
            want->status = run_tool(&conversions[c], documents[i].path, out);
            /* Without the tool's result there is nothing to compare with, so the test ends here
               and does not go on to count failures. */
            if (want->status < 0) {
                fprintf(stderr, "FAIL: %s did not run (%s on %s)\n", tool_path,
                        conversions[c].label, documents[i].path);
                return 1;
            }
            /* meta writes its line even when its exit status is 1, so its output is kept in any
               case. Other formats keep theirs after a success alone. */
            if (want->status == 0 || conversions[c].format == WMC_FORMAT_META)
                read_file(out, &want->bytes);
        }

    for (size_t i = 0; i < document_count; ++i) through_every_input(&documents[i]);
    unsigned long alone = compared;

    pthread_t threads[THREADS];
    /* Set up before any thread starts, with the same number as the threads created; with fewer
       arrivals the barrier would not open. */
    pthread_barrier_init(&start_together, NULL, THREADS);
    for (int t = 0; t < THREADS; ++t) pthread_create(&threads[t], NULL, convert_in_thread, NULL);
    /* All threads must have ended before compared is read and before the last checks change the
       counters without the lock. */
    for (int t = 0; t < THREADS; ++t) pthread_join(threads[t], NULL);
    pthread_barrier_destroy(&start_together);
    unsigned long threaded = compared - alone;

    failures_as_the_header_says(plain, &documents[0]);
    unsigned long errors = compared - alone - threaded;

    printf(
        "%zu documents, %zu conversions each: %lu outputs compared one at a time, "
        "%lu from %d threads, %lu failures checked; %d failed\n",
        document_count, CONVERSIONS, alone, threaded, THREADS, errors, failures);
    /* Keeps a run from passing because little or nothing was tested. With the default count, 303
       documents must have been loaded, and both the single and the threaded phase must have
       matched something. */
    if (document_count < 3 + count || alone == 0 || threaded == 0) {
        fprintf(stderr, "FAIL: too little was compared\n");
        return 1;
    }
    for (size_t i = 0; i < document_count; ++i) {
        free(documents[i].bytes.data);
        for (size_t c = 0; c < CONVERSIONS; ++c) free(documents[i].want[c].bytes.data);
    }
    return failures ? 1 : 0;
}
