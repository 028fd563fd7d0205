/* SPDX-License-Identifier: MIT */
/* A stand-in filter for the host's error tests.  It fills the entry-point
 * table like a real filter but its read call reports a character with
 * user values that are not the host's (BAD_USER), or reports it from a
 * thread of its own (OTHER_THREAD), or reports one and then takes a
 * minute (SLOW, a conversion to interrupt), or it leaves one entry point
 * null (NULL_SLOT).  Every file opens as WordMARC. */
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#if defined(OTHER_THREAD)
#include <pthread.h>
#elif defined(SLOW)
#include <unistd.h>
#endif

#include "wordmarc/wordmarc.h"

struct FilterProc {
    XfProc routines[XfRoutineCount + 1];
    uint32_t user1, user2;
};
struct LocalStream {
    HostFile *file;
};

static int16_t Open(LocalStream *s, void *a, void *b, FileDescription *d, FilterProc *p) {
    (void)s;
    (void)a;
    (void)b;
    (void)p;
    d->code = 120;
    return 0;
}
static uint16_t Section(LocalStream *s, FilterProc *p) {
    (void)s;
    ((SoSectionRoutine)p->routines[SoSection])(0, 0, 0, p->user1, p->user2);
    return 0;
}
#if defined(OTHER_THREAD)
static void *CallFromHere(void *proc) {
    FilterProc *p = proc;
    ((SoCharRoutine)p->routines[SoChar])(65, p->user1, p->user2);
    return NULL;
}
#endif
static uint16_t Read(LocalStream *s, FilterProc *p) {
    (void)s;
#if defined(OTHER_THREAD)
    /* The right user values from the wrong thread. */
    pthread_t thread;
    if (pthread_create(&thread, NULL, CallFromHere, p) == 0) pthread_join(thread, NULL);
#elif defined(SLOW)
    ((SoCharRoutine)p->routines[SoChar])(65, p->user1, p->user2);
    {
        /* A minute unless the test asks for less. */
        const char *seconds = getenv("WORDMARC_SLOW_SECONDS");
        sleep(seconds ? (unsigned)atoi(seconds) : 60u);
    }
#else
    /* The wrong user values: the host must refuse them, not follow them. */
    ((SoCharRoutine)p->routines[SoChar])(65, p->user1 ^ 0x5A5A5A5Au, p->user2 ^ 0x1234u);
#endif
    ((SoBreakRoutine)p->routines[SoBreak])(BreakEndOfInput, 0, p->user1, p->user2);
    return 0;
}
static uint16_t Tell(LocalStream *s, uint32_t *pos) {
    (void)s;
    *pos = 0;
    return 0;
}
static int16_t Seek(LocalStream *s, const uint32_t *pos) {
    (void)s;
    (void)pos;
    return 0;
}
static uint16_t Info(void *out, uint16_t item) {
    (void)out;
    (void)item;
    return 0;
}
static void GetData(void *b, FilterProc *p) {
    (void)p;
    memset(b, 0, SavedStateSize);
}
static void SetData(const void *b, FilterProc *p) {
    (void)b;
    (void)p;
}
/* A record and a stream per document, so that a batch can run it at once. */
static void Up(HostFile *f, LocalStream **s, FilterProc *p) {
    (void)p;
    *s = calloc(1, sizeof **s);
    if (*s) (*s)->file = f;
}
static void Down(LocalStream *s, HostFile **f) {
    *f = s->file;
    free(s);
}
static FilterProc *Alloc(void) { return calloc(1, sizeof(FilterProc)); }
static void Free(FilterProc *p) { free(p); }
static void SetUser(uint32_t u1, uint32_t u2, FilterProc *p) {
    p->user1 = u1;
    p->user2 = u2;
}
static void SetSoRtn(int16_t id, XfProc r, FilterProc *p) {
    if (id >= 1 && id <= XfRoutineCount) p->routines[id] = r;
}

XF_API void XfGetRtns(XfProc *table, uint16_t count) {
    (void)count;
    memset(table, 0, 18 * sizeof *table);
    table[XfSlotStreamOpen] = (XfProc)Open;
    table[XfSlotStreamSection] = (XfProc)Section;
    table[XfSlotStreamRead] = (XfProc)Read;
    table[XfSlotStreamTell] = (XfProc)Tell;
    table[XfSlotStreamSeek] = (XfProc)Seek;
    table[XfSlotGetInfo] = (XfProc)Info;
    table[XfSlotGetData] = (XfProc)GetData;
    table[XfSlotSetData] = (XfProc)SetData;
    table[XfSlotLocalUp] = (XfProc)Up;
    table[XfSlotLocalDown] = (XfProc)Down;
    table[XfSlotAllocProc] = (XfProc)Alloc;
    table[XfSlotFreeProc] = (XfProc)Free;
    table[XfSlotSetUser] = (XfProc)SetUser;
    table[XfSlotSetSoRtn] = (XfProc)SetSoRtn;
#ifdef NULL_SLOT
    table[XfSlotStreamRead] = NULL;
#endif
}
