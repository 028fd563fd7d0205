/* SPDX-License-Identifier: MIT */
/* Preloaded into the tool to make reading a file go wrong part-way: every
 * pread at or past the offset in WORDMARC_FAIL_READ_AT fails with EIO, as
 * a bad sector would; with WORDMARC_SHRINK_READ_AT instead, reads find the
 * file ending at that offset, as when it is cut short while being read;
 * with WORDMARC_BLOCK_READ_OF, a read of a file whose path holds that text
 * never returns, as on a file system that has stopped answering; with
 * WORDMARC_CRASH_READ_OF, a read of such a file raises SIGSEGV, as a fault
 * of the converter on that document would. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <stdio.h>
#include <sys/types.h>
#include <unistd.h>

typedef ssize_t (*PreadFn)(int, void *, size_t, off_t);

/* dlsym gives an object pointer; copied, not cast, as ISO C wants. */
static PreadFn Next(const char *name) {
    void *symbol = dlsym(RTLD_NEXT, name);
    PreadFn fn;
    memcpy(&fn, &symbol, sizeof fn);
    return fn;
}

static int ShouldFail(off_t offset) {
    const char *at = getenv("WORDMARC_FAIL_READ_AT");
    if (at && offset >= (off_t)strtoll(at, NULL, 10)) {
        errno = EIO;
        return 1;
    }
    return 0;
}

/* The size a read may give once the file "ends" at the shrink offset. */
static size_t Shrunk(off_t offset, size_t size) {
    const char *at = getenv("WORDMARC_SHRINK_READ_AT");
    if (!at) return size;
    off_t end = (off_t)strtoll(at, NULL, 10);
    if (offset >= end) return 0;
    return (off_t)size > end - offset ? (size_t)(end - offset) : size;
}

/* Whether `fd` is a file whose path holds the text in the variable `name`. */
static int Named(int fd, const char *name) {
    const char *part = getenv(name);
    if (!part || !*part) return 0;
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n < 0) return 0;
    path[n] = '\0';
    return strstr(path, part) != NULL;
}

/* Blocks or crashes on a read of `fd`, where asked. */
static void BlockIfAsked(int fd) {
    if (Named(fd, "WORDMARC_CRASH_READ_OF")) {
        /* The default action, not a sanitizer's report: the process ends
         * by the signal, as it would without the sanitizers. */
        signal(SIGSEGV, SIG_DFL);
        raise(SIGSEGV);
    }
    if (!Named(fd, "WORDMARC_BLOCK_READ_OF")) return;
    for (;;) pause();
}

ssize_t pread(int fd, void *buffer, size_t size, off_t offset) {
    static PreadFn real;
    BlockIfAsked(fd);
    if (ShouldFail(offset)) return -1;
    if (!real) real = Next("pread");
    return real(fd, buffer, Shrunk(offset, size), offset);
}

ssize_t pread64(int fd, void *buffer, size_t size, off_t offset) {
    static PreadFn real;
    BlockIfAsked(fd);
    if (ShouldFail(offset)) return -1;
    if (!real) real = Next("pread64");
    return real(fd, buffer, Shrunk(offset, size), offset);
}
