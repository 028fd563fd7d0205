// SPDX-License-Identifier: MIT
// A host file that serves bytes from memory and records every call the
// filter makes on it, for checking what the stream asks of the host.
//
// The read, seek and tell behaviour can be bent the ways real hosts bend
// it: short reads, failing reads (with or without a count written), reads
// that report more than they wrote, failing seeks, a tell that writes
// nothing, a file position moved behind the stream's back, and a file that
// grows between calls.
#ifndef WORDMARC_TESTS_SUPPORT_FAKE_HOST_FILE_H
#define WORDMARC_TESTS_SUPPORT_FAKE_HOST_FILE_H

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "wordmarc/wordmarc.h"

namespace wordmarc::test {

// One call on the host file, as it happened.
struct IoCall {
    enum class Kind { Read, Seek, Tell };
    Kind kind = Kind::Read;
    uint32_t size = 0;   // read: bytes asked for
    int32_t origin = 0;  // seek: origin
    uint32_t value = 0;  // read: count written; seek: offset; tell: position written
    bool wrote = true;   // read, tell: whether anything was written
    int32_t result = 0;

    // The call as a trace line: "io read 2048 -> 0 14", "io seek 0 5 -> 0",
    // "io tell -> 5"; a value that was not written shows as "-".
    std::string Line() const;
};

class FakeHostFile {
public:
    explicit FakeHostFile(Bytes data = {});
    FakeHostFile(const FakeHostFile &) = delete;
    FakeHostFile &operator=(const FakeHostFile &) = delete;

    // The HostFile to hand to XfLocalUp.
    HostFile *host() { return &embedded_.file; }

    // The content.  It may be replaced or grow at any time between calls.
    void SetData(Bytes data) { data_ = std::move(data); }
    void Append(const Bytes &more) { data_.insert(data_.end(), more.begin(), more.end()); }
    const Bytes &data() const { return data_; }

    // The host's own position: read moves it on by the count, seek sets it.
    void SetPosition(uint32_t position) { position_ = position; }
    uint32_t position() const { return position_; }

    // Every read gives at most n bytes; 0 lifts the limit.
    void SetReadLimit(uint32_t n) { readLimit_ = n; }
    // The next reads give at most these many bytes each, in order (a 0 gives
    // no data however much is left); after the list the read limit applies.
    void SetReadSchedule(std::vector<uint32_t> schedule) {
        schedule_.assign(schedule.begin(), schedule.end());
    }
    // Read call n (1: the first read call on this file) fails with -1,
    // writing `count` as its count when one is given, else nothing.
    void FailRead(int n, std::optional<uint32_t> count = std::nullopt) { failedReads_[n] = count; }
    // Successful reads that give data report `extra` bytes more than they wrote.
    void SetOverReport(uint32_t extra) { overReport_ = extra; }

    // Seek call n (1: the first seek call on this file) fails with -1 and
    // leaves the position alone.
    void FailSeek(int n) { failedSeeks_.insert(n); }
    // Every seek fails.
    void SetSeeksFail(bool fail) { seeksFail_ = fail; }

    // tell writes no position (and returns -1).
    void SetTellWritesNothing(bool nothing) { tellWritesNothing_ = nothing; }

    // The calls made so far (since ClearLog), oldest first.
    const std::vector<IoCall> &calls() const { return calls_; }
    std::vector<std::string> Log() const;
    void ClearLog() { calls_.clear(); }
    int CountCalls(IoCall::Kind kind) const;

    // Also append each call's line to `sink` as it happens; null stops it.
    void SetTrace(std::vector<std::string> *sink) { trace_ = sink; }

private:
    // Standard-layout, so that the HostFile pointer the filter calls with
    // converts back to this struct and so to the fake.
    struct Embedded {
        HostFile file;
        FakeHostFile *self;
    };

    static int32_t Read(HostFile *file, uint8_t *buffer, uint32_t size, uint32_t *count);
    static int32_t Seek(HostFile *file, int32_t origin, uint32_t offset);
    static int32_t Tell(HostFile *file, uint32_t *position);
    static FakeHostFile &Self(HostFile *file);
    void Record(const IoCall &call);

    Embedded embedded_;
    Bytes data_;
    uint32_t position_ = 0;
    uint32_t readLimit_ = 0;
    std::deque<uint32_t> schedule_;
    std::map<int, std::optional<uint32_t>> failedReads_;
    uint32_t overReport_ = 0;
    std::set<int> failedSeeks_;
    bool seeksFail_ = false;
    bool tellWritesNothing_ = false;
    int readCalls_ = 0;
    int seekCalls_ = 0;
    std::vector<IoCall> calls_;
    std::vector<std::string> *trace_ = nullptr;
};

}  // namespace wordmarc::test

#endif
