/* SPDX-License-Identifier: MIT */
/* A host that loads libwordmarc-convert with dlopen, converts a document
 * and unloads the library again must go on and exit normally: what the
 * library made (the filter it loaded, its tables) must not be torn down
 * from under the process at exit.  Usage: unload_test LIBRARY DOCUMENT */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

#include "wordmarc/convert.h"

typedef wmc_status (*open_memory_fn)(const void *, size_t, wmc_document **, wmc_error **);
typedef wmc_status (*convert_fn)(wmc_document *, wmc_format, const wmc_options *, wmc_write_fn,
                                 void *, wmc_report *, wmc_error **);
typedef void (*close_fn)(wmc_document *);

static int count_bytes(void *user, const void *data, size_t size) {
    (void)data;
    *(size_t *)user += size;
    return 0;
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: unload_test LIBRARY DOCUMENT\n");
        return 2;
    }
    FILE *in = fopen(argv[2], "rb");
    static char data[1 << 20];
    size_t size = in ? fread(data, 1, sizeof data, in) : 0;
    if (!in || size == 0) {
        fprintf(stderr, "unload_test: cannot read %s\n", argv[2]);
        return 1;
    }
    fclose(in);
    void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "unload_test: %s\n", dlerror());
        return 1;
    }
    /* Object pointers to function pointers through memcpy-free casts via
     * void*, as POSIX allows for dlsym. */
    open_memory_fn open_memory;
    convert_fn convert;
    close_fn close_document;
    *(void **)&open_memory = dlsym(library, "wmc_document_open_memory");
    *(void **)&convert = dlsym(library, "wmc_convert");
    *(void **)&close_document = dlsym(library, "wmc_document_close");
    if (!open_memory || !convert || !close_document) {
        fprintf(stderr, "unload_test: %s lacks the calls of convert.h\n", argv[1]);
        return 1;
    }
    wmc_document *document = NULL;
    size_t written = 0;
    if (open_memory(data, size, &document, NULL) != WMC_OK ||
        convert(document, WMC_FORMAT_TEXT, NULL, count_bytes, &written, NULL, NULL) != WMC_OK ||
        written == 0) {
        fprintf(stderr, "unload_test: the conversion of %s failed\n", argv[2]);
        return 1;
    }
    close_document(document);
    if (dlclose(library) != 0) {
        fprintf(stderr, "unload_test: %s\n", dlerror());
        return 1;
    }
    printf("converted %zu bytes, unloaded\n", written);
    return 0;
}
