# SPDX-License-Identifier: MIT
"""The C interface of libwordmarc-convert, loaded with CFFI in ABI mode.

CDEF holds the declarations of <wordmarc/convert.h> as they stand there,
without the comments and the preprocessor lines; the tests hold the two to
each other, so that a structure that grows in the header grows here too (a
stale layout would have the library read past what Python allocated).

The library is the file WORDMARC_CONVERT_LIBRARY names, when that is set (a
build tree, the tests), else libwordmarc-convert.so.1 found by the dynamic
linker's rules.
"""
import os

from cffi import FFI

SONAME = "libwordmarc-convert.so.1"
DEBIAN_PACKAGE = "libwordmarc-convert1"
LIBRARY_VARIABLE = "WORDMARC_CONVERT_LIBRARY"

CDEF = """
const char *wmc_version(void);

typedef enum wmc_status {
    WMC_OK = 0,
    WMC_NOT_WORDMARC = 1,
    WMC_BAD_OPTION = 2,
    WMC_CANNOT_READ = 3,
    WMC_FILTER_PROBLEM = 4,
    WMC_CANNOT_WRITE = 5,
    WMC_OUT_OF_MEMORY = 6,
    WMC_UNAVAILABLE = 7
} wmc_status;

typedef struct wmc_error wmc_error;
wmc_status wmc_error_status(const wmc_error *error);
const char *wmc_error_message(const wmc_error *error);
void wmc_error_free(wmc_error *error);

typedef struct wmc_document wmc_document;

typedef struct wmc_io {
    size_t size;
    ptrdiff_t (*read)(void *user, void *buffer, size_t count);
    int64_t (*seek)(void *user, int64_t offset, int whence);
    void (*close)(void *user);
    void *user;
} wmc_io;
wmc_status wmc_document_open_memory(const void *data, size_t size, wmc_document **document,
                                    wmc_error **error);
wmc_status wmc_document_open_fd(int fd, wmc_document **document, wmc_error **error);
wmc_status wmc_document_open_io(const wmc_io *io, wmc_document **document, wmc_error **error);
void wmc_document_close(wmc_document *document);

typedef enum wmc_format {
    WMC_FORMAT_TEXT = 1,
    WMC_FORMAT_HTML = 2,
    WMC_FORMAT_JSON = 3,
    WMC_FORMAT_JSON_TIKA = 4,
    WMC_FORMAT_ODT = 5,
    WMC_FORMAT_EPUB = 6,
    WMC_FORMAT_META = 7
} wmc_format;

typedef enum wmc_page_size {
    WMC_PAGE_LETTER = 0,
    WMC_PAGE_A4 = 1
} wmc_page_size;

typedef struct wmc_options {
    size_t size;
    const char *encoding;
    unsigned width;
    int unicode;
    int line_spacing;
    const char *lang;
    wmc_page_size page_size;
    const char *name;
    int64_t package_time;
} wmc_options;
void wmc_options_init_sized(wmc_options *options, size_t size);

typedef enum wmc_confidence {
    WMC_CONFIDENCE_NO = 0,
    WMC_CONFIDENCE_WEAK = 1,
    WMC_CONFIDENCE_LIKELY = 2,
    WMC_CONFIDENCE_CERTAIN = 3
} wmc_confidence;

typedef enum wmc_damage {
    WMC_DAMAGE_NONE = 0,
    WMC_DAMAGE_CUT_SHORT = 1,
    WMC_DAMAGE_BAD_LENGTH = 2,
    WMC_DAMAGE_TRAILING = 3
} wmc_damage;

typedef struct wmc_report {
    size_t size;
    uint64_t bytes_written;
    uint64_t undefined_chars;
    const char *suggested_encoding;
    wmc_confidence confidence;
    wmc_damage damage;
    uint64_t damage_offset;
    const char *damage_reason;
    int truncated;
} wmc_report;

typedef int (*wmc_write_fn)(void *user, const void *data, size_t size);
wmc_status wmc_convert(wmc_document *document, wmc_format format, const wmc_options *options,
                       wmc_write_fn write_fn, void *user, wmc_report *report,
                       wmc_error **error);
wmc_status wmc_convert_to_fd(wmc_document *document, wmc_format format,
                             const wmc_options *options, int fd, wmc_report *report,
                             wmc_error **error);

typedef struct wmc_probe_result {
    size_t size;
    int is_wordmarc;
    wmc_confidence confidence;
    const char *media_type;
    size_t reason_count;
    const char *const *reasons;
} wmc_probe_result;
wmc_status wmc_probe(wmc_document *document, const char *encoding, wmc_probe_result *result,
                     wmc_error **error);

typedef struct wmc_meta {
    size_t size;
    uint64_t input_size;
    char sha256[65];
    int is_wordmarc;
    wmc_confidence confidence;
    const char *media_type;
    const char *encoding;
    int read;
    uint64_t paragraphs;
    uint64_t words;
    uint64_t characters;
    size_t attribute_count;
    const char *const *attributes;
    uint64_t rulers;
    int aligned_tabs;
    uint64_t unmapped_bytes;
    wmc_damage damage;
    uint64_t damage_offset;
    const char *damage_reason;
    const char *filter_version;
} wmc_meta;
wmc_status wmc_read_meta(wmc_document *document, const char *encoding, wmc_meta *meta,
                         wmc_error **error);
"""

ffi = FFI()
ffi.cdef(CDEF)


def _why(error):
    """The loader's reason, without cffi's preamble and its find_library note."""
    text = str(error)
    head, sep, rest = text.partition("': ")
    if sep and head.startswith("cannot load library"):
        text = rest
    return text.split(".  Additionally,")[0].strip()


def load():
    """The library, loaded; ImportError with one line when it cannot be."""
    name = os.environ.get(LIBRARY_VARIABLE) or SONAME
    try:
        # Never unloaded, as the interpreter never unloads an extension
        # module: the library keeps the filter it loaded and per-thread
        # state whose destructors run at the process's exit, and a library
        # unloaded at the interpreter's shutdown leaves those pointing at
        # code no longer mapped.
        return ffi.dlopen(name, ffi.RTLD_NOW | ffi.RTLD_LOCAL | ffi.RTLD_NODELETE)
    except OSError as error:
        raise ImportError(
            f"wordmarc: cannot load {name} ({_why(error)}); install the Debian package "
            f"{DEBIAN_PACKAGE}, or set {LIBRARY_VARIABLE} to the library's path",
            name=__name__) from None


lib = load()
