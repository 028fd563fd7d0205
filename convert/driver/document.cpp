// SPDX-License-Identifier: MIT
#include "convert/driver/document.h"

#include <cstdio>
#include <string>

#include "convert/common/error.h"

namespace wordmarc::convert {

// Runs one document through the filter by handing each step to the shared driver, which calls back
// into this class for routines, user values and checks. Faults of the filter and of the file both
// end as HostError, and errors the routines leave in the sink are thrown once the entry point has
// returned. A caller either uses Convert for the whole run or calls Open, Section, ReadOnce until
// it returns true, and Close in that order. The sink registration is declared before the driver,
// so it outlasts it on destruction.
Document::Document(const FilterLibrary &filter, HostFileObject &file, Sink &sink)
    : file_(file),
      sink_(sink),
      registration_(&sink),
      driver_(filter.entries(), file.hostFile(), *this) {}

Document::~Document() { Close(); }

void Document::InstallRoutines(XfSetSoRtnEntry setSoRtn, FilterProc *proc) {
    // The qualified name reaches the free function; unqualified, it would find this member
    // instead.
    wordmarc::convert::InstallRoutines(setSoRtn, proc, sink_);
}

void Document::InstallRunRoutine(XfSetRunRoutineEntry setRunRoutine, FilterProc *proc) {
    if (SoRunRoutine run = sink_.RunRoutine()) setRunRoutine(run, proc);
}

void Document::UserValues(uint32_t *user1, uint32_t *user2) const {
    UserValuesFor(&sink_, user1, user2);
}

void Document::SetUp() {
    // When no stream could be made, the record stays held by the driver until Close or the
    // destructor frees it.
    switch (driver_.SetUp()) {
    case SetUpResult::NoRecord:
        throw HostError(Status::FilterProblem, "the filter could not allocate a record");
    case SetUpResult::NoStream:
        throw HostError(Status::FilterProblem, "the filter could not allocate a stream");
    case SetUpResult::Ready: break;
    }
}

void Document::CheckCalls(const char *after) {
    uint32_t user1, user2;
    if (TakeStrayCall(&user1, &user2)) {
        uint32_t want1, want2;
        UserValuesFor(&sink_, &want1, &want2);
        throw HostError(Status::FilterProblem,
                        std::string("the filter called an output routine during ") + after +
                            " with user values " + std::to_string(user1) + " " +
                            std::to_string(user2) + " instead of " + std::to_string(want1) + " " +
                            std::to_string(want2));
    }
    if (TakeForeignCall(&sink_))
        throw HostError(Status::FilterProblem,
                        std::string("the filter called an output routine from another thread "
                                    "during ") +
                            after);
    // An error parked in the sink during the call surfaces here. It is cleared before the rethrow
    // so that a later check does not throw it a second time.
    if (sink_.pendingError) {
        std::exception_ptr error = sink_.pendingError;
        sink_.pendingError = nullptr;
        std::rethrow_exception(error);
    }
}

void Document::CheckFile() {
    if (file_.readError())
        throw HostError(Status::CannotRead,
                        file_.path() + ": cannot read: " + file_.readErrorText());
}

void Document::BeforeRead() {
    sink_.BeforeRead();
    // Clearing the flag makes InputEnded report the answer given during this read call, not an
    // earlier one.
    sink_.endAnswered = false;
}

int16_t Document::Open() {
    SetUp();
    int16_t result = driver_.Open();
    sink_.OnOpened(result);
    return result;
}

void Document::Section() { driver_.Section(); }

bool Document::ReadOnce() { return driver_.ReadOnce(); }

void Document::RebuildFailed(RebuildResult result, uint32_t position) {
    switch (result) {
    case RebuildResult::NoRecord:
        throw HostError(Status::FilterProblem, "the filter could not allocate a record");
    case RebuildResult::NoStream:
        throw HostError(Status::FilterProblem, "the filter could not allocate a stream");
    case RebuildResult::SeekFailed:
    // Rebuilt is listed only to complete the switch; Convert and Rebuild call this after a
    // failure.
    case RebuildResult::Rebuilt: break;
    }
    throw HostError(Status::CannotRead,
                    file_.path() + ": cannot seek to " + std::to_string(position));
}

uint32_t Document::Rebuild() {
    uint32_t position = 0;
    RebuildResult result = driver_.Rebuild(&position);
    if (result != RebuildResult::Rebuilt) RebuildFailed(result, position);
    return position;
}

void Document::Close() { driver_.Close(); }

bool Document::Convert(const DriveOptions &options) {
    InputWatch *watch = file_.watch();
    // The watch has to be in place before Open, because SetUp gives the filter whichever file the
    // driver holds at that moment.
    if (watch) driver_.Watch(watch->bytes);
    if (Open() != wordmarc::convert::FilterDriver::kOpened) {
        Close();
        return false;
    }
    Section();
    ReadOutcome outcome = driver_.ReadToEnd(options.maxReadCalls, options.resume);
    switch (outcome.result) {
    case ReadResult::TooManyCalls:
        throw HostError(Status::FilterProblem,
                        "the filter did not reach the end of " + file_.path() + " after " +
                            std::to_string(options.maxReadCalls) + " read calls");
    case ReadResult::RebuildFailed: RebuildFailed(outcome.rebuild, outcome.position);
    case ReadResult::Ended:
    // Stopped cannot occur here, as this class keeps the default StopReading, which returns false.
    case ReadResult::Stopped: break;
    }
    // Close releases the stream and the record but keeps the watched file, so the rest can still
    // be read and the framing asked for.
    Close();
    if (watch) {
        if (!driver_.ReadRest()) {
            // If the file recorded a read error, this throws with its text; the general message
            // below covers the case where it did not.
            CheckFile();
            throw HostError(Status::CannotRead, file_.path() + ": cannot read it to its end");
        }
        watch->framing = driver_.Framing();
        watch->checked = true;
    }
    return true;
}

}  // namespace wordmarc::convert
