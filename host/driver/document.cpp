// SPDX-License-Identifier: MIT
#include "driver/document.h"

#include <cstdio>
#include <string>

#include "common/error.h"

namespace wmhost {

Document::Document(const FilterLibrary &filter, HostFileObject &file, Sink &sink)
    : xf_(filter.entries()), file_(file), sink_(sink), registration_(&sink) {}

Document::~Document() {
    Close();
}

void Document::SetUp() {
    proc_ = xf_.allocProc();
    if (!proc_) throw HostError(Status::FilterProblem, "the filter could not allocate a record");
    xf_.localUp(file_.hostFile(), &stream_, proc_);
    if (!stream_)
        throw HostError(Status::FilterProblem, "the filter could not allocate a stream");
    InstallRoutines(xf_.setSoRtn, proc_, sink_);
    uint32_t user1, user2;
    UserValuesFor(&sink_, &user1, &user2);
    xf_.setUser(user1, user2, proc_);
}

void Document::CheckCalls(const char *after) {
    uint32_t user1, user2;
    if (TakeStrayCall(&user1, &user2)) {
        uint32_t want1, want2;
        UserValuesFor(&sink_, &want1, &want2);
        throw HostError(Status::FilterProblem,
                        std::string("the filter called an output routine during ") + after +
                            " with user values " + std::to_string(user1) + " " +
                            std::to_string(user2) + " instead of " + std::to_string(want1) +
                            " " + std::to_string(want2));
    }
    if (TakeForeignCall(&sink_))
        throw HostError(Status::FilterProblem,
                        std::string("the filter called an output routine from another thread "
                                    "during ") +
                            after);
    if (sink_.pendingError) {
        std::exception_ptr error = sink_.pendingError;
        sink_.pendingError = nullptr;
        std::rethrow_exception(error);
    }
}

void Document::CheckRead() {
    if (file_.readError())
        throw HostError(Status::CannotRead,
                        file_.path() + ": cannot read: " + file_.readErrorText());
}

int16_t Document::Open() {
    SetUp();
    FileDescription description{};
    int16_t result = xf_.streamOpen(stream_, nullptr, nullptr, &description, proc_);
    CheckCalls("XfStreamOpen");
    // What the filter made of a file it could not read says nothing about it.
    CheckRead();
    sink_.OnOpened(result);
    return result;
}

void Document::Section() {
    xf_.streamSection(stream_, proc_);
    CheckCalls("XfStreamSection");
}

bool Document::ReadOnce() {
    sink_.BeforeRead();
    sink_.endAnswered = false;
    xf_.streamRead(stream_, proc_);
    CheckCalls("XfStreamRead");
    return sink_.endAnswered;
}

uint32_t Document::Rebuild() {
    uint32_t position = 0;
    xf_.streamTell(stream_, &position);
    alignas(8) unsigned char state[SavedStateSize];
    xf_.getData(state, proc_);
    Close();
    SetUp();
    xf_.setData(state, proc_);
    if (xf_.streamSeek(stream_, &position) != 0)
        throw HostError(Status::CannotRead, file_.path() + ": cannot seek to " +
                                                std::to_string(position));
    sink_.OnResumed(position);
    return position;
}

void Document::Close() {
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

bool Document::Convert(const DriveOptions &options) {
    if (Open() != 0) {
        Close();
        return false;
    }
    Section();
    uint64_t calls = 0;
    for (;;) {
        if (options.maxReadCalls && ++calls > options.maxReadCalls)
            throw HostError(Status::FilterProblem,
                            "the filter did not reach the end of " + file_.path() + " after " +
                                std::to_string(options.maxReadCalls) + " read calls");
        bool end = ReadOnce();
        CheckRead();
        if (end) break;
        if (options.resume) Rebuild();
    }
    Close();
    return true;
}

}  // namespace wmhost
