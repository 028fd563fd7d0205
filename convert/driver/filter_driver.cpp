// SPDX-License-Identifier: MIT
#include "convert/driver/filter_driver.h"

namespace wordmarc::convert {

namespace {

// Read calls allowed beyond one per byte of the document.
constexpr uint64_t kSpareReadCalls = 16;

// The routines go into the filter's slots as the generic XfProc; the
// filter calls each through its own type again.
template <typename Routine>
void InstallOne(XfSetSoRtnEntry setSoRtn, FilterProc *proc, int16_t slot, Routine routine) {
    if (routine) setSoRtn(slot, reinterpret_cast<XfProc>(routine), proc);
}

}  // namespace

void InstallOutputRoutines(XfSetSoRtnEntry setSoRtn, FilterProc *proc,
                           const OutputRoutines &routines) {
    InstallOne(setSoRtn, proc, SoChar, routines.soChar);
    InstallOne(setSoRtn, proc, SoSpecial, routines.soSpecial);
    InstallOne(setSoRtn, proc, SoTabStop, routines.soTabStop);
    InstallOne(setSoRtn, proc, SoBreak, routines.soBreak);
    InstallOne(setSoRtn, proc, SoSection, routines.soSection);
    InstallOne(setSoRtn, proc, SoSpacing, routines.soSpacing);
    InstallOne(setSoRtn, proc, SoFormat, routines.soFormat);
}

// A document of 100 bytes gets 116 calls and an empty one 16, so an empty document does not yield
// 0, which ReadToEnd takes as no limit.
uint64_t MaxReadCalls(uint64_t size) { return size + kSpareReadCalls; }

// The entries and the client are kept by reference and must outlive the driver, whose destructor
// still releases through them.
FilterDriver::FilterDriver(const FilterEntries &xf, HostFile *file, DriverClient &client)
    : xf_(xf), file_(file), host_(file), client_(client) {}

FilterDriver::~FilterDriver() { Close(); }

void FilterDriver::Watch(ByteWatcher *also) {
    // Wraps the host's own file rather than file_, so a second call does not stack one watcher on
    // another.
    watched_ = std::make_unique<WatchedFile>(host_, also);
    file_ = watched_->hostFile();
}

bool FilterDriver::ReadRest() { return watched_ && watched_->ReadRest(); }

wordmarc::convert::FramingVerdict FilterDriver::Framing() const {
    return watched_ ? watched_->Framing() : wordmarc::convert::FramingVerdict{};
}

// Overwrites both handles without releasing them, so a driver already set up must be closed first,
// as Rebuild does. After a failure, Close frees what was obtained.
SetUpResult FilterDriver::SetUp() {
    proc_ = xf_.allocProc();
    if (!proc_) return SetUpResult::NoRecord;
    xf_.localUp(file_, &stream_, proc_);
    if (!stream_) return SetUpResult::NoStream;
    client_.InstallRoutines(xf_.setSoRtn, proc_);
    if (xf_.setRunRoutine) client_.InstallRunRoutine(xf_.setRunRoutine, proc_);
    uint32_t user1 = 0;
    uint32_t user2 = 0;
    client_.UserValues(&user1, &user2);
    xf_.setUser(user1, user2, proc_);
    return SetUpResult::Ready;
}

int16_t FilterDriver::Open() {
    FileDescription description{};
    int16_t result = xf_.streamOpen(stream_, nullptr, nullptr, &description, proc_);
    client_.CheckCalls("XfStreamOpen");
    // What the filter made of a file it could not read says nothing about it.
    client_.CheckFile();
    return result;
}

void FilterDriver::Section() {
    xf_.streamSection(stream_, proc_);
    client_.CheckCalls("XfStreamSection");
}

bool FilterDriver::ReadOnce() {
    client_.BeforeRead();
    xf_.streamRead(stream_, proc_);
    client_.CheckCalls("XfStreamRead");
    return client_.InputEnded();
}

RebuildResult FilterDriver::Rebuild(uint32_t *position) {
    *position = 0;
    // Position and state must be taken while the old stream and record still exist, since Close
    // below releases both.
    xf_.streamTell(stream_, position);
    alignas(8) unsigned char state[SavedStateSize];
    xf_.getData(state, proc_);
    Close();
    switch (SetUp()) {
    case SetUpResult::NoRecord: return RebuildResult::NoRecord;
    case SetUpResult::NoStream: return RebuildResult::NoStream;
    case SetUpResult::Ready: break;
    }
    // The state goes into the new record after SetUp has given it routines and user values, and
    // before the seek.
    xf_.setData(state, proc_);
    if (xf_.streamSeek(stream_, position) != 0) return RebuildResult::SeekFailed;
    client_.Resumed(*position);
    return RebuildResult::Rebuilt;
}

ReadOutcome FilterDriver::ReadToEnd(uint64_t maxReadCalls, bool resume) {
    ReadOutcome outcome;
    for (uint64_t calls = 0;;) {
        if (client_.StopReading()) {
            outcome.result = ReadResult::Stopped;
            return outcome;
        }
        // With a limit of 3, three reads run and the fourth pass counts to 4 and gives up. If the
        // third read reaches the end, the outcome is still Ended. A limit of 0 skips the counting.
        if (maxReadCalls && ++calls > maxReadCalls) {
            outcome.result = ReadResult::TooManyCalls;
            return outcome;
        }
        bool end = ReadOnce();
        // Checked before the end is accepted, so a failed read is not taken for a finished
        // document.
        client_.CheckFile();
        if (end) return outcome;
        if (resume) {
            outcome.rebuild = Rebuild(&outcome.position);
            if (outcome.rebuild != RebuildResult::Rebuilt) {
                outcome.result = ReadResult::RebuildFailed;
                return outcome;
            }
        }
    }
}

// Each handle is nulled once released, so Rebuild, an explicit call and the destructor can all
// come here without freeing anything twice. The file handed back is ignored because file_ still
// holds it for the next SetUp.
void FilterDriver::Close() {
    if (stream_) {
        HostFile *back = nullptr;
        xf_.localDown(stream_, &back);
        stream_ = nullptr;
    }
    if (proc_) {
        xf_.freeProc(proc_);
        proc_ = nullptr;
    }
}

}  // namespace wordmarc::convert
