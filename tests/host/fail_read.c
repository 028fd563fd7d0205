/* SPDX-License-Identifier: MIT */
/* Preloaded into the tool to make reading a file fail part-way: every
 * pread at or past the offset in WORDMARC_FAIL_READ_AT fails with EIO, as
 * a bad sector would. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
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

ssize_t pread(int fd, void *buffer, size_t size, off_t offset) {
    static PreadFn real;
    if (ShouldFail(offset)) return -1;
    if (!real) real = Next("pread");
    return real(fd, buffer, size, offset);
}

ssize_t pread64(int fd, void *buffer, size_t size, off_t offset) {
    static PreadFn real;
    if (ShouldFail(offset)) return -1;
    if (!real) real = Next("pread64");
    return real(fd, buffer, size, offset);
}
