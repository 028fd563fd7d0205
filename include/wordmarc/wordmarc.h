/* SPDX-License-Identifier: MIT */
/*
 * wordmarc.h: the public interface of the WordMARC document filter.
 *
 * The filter reads WordMARC word-processor documents and reports their text
 * and formatting to the host program as a stream of calls of the host's own
 * output routines.  The host owns the file and every decision about what to
 * do with the text; the filter owns the knowledge of the byte format.
 *
 * One document, in the order the entry points require:
 *
 *   1. XfGetRtns / XfGetInfo       once per host, in any order
 *   2. XfAllocProc                 creates the document's FilterProc
 *   3. XfLocalUp                   wraps the host's HostFile in a LocalStream
 *                                  and resets every output routine slot
 *   4. XfSetSoRtn, XfSetUser       install the host's routines and user values
 *      (XfSetRunRoutine)           and, if the host wants runs, its run routine
 *   5. XfStreamOpen                checks the file and rewinds it (0 or -1)
 *   6. XfStreamSection             announces the one section (SoSection)
 *   7. XfStreamRead, repeatedly    each call reports text until the host
 *                                  answers a SoBreak with 1; between calls the
 *                                  host may save XfStreamTell + XfGetData and
 *                                  restore them with XfStreamSeek + XfSetData
 *   8. XfLocalDown, XfFreeProc     release the stream and the record
 *
 * The library has no global state and needs no initialisation: any number of
 * documents may be open at once, each with its own FilterProc and
 * LocalStream.  All calls for one document come from one caller, one at a
 * time.  Nothing is logged and nothing is allocated beyond the two blocks.
 *
 * This header is valid C99 and C++.
 */
#ifndef WORDMARC_WORDMARC_H
#define WORDMARC_WORDMARC_H

#include <stddef.h>
#include <stdint.h>

/* The version of this header.  A host compiled against it may meet another
 * library at run time: XfGetVersion tells which.  Releases with the same
 * major version keep every entry point, type and layout of this header. */
#define WORDMARC_VERSION_MAJOR 1
#define WORDMARC_VERSION_MINOR 0
#define WORDMARC_VERSION_PATCH 0

/* The three parts in one number, MAJOR * 1000000 + MINOR * 1000 + PATCH
 * (1.2.3 is 1002003), for comparisons in the preprocessor:
 *   #if WORDMARC_VERSION_NUMBER >= WORDMARC_MAKE_VERSION(1, 1, 0) */
#define WORDMARC_MAKE_VERSION(major, minor, patch) (1000000L * (major) + 1000L * (minor) + (patch))
#define WORDMARC_VERSION_NUMBER \
    WORDMARC_MAKE_VERSION(WORDMARC_VERSION_MAJOR, WORDMARC_VERSION_MINOR, WORDMARC_VERSION_PATCH)

/* The version as text, "MAJOR.MINOR.PATCH". */
#define WORDMARC_VERSION_TEXT2(major, minor, patch) #major "." #minor "." #patch
#define WORDMARC_VERSION_TEXT(major, minor, patch) WORDMARC_VERSION_TEXT2(major, minor, patch)
#define WORDMARC_VERSION_STRING \
    WORDMARC_VERSION_TEXT(WORDMARC_VERSION_MAJOR, WORDMARC_VERSION_MINOR, WORDMARC_VERSION_PATCH)

#if defined(_WIN32)
#if defined(WORDMARC_BUILDING_LIBRARY)
#define XF_API __declspec(dllexport)
#else
#define XF_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define XF_API __attribute__((visibility("default")))
#else
#define XF_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------ */
/* Opaque objects                                                           */
/* ------------------------------------------------------------------------ */

/* The per-document instance record.  Created by XfAllocProc, released by
 * XfFreeProc; the host never looks inside it.  Its first SavedStateSize
 * bytes are the saved reading state that XfGetData and XfSetData copy. */
typedef struct FilterProc FilterProc;

/* The filter's buffered reader over the host's file: a 2048-byte window.
 * Created by XfLocalUp, released by XfLocalDown. */
typedef struct LocalStream LocalStream;

/* Size in bytes of the saved reading state (also XfGetInfo item 1).  Size
 * the buffers for XfGetData and XfSetData by it. */
enum { SavedStateSize = 160 };

/* ------------------------------------------------------------------------ */
/* The host's file object                                                   */
/* ------------------------------------------------------------------------ */

typedef struct HostFile HostFile;

/* Reads up to `size` bytes (always 2048) from the file's current position
 * into `buffer` and writes the number read to `*count`.  Returns 0 when the
 * count is valid; a count of 0 means there is no more data.  Any other
 * result is taken as "no data", whatever the count says.  A count above
 * `size` is never trusted: the filter uses at most `size` bytes. */
typedef int32_t (*HostFileRead)(HostFile *file, uint8_t *buffer, uint32_t size, uint32_t *count);

/* Moves the file position so that the next read begins at `offset`.
 * `origin` is always 0, meaning from the start of the file.  Returns 0 on
 * success, anything else on failure. */
typedef int32_t (*HostFileSeek)(HostFile *file, int32_t origin, uint32_t offset);

/* Writes the file's current position to `*position`.  The result is not
 * examined; the filter relies on the position always being written. */
typedef int32_t (*HostFileTell)(HostFile *file, uint32_t *position);

/* The host's file object.  It begins with five pointer-sized entries, of
 * which the filter calls `read`, `seek` and `tell`, each with the HostFile
 * pointer itself first.  A host embeds a HostFile as the first member of its
 * own file object and finds its object again from the pointer it is called
 * with.  The filter keeps the pointer from XfLocalUp to XfLocalDown and never
 * frees it; the host keeps the object alive for that long. */
struct HostFile {
    void *reserved1; /* never used by the filter */
    HostFileRead read;
    void *reserved3; /* never used by the filter */
    HostFileSeek seek;
    HostFileTell tell;
};

/* ------------------------------------------------------------------------ */
/* Output routines                                                          */
/* ------------------------------------------------------------------------ */

/* Routine ids for XfSetSoRtn.  Ids 1 to XfRoutineCount can be installed;
 * the filter calls only these seven. */
enum XfRoutineId {
    SoChar = 1,
    SoSpecial = 2,
    SoTabStop = 4,
    SoBreak = 5,
    SoSection = 18,
    SoSpacing = 33,
    SoFormat = 99,
    XfRoutineCount = 102
};

/* SoBreak kinds. */
enum XfBreakKind {
    BreakParagraph = 1, /* a paragraph or soft break in the text */
    BreakEndOfInput = 2 /* the end of the data */
};

/* SoSpecial codes: the special characters of the text.  What each one
 * means on the page is the host's choice; the names say how the reference
 * host reads them. */
enum XfSpecialCode {
    SpecialTab = 1,           /* byte 9 or 8: a tab to the next stop */
    SpecialNoBreakSpace = 3,  /* byte 7 */
    SpecialNewLine = 4,       /* escape code 3: a new line in the paragraph; it
                                 also starts a new line for the tab count */
    SpecialNoBreakHyphen = 6, /* byte 6 */
    SpecialSoftHyphen = 7     /* byte 5 */
};

/* SoSpacing kinds. */
enum XfSpacingKind {
    SpacingLine = 3 /* line spacing; value in host units, 120 per half-line */
};

/* SoFormat codes and their arguments a and b. */
enum XfFormatCode {
    FormatAttr = 8,        /* a: an XfAttributeId; b: 1 on, 0 off */
    FormatParaMode = 12,   /* a: an XfParaMode; b: 0 */
    FormatIndent = 13,     /* a: indent in host units, 0 for none; b: 0 */
    FormatRulerBegin = 21, /* a tab ruler's SoTabStop calls follow */
    FormatRulerEnd = 23    /* the ruler is complete */
};

/* FormatAttr's attribute ids.  The names say how the reference host shows
 * them; the comments, what in a document switches each. */
enum XfAttributeId {
    AttributeUnderline = 2,    /* bit 0x40 of a flagged character; off again
                                  before the next plain character */
    AttributeItalic = 3,       /* bit 0x20 of a flagged character; likewise */
    AttributeBold = 4,         /* the attribute-on and attribute-off escapes */
    AttributeSuperscript = 10, /* a run at a level above the plain one */
    AttributeSubscript = 11,   /* a run at a level below the plain one */
    AttributeOverstrike = 12   /* the one character of a marked character */
};

/* FormatParaMode's values. */
enum XfParaMode {
    ParaModeReset = 1, /* the paragraph mode ends */
    ParaModeSet = 3    /* the paragraph mode begins */
};

/* TabStopRecord types. */
enum XfTabStopType {
    TabStopPlain = 1,
    TabStopAligned = 4 /* the text aligns on alignChar at the stop */
};

/* Host units: 144 per WordMARC column, 120 per half-line of spacing. */
enum { HostUnitsPerColumn = 144, HostUnitsPerHalfLine = 120 };

/* One tab stop, handed to SoTabStop.  Valid during the call only. */
typedef struct TabStopRecord {
    uint32_t type;      /* TabStopPlain or TabStopAligned */
    uint32_t alignChar; /* the alignment character for TabStopAligned, else 0 */
    uint32_t fillChar;  /* always 32 */
    int32_t position;   /* host units */
} TabStopRecord;

/*
 * The routine types.  Every output routine receives the two user values
 * set with XfSetUser last, and returns a 16-bit answer.  The filter looks
 * only at SoBreak's answer: 1 makes the running XfStreamRead return at once
 * with 0; any other answer lets reading go on.  Nothing the filter passes
 * outlives the call.
 *
 * SoSpecial codes are the XfSpecialCode values above; SpecialTab stands for
 * the text's plain and aligned tabs alike, and SpecialNewLine also starts a
 * new line as far as tabs are concerned.
 *
 * What a call means for the page is the host's to decide.  The reference
 * host `wordmarc` reads them as their names say: the XfAttributeId values
 * as underline, italic, bold, superscript, subscript and overstrike; special
 * 1 a tab to the next stop, 3 a no-break space, 4 a new line within the
 * paragraph, 6 a non-breaking hyphen, 7 a soft hyphen; FormatIndent the left
 * indent of the lines that follow; FormatParaMode's ParaModeSet and
 * ParaModeReset a paragraph mode set and reset; a ruler report replaces the
 * tab stops in force.
 */
typedef uint16_t (*SoCharRoutine)(uint16_t character, uint32_t user1, uint32_t user2);
typedef uint16_t (*SoSpecialRoutine)(uint16_t code, uint32_t user1, uint32_t user2);
typedef uint16_t (*SoTabStopRoutine)(const TabStopRecord *stop, uint32_t user1, uint32_t user2);
/* `zero` is always 0. */
typedef uint16_t (*SoBreakRoutine)(uint16_t kind, uint16_t zero, uint32_t user1, uint32_t user2);
/* Called once, with 0, 0, 0. */
typedef uint16_t (*SoSectionRoutine)(uint32_t zero1, uint32_t zero2, uint32_t zero3, uint32_t user1,
                                     uint32_t user2);
/* kind is always SpacingLine; value in host units (120 per half-line). */
typedef uint16_t (*SoSpacingRoutine)(uint16_t kind, uint32_t value, uint32_t zero1, uint32_t zero2,
                                     uint32_t user1, uint32_t user2);
/* code is an XfFormatCode; `zero` is always 0. */
typedef uint16_t (*SoFormatRoutine)(uint32_t code, int32_t a, int32_t b, uint32_t zero,
                                    uint32_t user1, uint32_t user2);

/* The run routine, which a host may install with XfSetRunRoutine in place of
 * one SoChar call per plain character.  `chars` points at `count` (1 or more)
 * character codes from 1 to 255, one byte each, in the order of the text. */
typedef uint16_t (*SoRunRoutine)(const uint8_t *chars, uint32_t count, uint32_t user1,
                                 uint32_t user2);

/* The one generic routine pointer type: XfSetSoRtn takes output routines as
 * XfProc, and XfGetRtns fills its table with XfProc.  Cast a routine to
 * XfProc to install it, and cast a table entry back to its own type (the
 * XfXxxEntry types below) before calling it. */
typedef void (*XfProc)(void);

/* ------------------------------------------------------------------------ */
/* File description                                                         */
/* ------------------------------------------------------------------------ */

/* The host's record that XfStreamOpen fills.  Only these three fields are
 * written; a host may make its own record larger and pass a pointer to this
 * part at its start. */
typedef struct FileDescription {
    uint32_t code;  /* 120 */
    uint32_t flags; /* 0x00010100 */
    char name[9];   /* "WORDMARC", zero-terminated */
} FileDescription;

/* ------------------------------------------------------------------------ */
/* Setup entry points                                                       */
/* ------------------------------------------------------------------------ */

/* Allocates a new, zero-filled FilterProc.  Returns null when no memory is
 * left.  The filter owns the record until XfFreeProc. */
XF_API FilterProc *XfAllocProc(void);

/* Releases a FilterProc from XfAllocProc.  The record is not used after. */
XF_API void XfFreeProc(FilterProc *proc);

/* Installs `routine` as the output routine with the given id (1 to
 * XfRoutineCount).  A null routine installs one that does nothing (for
 * SoBreak it answers 1, so that reading still stops at every break).  Any
 * other id is ignored.  Install after XfLocalUp, which resets every slot. */
XF_API void XfSetSoRtn(int16_t id, XfProc routine, FilterProc *proc);

/* Stores the two values passed last to every output routine.  The filter
 * never looks at them. */
XF_API void XfSetUser(uint32_t user1, uint32_t user2, FilterProc *proc);

/* Installs `routine` as the record's run routine, or with null takes it out.
 * Install after XfLocalUp, which takes it out.  A host that never calls this
 * gets exactly the calls it got before the entry point existed.
 *
 * With a run routine installed, every plain character of the text (a byte
 * of a text record that is neither a control byte nor part of an escape)
 * reaches the host through it instead of through SoChar: a stretch of such
 * characters that lies in the stream's window and in one record comes as
 * one call, and the stretch ends at the first byte that is anything else
 * (escape, tab, paragraph end, any control byte), at the record's end and
 * at the window's end, so one unbroken stretch of text may come as several
 * calls.  A lone plain character comes as a run of 1.  The calls come
 * exactly where the SoChar calls for the same characters would: before and
 * after every other output call as those would, with the same user values,
 * and with the same effect on the reading state (attributes 2 and 3 are
 * switched off, with their SoFormat calls, before a run, as before the
 * first of its characters).  Characters that escape codes produce (flagged
 * characters, page numbers and the like) still come through SoChar.
 *
 * `chars` points into the filter's own buffer and is valid only during the
 * call: a host that needs the characters later copies them.  The routine
 * must not write through the pointer, must not call any entry point for
 * this document (no XfStreamRead, XfStreamSeek, XfSetData, XfLocalDown,
 * XfFreeProc...), and its answer is not examined.
 *
 * Found by name only, as XfGetVersion: a host that loads the library with
 * dlopen looks it up with dlsym, and a filter without it sends SoChar. */
XF_API void XfSetRunRoutine(SoRunRoutine routine, FilterProc *proc);

/* Copies the SavedStateSize-byte reading state from the record into the
 * host's buffer.  The buffer is the host's; its content is opaque.  With the
 * stream position from XfStreamTell it is a complete resume: a read call
 * that starts from them, in this record or in a fresh one of the same
 * document, makes the calls that reading on would have made, except a
 * FormatParaMode reset still due when the earlier call stopped, which is
 * dropped either way.  (The state notes where the tab stops in force were
 * read, and a read call re-reads them from the file; after a stop inside a
 * record it also holds the note that XfStreamRead describes, so a read call
 * from that state and that position goes on inside the record.) */
XF_API void XfGetData(void *buffer, FilterProc *proc);

/* Copies SavedStateSize bytes from the host's buffer over the record's
 * reading state.  The buffer must come from XfGetData on a record of the
 * same document. */
XF_API void XfSetData(const void *buffer, FilterProc *proc);

/* ------------------------------------------------------------------------ */
/* Stream entry points                                                      */
/* ------------------------------------------------------------------------ */

/* Wraps the host's file in a new LocalStream standing at offset 0 and
 * writes it to `*stream`, or null when no memory is left.  Then resets all
 * XfRoutineCount routine slots of `proc` to the do-nothing routine, whether
 * or not a stream was made.  The host keeps `file` alive until
 * XfLocalDown. */
XF_API void XfLocalUp(HostFile *file, LocalStream **stream, FilterProc *proc);

/* Writes the stream's HostFile to `*file` and releases the stream.  The
 * HostFile is neither called nor freed. */
XF_API void XfLocalDown(LocalStream *stream, HostFile **file);

/* Writes the stream's position (the file offset of the next byte it will
 * read) to `*position`.  No host call.  Returns 0. */
XF_API uint16_t XfStreamTell(LocalStream *stream, uint32_t *position);

/* Moves the stream to the absolute file offset `*position`.  A target inside
 * the current window calls nothing on the host.  Returns 0, or -1 when the
 * host's seek failed; the stream then stands at the target all the same and
 * puts the host file right at its next read. */
XF_API int16_t XfStreamSeek(LocalStream *stream, const uint32_t *position);

/* ------------------------------------------------------------------------ */
/* Conversion entry points                                                  */
/* ------------------------------------------------------------------------ */

/* Opens the document: fills `*description`, gives the reading state its
 * defaults, checks that the file holds a format block and rewinds the stream
 * to offset 0.  Returns 0, or -1 when the file is not readable as WordMARC.
 * `ignored1` and `ignored2` are not used.  No output routine is called. */
XF_API int16_t XfStreamOpen(LocalStream *stream, void *ignored1, void *ignored2,
                            FileDescription *description, FilterProc *proc);

/* Announces the document's one section: one SoSection(0, 0, 0).  Returns 0.
 * `stream` is not used. */
XF_API uint16_t XfStreamSection(LocalStream *stream, FilterProc *proc);

/* Reports the document from the stream's position on through the output
 * routines until the host answers a SoBreak with 1, then returns 0.  Each
 * call first reports the formatting still in force (attributes, line
 * spacing, indent, the current ruler).  At the end of the data it sends
 * SoBreak(BreakEndOfInput) until the host answers 1.  It never fails:
 * damaged data is read as it comes.
 *
 * Where a call starts.  A call goes on from where the previous one
 * stopped: a host may answer 1 to every SoBreak and still receive the whole
 * document, the same characters, special characters and breaks in the same
 * order as a host that reads it in one call.  A stop at a BreakParagraph
 * can fall inside one of the file's records (a record may hold several
 * paragraphs); the call then notes the stream position and what is left of
 * that record in the saved state, and the next call, if the stream still
 * stands at that position, reads on inside the record.  That holds as well
 * for a fresh FilterProc given the saved state with XfSetData and the
 * position with XfStreamSeek.  A call that starts anywhere else (the host
 * has sought to another position) takes that position as the start of a
 * record.  Only the call right after the stop uses the note: every call
 * clears it when it starts.  A stop at the end of a record or at the end of
 * the data leaves no note.
 * What a stop itself changes is kept: the next call reports the formatting
 * in force again, including an indent that reading on would have ended with
 * the paragraph, and a paragraph-mode reset still due at the stop is
 * dropped. */
XF_API uint16_t XfStreamRead(LocalStream *stream, FilterProc *proc);

/* ------------------------------------------------------------------------ */
/* Entry-point table and information                                        */
/* ------------------------------------------------------------------------ */

/* Slots of the table that XfGetRtns fills. */
enum XfTableSlot {
    XfSlotStreamOpen = 0,
    XfSlotStreamSection = 1,
    XfSlotStreamRead = 2,
    XfSlotStreamTell = 3,
    XfSlotStreamSeek = 4,
    XfSlotGetInfo = 5,
    XfSlotGetData = 6,
    XfSlotSetData = 7,
    XfSlotLocalUp = 8,
    XfSlotLocalDown = 9,
    XfSlotAllocProc = 10,
    XfSlotFreeProc = 11,
    XfSlotSetUser = 12,
    XfSlotSetSoRtn = 13,
    XfSlotStreamClose = 14,
    XfSlotStreamReadRecord = 17,
    XfSlotDoSpecial = 18,
    XfSlotReserved15 = 15, /* null */
    XfSlotReserved16 = 16, /* null */
    XfSlotReserved19 = 19, /* null, when written */
    XfSlotReserved20 = 20, /* null, when written */
    XfSlotReserved21 = 21, /* null, when written */
    XfTableMinSlots = 18,  /* slots 0 to 17 are always written */
    XfTableFullSlots = 22  /* slots 18 to 21 are written when count >= 22 */
};

/* Fills the host's table of `count` entry-point slots.  Slots 0 to 17 are
 * written whatever `count` says, so the table has at least XfTableMinSlots
 * slots; slot 18 (XfDoSpecial) only when count >= 19; slots 19 to 21 (null)
 * only when count >= 22; slots from 22 on never. Slots 15 and 16 are null. */
XF_API void XfGetRtns(XfProc *table, uint16_t count);

/* Information items for XfGetInfo. */
enum XfInfoItem {
    XfInfoSavedStateSize = 1, /* 16-bit: SavedStateSize */
    XfInfoFixed2 = 2,         /* 16-bit XfInfoFixed2Value */
    XfInfoFixed3 = 3,         /* 16-bit 0 */
    XfInfoFixed4 = 4,         /* 16-bit XfInfoFixed4Value */
    XfInfoFixed5 = 5,         /* 16-bit XfInfoFixed5Value */
    XfInfoFixed6 = 6,         /* 16-bit XfInfoFixed6Value */
    XfInfoTypeIds = 7,        /* 16-bit type ids of the type table: 1018 */
    XfInfoBuildDate = 8,      /* 12 chars: "Mmm dd yyyy" and a zero */
    XfInfoBuildTime = 9,      /* 9 chars: "hh:mm:ss" and a zero */
    XfInfoFixed10 = 10,       /* 16-bit 0 */
    XfInfoFixed11 = 11,       /* 16-bit 0 */
    XfInfoMagic = 12,         /* 32-bit XfInfoMagicValue */
    XfInfoFixed13 = 13,       /* 32-bit 0 */
    XfInfoLastItem = 13
};

/* The fixed values of the items above that are not 0.  The host's interface
 * asks for them; the filter gives them no meaning of its own. */
enum XfInfoValue {
    XfInfoFixed2Value = 580,
    XfInfoFixed4Value = 400,
    XfInfoFixed5Value = 440,
    XfInfoFixed6Value = 1,
    XfInfoMagicValue = 0x12345678
};

/* Writes information item `item` (1 to 13) to `out` and returns 1; for any
 * other item writes nothing and returns 0.  Items 1 to 7, 10 and 11 are
 * 16-bit values, 12 and 13 32-bit values, 8 and 9 zero-terminated strings;
 * `out` must have room for 12 bytes. */
XF_API uint16_t XfGetInfo(void *out, uint16_t item);

/* Returns the version of the loaded library as text, "MAJOR.MINOR.PATCH"
 * (WORDMARC_VERSION_STRING as the library was built), in static storage that
 * the host never frees.  Compare it with WORDMARC_VERSION_STRING to learn
 * whether the host runs with the library it was compiled against.  Found by
 * name only: the table that XfGetRtns fills has no slot for it, so a host
 * that loads a library with dlopen looks it up with dlsym; another filter
 * with the same entry points may lack it. */
XF_API const char *XfGetVersion(void);

/*
 * Entry points that take any arguments and do nothing; each returns 0.
 * A document is closed with XfLocalDown and XfFreeProc.  XfGetSectionData
 * and XfSetSectionData are found by name only (their table slots are null).
 *
 * In C they are declared without a prototype, so a C host calls them with
 * whatever arguments its own interface passes, or none: `XfStreamClose();`
 * or `XfDoSpecial(stream, 3, proc);`.  Through the table, cast the slot to
 * XfNoOpEntry.  In C++ they are declared `(...)`.
 */
#ifdef __cplusplus
XF_API uint16_t XfStreamClose(...);
XF_API uint16_t XfStreamReadRecord(...);
XF_API uint16_t XfDoSpecial(...);
XF_API uint16_t XfGetSectionData(...);
XF_API uint16_t XfSetSectionData(...);
typedef uint16_t (*XfNoOpEntry)(...);
#else
XF_API uint16_t XfStreamClose();
XF_API uint16_t XfStreamReadRecord();
XF_API uint16_t XfDoSpecial();
XF_API uint16_t XfGetSectionData();
XF_API uint16_t XfSetSectionData();
typedef uint16_t (*XfNoOpEntry)();
#endif

/* The types of the table's entries, to cast XfGetRtns's slots back to. */
typedef int16_t (*XfStreamOpenEntry)(LocalStream *, void *, void *, FileDescription *,
                                     FilterProc *);
typedef uint16_t (*XfStreamSectionEntry)(LocalStream *, FilterProc *);
typedef uint16_t (*XfStreamReadEntry)(LocalStream *, FilterProc *);
typedef uint16_t (*XfStreamTellEntry)(LocalStream *, uint32_t *);
typedef int16_t (*XfStreamSeekEntry)(LocalStream *, const uint32_t *);
typedef uint16_t (*XfGetInfoEntry)(void *, uint16_t);
typedef void (*XfGetDataEntry)(void *, FilterProc *);
typedef void (*XfSetDataEntry)(const void *, FilterProc *);
typedef void (*XfLocalUpEntry)(HostFile *, LocalStream **, FilterProc *);
typedef void (*XfLocalDownEntry)(LocalStream *, HostFile **);
typedef FilterProc *(*XfAllocProcEntry)(void);
typedef void (*XfFreeProcEntry)(FilterProc *);
typedef void (*XfSetUserEntry)(uint32_t, uint32_t, FilterProc *);
typedef void (*XfSetSoRtnEntry)(int16_t, XfProc, FilterProc *);
typedef void (*XfGetRtnsEntry)(XfProc *, uint16_t);
typedef void (*XfSetRunRoutineEntry)(SoRunRoutine, FilterProc *);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* Layouts that cross to the host are fixed. */
#ifdef __cplusplus
#define XF_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define XF_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif
#if !defined(__cplusplus) && (!defined(__STDC_VERSION__) || __STDC_VERSION__ < 201112L)
/* C99 has no _Static_assert: a negative array size fails the build instead. */
#undef XF_STATIC_ASSERT
#define XF_STATIC_ASSERT_GLUE2(a, b) a##b
#define XF_STATIC_ASSERT_GLUE(a, b) XF_STATIC_ASSERT_GLUE2(a, b)
#define XF_STATIC_ASSERT(cond, msg) \
    typedef char XF_STATIC_ASSERT_GLUE(xf_layout_check_, __LINE__)[(cond) ? 1 : -1]
#endif
XF_STATIC_ASSERT(sizeof(TabStopRecord) == 16, "TabStopRecord is four 32-bit fields");
XF_STATIC_ASSERT(offsetof(TabStopRecord, alignChar) == 4, "TabStopRecord layout");
XF_STATIC_ASSERT(offsetof(TabStopRecord, fillChar) == 8, "TabStopRecord layout");
XF_STATIC_ASSERT(offsetof(TabStopRecord, position) == 12, "TabStopRecord layout");
XF_STATIC_ASSERT(offsetof(FileDescription, flags) == 4, "FileDescription layout");
XF_STATIC_ASSERT(offsetof(FileDescription, name) == 8, "FileDescription layout");
XF_STATIC_ASSERT(offsetof(HostFile, read) == 1 * sizeof(void *), "HostFile layout");
XF_STATIC_ASSERT(offsetof(HostFile, seek) == 3 * sizeof(void *), "HostFile layout");
XF_STATIC_ASSERT(offsetof(HostFile, tell) == 4 * sizeof(void *), "HostFile layout");
XF_STATIC_ASSERT(sizeof(HostFile) == 5 * sizeof(void *), "HostFile is five pointers");

#endif /* WORDMARC_WORDMARC_H */
