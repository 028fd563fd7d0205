/* SPDX-License-Identifier: MIT */
/*
 * A host written in C that knows nothing of the filter but its public
 * header.  It loads the shared library, finds XfGetRtns by name (and no
 * other symbol), fills its entry-point table and converts one document
 * through that table alone, printing one raw-trace line per call that the
 * filter makes on it.  Every SoBreak is answered 1.
 *
 *   c_host LIBRARY DOCUMENT
 *
 * Exit status: 0 after the end-of-input break, 1 on a usage or load error,
 * 2 when a routine received user values other than the ones installed.
 */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "wordmarc/wordmarc.h"

enum { TableSlots = XfTableFullSlots };

static const uint32_t kUser1 = 0x5EED0001u;
static const uint32_t kUser2 = 0x5EED0002u;

/* Set when the end-of-input break has been answered with 1. */
static int g_endAnswered = 0;

static void CheckUser(uint32_t user1, uint32_t user2) {
    if (user1 != kUser1 || user2 != kUser2) {
        fprintf(stderr, "c_host: routine called with user values %lu %lu\n", (unsigned long)user1,
                (unsigned long)user2);
        exit(2);
    }
}

static uint16_t OnChar(uint16_t character, uint32_t user1, uint32_t user2) {
    CheckUser(user1, user2);
    printf("SoChar %u\n", (unsigned)character);
    return 0;
}

static uint16_t OnSpecial(uint16_t code, uint32_t user1, uint32_t user2) {
    CheckUser(user1, user2);
    printf("SoSpecial %u\n", (unsigned)code);
    return 0;
}

static uint16_t OnTabStop(const TabStopRecord *stop, uint32_t user1, uint32_t user2) {
    CheckUser(user1, user2);
    printf("SoTabStop %lu %lu %lu %ld\n", (unsigned long)stop->type, (unsigned long)stop->alignChar,
           (unsigned long)stop->fillChar, (long)stop->position);
    return 0;
}

static uint16_t OnBreak(uint16_t kind, uint16_t zero, uint32_t user1, uint32_t user2) {
    CheckUser(user1, user2);
    printf("SoBreak %u %u -> 1\n", (unsigned)kind, (unsigned)zero);
    if (kind == BreakEndOfInput) g_endAnswered = 1;
    return 1;
}

static uint16_t OnSection(uint32_t a, uint32_t b, uint32_t c, uint32_t user1, uint32_t user2) {
    CheckUser(user1, user2);
    printf("SoSection %lu %lu %lu\n", (unsigned long)a, (unsigned long)b, (unsigned long)c);
    return 0;
}

static uint16_t OnSpacing(uint16_t kind, uint32_t value, uint32_t a, uint32_t b, uint32_t user1,
                          uint32_t user2) {
    CheckUser(user1, user2);
    printf("SoSpacing %u %lu %lu %lu\n", (unsigned)kind, (unsigned long)value, (unsigned long)a,
           (unsigned long)b);
    return 0;
}

static uint16_t OnFormat(uint32_t code, int32_t a, int32_t b, uint32_t d, uint32_t user1,
                         uint32_t user2) {
    CheckUser(user1, user2);
    printf("SoFormat %lu %ld %ld %lu\n", (unsigned long)code, (long)a, (long)b, (unsigned long)d);
    return 0;
}

/* The host's file object: the document in memory and a position of its own.
 * The HostFile comes first, so the pointer the filter calls with is the
 * pointer to the whole object. */
typedef struct MemoryFile {
    HostFile file;
    unsigned char *data;
    uint32_t size;
    uint32_t position;
} MemoryFile;

static int32_t FileRead(HostFile *file, uint8_t *buffer, uint32_t size, uint32_t *count) {
    MemoryFile *self = (MemoryFile *)file;
    uint32_t left = self->position < self->size ? self->size - self->position : 0;
    uint32_t n = size < left ? size : left;
    if (n > 0) memcpy(buffer, self->data + self->position, n);
    self->position += n;
    *count = n;
    return 0;
}

static int32_t FileSeek(HostFile *file, int32_t origin, uint32_t offset) {
    MemoryFile *self = (MemoryFile *)file;
    if (origin != 0) return -1;
    self->position = offset;
    return 0;
}

static int32_t FileTell(HostFile *file, uint32_t *position) {
    *position = ((MemoryFile *)file)->position;
    return 0;
}

static int LoadDocument(const char *path, MemoryFile *out) {
    FILE *in = fopen(path, "rb");
    long size;
    if (in == NULL) return -1;
    if (fseek(in, 0, SEEK_END) != 0 || (size = ftell(in)) < 0 || fseek(in, 0, SEEK_SET) != 0) {
        fclose(in);
        return -1;
    }
    out->data = malloc(size > 0 ? (size_t)size : 1);
    if (out->data == NULL || fread(out->data, 1, (size_t)size, in) != (size_t)size) {
        free(out->data);
        fclose(in);
        return -1;
    }
    fclose(in);
    out->size = (uint32_t)size;
    out->position = 0;
    out->file.reserved1 = NULL;
    out->file.read = FileRead;
    out->file.reserved3 = NULL;
    out->file.seek = FileSeek;
    out->file.tell = FileTell;
    return 0;
}

int main(int argc, char **argv) {
    void *library;
    void *symbol;
    XfGetRtnsEntry getRtns;
    XfProc table[TableSlots];
    MemoryFile document;
    FilterProc *proc;
    LocalStream *stream = NULL;
    HostFile *returned = NULL;
    FileDescription description;
    int16_t opened;
    int i;

    if (argc != 3) {
        fprintf(stderr, "usage: c_host LIBRARY DOCUMENT\n");
        return 1;
    }
    library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "c_host: %s\n", dlerror());
        return 1;
    }
    symbol = dlsym(library, "XfGetRtns");
    if (symbol == NULL) {
        fprintf(stderr, "c_host: no XfGetRtns in %s\n", argv[1]);
        dlclose(library);
        return 1;
    }
    /* dlsym hands back an object pointer; copying its bits is the portable
     * way to make a function pointer of it. */
    memcpy(&getRtns, &symbol, sizeof(getRtns));
    if (LoadDocument(argv[2], &document) != 0) {
        fprintf(stderr, "c_host: cannot read %s\n", argv[2]);
        dlclose(library);
        return 1;
    }

    for (i = 0; i < TableSlots; ++i) table[i] = NULL;
    getRtns(table, TableSlots);

    proc = ((XfAllocProcEntry)table[XfSlotAllocProc])();
    if (proc == NULL) {
        fprintf(stderr, "c_host: no memory for the record\n");
        free(document.data);
        dlclose(library);
        return 1;
    }
    ((XfLocalUpEntry)table[XfSlotLocalUp])(&document.file, &stream, proc);
    if (stream == NULL) {
        fprintf(stderr, "c_host: no memory for the stream\n");
        ((XfFreeProcEntry)table[XfSlotFreeProc])(proc);
        free(document.data);
        dlclose(library);
        return 1;
    }
    {
        XfSetSoRtnEntry setRoutine = (XfSetSoRtnEntry)table[XfSlotSetSoRtn];
        setRoutine(SoChar, (XfProc)OnChar, proc);
        setRoutine(SoSpecial, (XfProc)OnSpecial, proc);
        setRoutine(SoTabStop, (XfProc)OnTabStop, proc);
        setRoutine(SoBreak, (XfProc)OnBreak, proc);
        setRoutine(SoSection, (XfProc)OnSection, proc);
        setRoutine(SoSpacing, (XfProc)OnSpacing, proc);
        setRoutine(SoFormat, (XfProc)OnFormat, proc);
    }
    ((XfSetUserEntry)table[XfSlotSetUser])(kUser1, kUser2, proc);

    memset(&description, 0, sizeof(description));
    opened = ((XfStreamOpenEntry)table[XfSlotStreamOpen])(stream, NULL, NULL, &description, proc);
    printf("open %d\n", (int)opened);
    if (opened == 0) {
        ((XfStreamSectionEntry)table[XfSlotStreamSection])(stream, proc);
        while (!g_endAnswered) {
            printf("read\n");
            ((XfStreamReadEntry)table[XfSlotStreamRead])(stream, proc);
        }
    }

    ((XfLocalDownEntry)table[XfSlotLocalDown])(stream, &returned);
    ((XfFreeProcEntry)table[XfSlotFreeProc])(proc);
    free(document.data);
    dlclose(library);
    if (returned != &document.file) {
        fprintf(stderr, "c_host: XfLocalDown gave back another file\n");
        return 1;
    }
    return 0;
}
