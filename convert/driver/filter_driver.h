// SPDX-License-Identifier: MIT
// Drives one document through the filter's entry points in the order they
// require: allocate the record, wrap the host's file, install the output
// routines and user values, open, announce the section, read until the end
// of input, release.  The tool and libwordmarc-revenge both drive the
// filter through this; each brings its own routines and its own answer to
// what went wrong.
#ifndef WORDMARC_CONVERT_DRIVER_FILTER_DRIVER_H
#define WORDMARC_CONVERT_DRIVER_FILTER_DRIVER_H

#include <cstdint>
#include <memory>

#include "convert/driver/watched_file.h"
#include "wordmarc/wordmarc.h"

namespace wordmarc::convert {

// The entry points a host drives a document with, cast back to their own
// types from the table's generic slots (or taken from a filter linked in).
struct FilterEntries {
    XfStreamOpenEntry streamOpen = nullptr;
    XfStreamSectionEntry streamSection = nullptr;
    XfStreamReadEntry streamRead = nullptr;
    XfStreamTellEntry streamTell = nullptr;
    XfStreamSeekEntry streamSeek = nullptr;
    XfGetInfoEntry getInfo = nullptr;
    XfGetDataEntry getData = nullptr;
    XfSetDataEntry setData = nullptr;
    XfLocalUpEntry localUp = nullptr;
    XfLocalDownEntry localDown = nullptr;
    XfAllocProcEntry allocProc = nullptr;
    XfFreeProcEntry freeProc = nullptr;
    XfSetUserEntry setUser = nullptr;
    XfSetSoRtnEntry setSoRtn = nullptr;
    // Found by name; null for a filter without it.
    XfSetRunRoutineEntry setRunRoutine = nullptr;
};

// A host's output routines.  A null one is not installed: the filter then
// skips that output.
struct OutputRoutines {
    SoCharRoutine soChar = nullptr;
    SoSpecialRoutine soSpecial = nullptr;
    SoTabStopRoutine soTabStop = nullptr;
    SoBreakRoutine soBreak = nullptr;
    SoSectionRoutine soSection = nullptr;
    SoSpacingRoutine soSpacing = nullptr;
    SoFormatRoutine soFormat = nullptr;
};

// Puts each routine into its slot of the record `proc`.
void InstallOutputRoutines(XfSetSoRtnEntry setSoRtn, FilterProc *proc,
                           const OutputRoutines &routines);

// The read calls a sound filter needs at most for a document of `size`
// bytes: every read call but the last ends at a break that takes at least
// one byte, and a few more end at breaks of their own.  More than this is
// a filter that never reaches the end.
uint64_t MaxReadCalls(uint64_t size);

// What the host that drives a document brings.  The checks may throw: the
// driver then releases what it holds as it is destroyed.
class DriverClient {
public:
    virtual ~DriverClient() = default;
    // Installs the host's output routines into a new record.
    virtual void InstallRoutines(XfSetSoRtnEntry setSoRtn, FilterProc *proc) = 0;
    // Installs the host's run routine, if it has one, after its routines;
    // only called for a filter that has XfSetRunRoutine.
    virtual void InstallRunRoutine(XfSetRunRoutineEntry setRunRoutine, FilterProc *proc) {
        (void)setRunRoutine;
        (void)proc;
    }
    // The two user values every routine call must bring back.
    virtual void UserValues(uint32_t *user1, uint32_t *user2) const = 0;
    // After an entry point that may have called the routines; `entry`
    // names it.
    virtual void CheckCalls(const char *entry) { (void)entry; }
    // After an entry point that read the file.
    virtual void CheckFile() {}
    // Before each read call.
    virtual void BeforeRead() {}
    // After each read call: whether an end-of-input break was answered 1.
    virtual bool InputEnded() const = 0;
    // Whether reading must stop before the end (a call was not followed).
    virtual bool StopReading() const { return false; }
    // After a rebuild that resumed reading at `position`.
    virtual void Resumed(uint32_t position) { (void)position; }
};

enum class SetUpResult { Ready, NoRecord, NoStream };
enum class RebuildResult { Rebuilt, NoRecord, NoStream, SeekFailed };
enum class ReadResult { Ended, Stopped, TooManyCalls, RebuildFailed };

// How a reading to the end went.
struct ReadOutcome {
    ReadResult result = ReadResult::Ended;
    // For RebuildFailed: what failed, and the position it was to resume at.
    RebuildResult rebuild = RebuildResult::Rebuilt;
    uint32_t position = 0;
};

class FilterDriver {
public:
    // XfStreamOpen's answer when the file is WordMARC.
    static constexpr int16_t kOpened = 0;

    FilterDriver(const FilterEntries &xf, HostFile *file, DriverClient &client);
    ~FilterDriver();  // releases whatever is still held
    FilterDriver(const FilterDriver &) = delete;
    FilterDriver &operator=(const FilterDriver &) = delete;

    // From now on the filter reads through a WatchedFile over the file:
    // the framing is checked, and `also` (null for none) sees the bytes,
    // as the filter reads them.  Call before SetUp.
    void Watch(ByteWatcher *also);
    // With Watch: reads what the filter left unread, so that the framing
    // and `also` cover the whole file; false when a read failed.  After
    // the reading.
    bool ReadRest();
    // With Watch: the framing of the bytes seen (the whole file after
    // ReadRest).
    wordmarc::convert::FramingVerdict Framing() const;

    // XfAllocProc, XfLocalUp, the routines and the user values.
    SetUpResult SetUp();
    // XfStreamOpen on what SetUp made; kOpened when the file is WordMARC.
    int16_t Open();
    // XfStreamSection.
    void Section();
    // One XfStreamRead; true once an end-of-input break has been answered 1.
    bool ReadOnce();
    // Saves the position and the reading state, releases the stream and the
    // record, and builds new ones over the same file from the saved state.
    // `position` receives the saved position.
    RebuildResult Rebuild(uint32_t *position);
    // Reads until the end of input, at most `maxReadCalls` read calls (0 for
    // no limit), or until the client asks to stop; with `resume`, rebuilds
    // after every read call but the last, and a failed rebuild ends the
    // reading.
    ReadOutcome ReadToEnd(uint64_t maxReadCalls, bool resume);
    // XfLocalDown and XfFreeProc.
    void Close();

private:
    const FilterEntries &xf_;
    HostFile *file_;  // what the filter reads: the host's file, or the watched one over it
    HostFile *host_;  // the host's file
    DriverClient &client_;
    FilterProc *proc_ = nullptr;
    LocalStream *stream_ = nullptr;
    std::unique_ptr<WatchedFile> watched_;
};

}  // namespace wordmarc::convert

#endif
