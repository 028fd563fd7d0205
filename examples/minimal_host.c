/* SPDX-License-Identifier: MIT */
/*
 * minimal_host.c: the smallest useful host of the WordMARC filter.
 *
 * Prints the text of a document as UTF-8: paragraph breaks and new lines
 * as line ends, tabs as tab characters, every byte read as ISO-8859-1.
 * It links the library and calls the entry points by name.
 *
 *   cc -I include minimal_host.c -L build/src -lwordmarc -o minimal_host
 *   ./minimal_host examples/letter.wmc
 */
#include <stdio.h>
#include <stdlib.h>

#include "wordmarc/wordmarc.h"

/* The host's file object: the HostFile comes first, so the filter's
 * pointer to it is a pointer to the whole object. */
typedef struct {
    HostFile base;
    FILE *fp;
    uint32_t position; /* kept here, not taken from the FILE */
} StdioFile;

static int32_t FileRead(HostFile *file, uint8_t *buffer, uint32_t size, uint32_t *count) {
    StdioFile *f = (StdioFile *)file;
    if (fseek(f->fp, (long)f->position, SEEK_SET) != 0) return 1;
    *count = (uint32_t)fread(buffer, 1, size, f->fp);
    f->position += *count;
    return ferror(f->fp) ? 1 : 0;
}

static int32_t FileSeek(HostFile *file, int32_t origin, uint32_t offset) {
    StdioFile *f = (StdioFile *)file;
    if (origin != 0) return 1;
    f->position = offset;
    return 0;
}

static int32_t FileTell(HostFile *file, uint32_t *position) {
    *position = ((StdioFile *)file)->position;
    return 0;
}

/* Output routines.  This host converts one document at a time, so a
 * static flag serves where a larger host would use its user values. */
static int atEnd = 0;

static void PutUtf8(unsigned c) {
    if (c < 0x80) {
        putchar((int)c);
    } else {
        putchar((int)(0xC0 | (c >> 6)));
        putchar((int)(0x80 | (c & 0x3F)));
    }
}

static uint16_t OnChar(uint16_t c, uint32_t u1, uint32_t u2) {
    (void)u1;
    (void)u2;
    if (c >= 32 && c < 256 && c != 127) PutUtf8(c); /* control characters are dropped */
    return 0;
}

static uint16_t OnSpecial(uint16_t code, uint32_t u1, uint32_t u2) {
    (void)u1;
    (void)u2;
    if (code == 1)
        putchar('\t');
    else if (code == 4)
        putchar('\n');
    else if (code == 3)
        putchar(' ');
    else if (code == 6)
        putchar('-');
    return 0;
}

static uint16_t OnBreak(uint16_t kind, uint16_t zero, uint32_t u1, uint32_t u2) {
    (void)zero;
    (void)u1;
    (void)u2;
    if (kind == BreakParagraph) putchar('\n');
    if (kind == BreakEndOfInput) atEnd = 1;
    return 1; /* stop: XfStreamRead returns after every break */
}

int main(int argc, char **argv) {
    StdioFile file = {{NULL, FileRead, NULL, FileSeek, FileTell}, NULL, 0};
    FilterProc *proc;
    LocalStream *stream = NULL;
    HostFile *back;
    FileDescription description;
    int status = 0;

    if (argc != 2) {
        fprintf(stderr, "usage: minimal_host FILE\n");
        return 2;
    }
    file.fp = fopen(argv[1], "rb");
    if (!file.fp) {
        perror(argv[1]);
        return 3;
    }
    proc = XfAllocProc();
    if (!proc) return 4;
    XfLocalUp(&file.base, &stream, proc);
    if (!stream) return 4;
    /* After XfLocalUp, which resets every routine slot. */
    XfSetSoRtn(SoChar, (XfProc)OnChar, proc);
    XfSetSoRtn(SoSpecial, (XfProc)OnSpecial, proc);
    XfSetSoRtn(SoBreak, (XfProc)OnBreak, proc);
    XfSetUser(0, 0, proc);

    if (XfStreamOpen(stream, NULL, NULL, &description, proc) != 0) {
        fprintf(stderr, "%s: not a WordMARC document\n", argv[1]);
        status = 1;
    } else {
        XfStreamSection(stream, proc);
        /* Each read call goes on where the previous one stopped, also
         * inside a record that holds several paragraphs, and reads to the
         * next break; the last ends at the end-of-input break. */
        while (!atEnd) XfStreamRead(stream, proc);
    }
    XfLocalDown(stream, &back);
    XfFreeProc(proc);
    fclose(file.fp);
    return status;
}
