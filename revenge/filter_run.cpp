// SPDX-License-Identifier: MIT
#include "filter_run.h"

#include <algorithm>
#include <cstdint>

#include "hostkit/driver/filter_driver.h"
#include "hostkit/driver/linked_filter.h"
#include "stream_host_file.h"
#include "wordmarc/wordmarc.h"

namespace wordmarc::revenge {

namespace {

using hostkit::FilterDriver;
using hostkit::SetUpResult;

// The collector of the document being read on this thread.  The filter
// passes the collector's address back as its two user values; a call that
// brings any other values is not followed.
thread_local TextCollector *tCollector = nullptr;
thread_local bool tStrayCall = false;

uint32_t LowHalf(const void *p) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}
uint32_t HighHalf(const void *p) {
    return static_cast<uint32_t>(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)) >> 32);
}

TextCollector *CollectorFor(uint32_t user1, uint32_t user2) {
    TextCollector *c = tCollector;
    if (c == nullptr || user1 != LowHalf(c) || user2 != HighHalf(c)) {
        tStrayCall = true;
        return nullptr;
    }
    return c;
}

uint16_t CharRoutine(uint16_t code, uint32_t u1, uint32_t u2) {
    if (TextCollector *c = CollectorFor(u1, u2)) c->OnChar(code);
    return 0;
}
uint16_t SpecialRoutine(uint16_t code, uint32_t u1, uint32_t u2) {
    if (TextCollector *c = CollectorFor(u1, u2)) c->OnSpecial(code);
    return 0;
}
uint16_t TabStopRoutine(const TabStopRecord *stop, uint32_t u1, uint32_t u2) {
    TextCollector *c = CollectorFor(u1, u2);
    if (c && stop) c->OnTabStop(*stop);
    return 0;
}
uint16_t BreakRoutine(uint16_t kind, uint16_t, uint32_t u1, uint32_t u2) {
    // A stray call is answered 1 so that the read call returns.
    TextCollector *c = CollectorFor(u1, u2);
    return c ? c->OnBreak(kind) : 1;
}
uint16_t SpacingRoutine(uint16_t kind, uint32_t value, uint32_t, uint32_t, uint32_t u1,
                        uint32_t u2) {
    if (TextCollector *c = CollectorFor(u1, u2)) c->OnSpacing(kind, value);
    return 0;
}
uint16_t FormatRoutine(uint32_t code, int32_t a, int32_t b, uint32_t, uint32_t u1,
                       uint32_t u2) {
    if (TextCollector *c = CollectorFor(u1, u2)) c->OnFormat(code, a, b);
    return 0;
}

// What the driver asks of this library: the collector's routines and
// address, and whether a call it did not follow stops the reading.  Without
// a collector (a document only opened) no routine is installed.
class CollectorClient : public hostkit::DriverClient {
public:
    explicit CollectorClient(TextCollector *collector) : collector_(collector) {}

    void InstallRoutines(XfSetSoRtnEntry setSoRtn, FilterProc *proc) override {
        if (!collector_) return;
        hostkit::OutputRoutines routines;
        routines.soChar = &CharRoutine;
        routines.soSpecial = &SpecialRoutine;
        routines.soTabStop = &TabStopRoutine;
        routines.soBreak = &BreakRoutine;
        routines.soSpacing = &SpacingRoutine;
        routines.soFormat = &FormatRoutine;
        hostkit::InstallOutputRoutines(setSoRtn, proc, routines);
    }
    void UserValues(uint32_t *user1, uint32_t *user2) const override {
        *user1 = LowHalf(collector_);
        *user2 = HighHalf(collector_);
    }
    bool InputEnded() const override { return collector_ && collector_->ended(); }
    bool StopReading() const override { return tStrayCall; }

private:
    TextCollector *collector_;
};

// The collector is the current one for as long as the document is read.
class ActiveCollector {
public:
    explicit ActiveCollector(TextCollector &c) : previous_(tCollector) {
        tCollector = &c;
        tStrayCall = false;
    }
    ~ActiveCollector() { tCollector = previous_; }
    ActiveCollector(const ActiveCollector &) = delete;
    ActiveCollector &operator=(const ActiveCollector &) = delete;

private:
    TextCollector *previous_;
};

// The bytes the filter can read: the stream's size, or all that 32-bit
// positions reach when the stream cannot tell its size.
uint64_t ReadableSize(librevenge::RVNGInputStream &input) {
    constexpr uint64_t kLargest = UINT32_MAX;
    long start = input.tell();
    if (input.seek(0, librevenge::RVNG_SEEK_END) != 0) {
        input.seek(start, librevenge::RVNG_SEEK_SET);
        return kLargest;
    }
    long end = input.tell();
    input.seek(start, librevenge::RVNG_SEEK_SET);
    return end > 0 ? std::min(static_cast<uint64_t>(end), kLargest) : 0;
}

OpenResult Open(FilterDriver &driver) {
    if (driver.SetUp() != SetUpResult::Ready) return OpenResult::OutOfMemory;
    return driver.Open() == FilterDriver::kOpened ? OpenResult::Opened : OpenResult::NotWordMarc;
}

}  // namespace

OpenResult OpenAsWordMarc(librevenge::RVNGInputStream &input) {
    StreamHostFile file(input);
    CollectorClient client(nullptr);
    FilterDriver driver(hostkit::LinkedFilter(), file.hostFile(), client);
    return Open(driver);
}

RunResult RunDocument(librevenge::RVNGInputStream &input, TextCollector &collector) {
    uint64_t maxReadCalls = hostkit::MaxReadCalls(ReadableSize(input));
    StreamHostFile file(input);
    CollectorClient client(&collector);
    FilterDriver driver(hostkit::LinkedFilter(), file.hostFile(), client);
    switch (Open(driver)) {
    case OpenResult::OutOfMemory: return RunResult::OutOfMemory;
    case OpenResult::NotWordMarc:
        // A stream that could not be positioned was never really read.
        return file.seekFailed() ? RunResult::StreamError : RunResult::NotWordMarc;
    case OpenResult::Opened: break;
    }
    ActiveCollector active(collector);
    collector.Begin();
    driver.Section();
    driver.ReadToEnd(maxReadCalls, false);
    collector.End();
    if (file.seekFailed()) return RunResult::StreamError;
    return collector.ended() ? RunResult::Ended : RunResult::NeverEnded;
}

}  // namespace wordmarc::revenge
