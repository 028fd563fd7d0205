// SPDX-License-Identifier: MIT
#include "revenge/filter_run.h"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "convert/driver/filter_driver.h"
#include "convert/driver/linked_filter.h"
#include "revenge/stream_host_file.h"
#include "wordmarc/wordmarc.h"

namespace wordmarc::revenge {

namespace {

using convert::FilterDriver;
using convert::SetUpResult;

// The collector of the document being read on this thread.  The filter
// passes the collector's address back as its two user values; a call that
// brings any other values is not followed.
thread_local TextCollector *tCollector = nullptr;
thread_local bool tStrayCall = false;
// The first exception the collector (that is, the consumer it calls)
// threw: kept until the filter has returned, since it must not cross the
// filter's frames; no call reaches the collector after it.
thread_local std::exception_ptr tError;
// The byte values of the characters reported, when the caller asked.
thread_local convert::ByteSet *tChars = nullptr;

uint32_t LowHalf(const void *p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
uint32_t HighHalf(const void *p) {
    return static_cast<uint32_t>(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)) >> 32);
}

TextCollector *CollectorFor(uint32_t user1, uint32_t user2) {
    if (tError) return nullptr;
    TextCollector *c = tCollector;
    if (c == nullptr || user1 != LowHalf(c) || user2 != HighHalf(c)) {
        tStrayCall = true;
        return nullptr;
    }
    return c;
}

// Runs one call on the collector, keeping what it throws.
template <typename Call>
uint16_t Deliver(uint32_t user1, uint32_t user2, uint16_t none, Call call) {
    TextCollector *c = CollectorFor(user1, user2);
    if (!c) return none;
    try {
        return call(*c);
    } catch (...) {
        tError = std::current_exception();
        return none;
    }
}

uint16_t CharRoutine(uint16_t code, uint32_t u1, uint32_t u2) {
    return Deliver(u1, u2, 0, [&](TextCollector &c) {
        if (tChars && code < convert::kByteValues) (*tChars)[code] = true;
        c.OnChar(code);
        return uint16_t(0);
    });
}
uint16_t SpecialRoutine(uint16_t code, uint32_t u1, uint32_t u2) {
    return Deliver(u1, u2, 0, [&](TextCollector &c) {
        c.OnSpecial(code);
        return uint16_t(0);
    });
}
uint16_t TabStopRoutine(const TabStopRecord *stop, uint32_t u1, uint32_t u2) {
    return Deliver(u1, u2, 0, [&](TextCollector &c) {
        if (stop) c.OnTabStop(*stop);
        return uint16_t(0);
    });
}
uint16_t BreakRoutine(uint16_t kind, uint16_t, uint32_t u1, uint32_t u2) {
    // A stray call, or one after a failure, is answered 1 so that the read
    // call returns.
    return Deliver(u1, u2, 1, [&](TextCollector &c) { return c.OnBreak(kind); });
}
uint16_t SpacingRoutine(uint16_t kind, uint32_t value, uint32_t, uint32_t, uint32_t u1,
                        uint32_t u2) {
    return Deliver(u1, u2, 0, [&](TextCollector &c) {
        c.OnSpacing(kind, value);
        return uint16_t(0);
    });
}
uint16_t FormatRoutine(uint32_t code, int32_t a, int32_t b, uint32_t, uint32_t u1, uint32_t u2) {
    return Deliver(u1, u2, 0, [&](TextCollector &c) {
        c.OnFormat(code, a, b);
        return uint16_t(0);
    });
}

// What the driver asks of this library: the collector's routines and
// address, and whether a call it did not follow stops the reading.  Without
// a collector (a document only opened) no routine is installed.
class CollectorClient : public convert::DriverClient {
public:
    CollectorClient(TextCollector *collector, const StreamHostFile &file)
        : collector_(collector), file_(file) {}

    void InstallRoutines(XfSetSoRtnEntry setSoRtn, FilterProc *proc) override {
        if (!collector_) return;
        convert::OutputRoutines routines;
        routines.soChar = &CharRoutine;
        routines.soSpecial = &SpecialRoutine;
        routines.soTabStop = &TabStopRoutine;
        routines.soBreak = &BreakRoutine;
        routines.soSpacing = &SpacingRoutine;
        routines.soFormat = &FormatRoutine;
        convert::InstallOutputRoutines(setSoRtn, proc, routines);
    }
    void UserValues(uint32_t *user1, uint32_t *user2) const override {
        *user1 = LowHalf(collector_);
        *user2 = HighHalf(collector_);
    }
    bool InputEnded() const override { return collector_ && collector_->ended(); }
    // A call not followed, a consumer that threw, or a stream that failed
    // stops the reading.
    bool StopReading() const override {
        return tStrayCall || tError || file_.error() || file_.readFailed();
    }

private:
    TextCollector *collector_;
    const StreamHostFile &file_;
};

// The collector is the current one for as long as the document is read.
class ActiveCollector {
public:
    ActiveCollector(TextCollector &c, convert::ByteSet *chars)
        : previous_(tCollector), previousChars_(tChars) {
        tCollector = &c;
        tChars = chars;
        tStrayCall = false;
        tError = nullptr;
    }
    ~ActiveCollector() {
        tCollector = previous_;
        tChars = previousChars_;
        tError = nullptr;
    }
    ActiveCollector(const ActiveCollector &) = delete;
    ActiveCollector &operator=(const ActiveCollector &) = delete;

private:
    TextCollector *previous_;
    convert::ByteSet *previousChars_;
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
    CollectorClient client(nullptr, file);
    FilterDriver driver(convert::LinkedFilter(), file.hostFile(), client);
    return Open(driver);
}

RunResult RunDocument(librevenge::RVNGInputStream &input, TextCollector &collector,
                      convert::ByteSet *chars) {
    uint64_t maxReadCalls = convert::MaxReadCalls(ReadableSize(input));
    StreamHostFile file(input);
    CollectorClient client(&collector, file);
    FilterDriver driver(convert::LinkedFilter(), file.hostFile(), client);
    // The framing is checked on the bytes the filter reads.
    driver.Watch(nullptr);
    switch (Open(driver)) {
    case OpenResult::OutOfMemory: return RunResult::OutOfMemory;
    case OpenResult::NotWordMarc:
        if (file.error()) std::rethrow_exception(file.error());
        // A stream that could not be positioned or read was never really read.
        return file.seekFailed() || file.readFailed() ? RunResult::StreamError
                                                      : RunResult::NotWordMarc;
    case OpenResult::Opened: break;
    }
    if (file.error()) std::rethrow_exception(file.error());
    ActiveCollector active(collector, chars);
    collector.Begin();
    driver.Section();
    driver.ReadToEnd(maxReadCalls, false);
    // What the consumer or the stream threw goes on once the filter is out
    // of the way; the consumer hears nothing more.
    if (tError) std::rethrow_exception(tError);
    if (file.error()) std::rethrow_exception(file.error());
    collector.End();
    if (file.seekFailed() || file.readFailed()) return RunResult::StreamError;
    if (!collector.ended()) return RunResult::NeverEnded;
    // The rest of the stream after the document's end, so that the framing
    // covers all of it.
    bool whole = driver.ReadRest();
    if (file.error()) std::rethrow_exception(file.error());
    if (!whole || file.seekFailed() || file.readFailed()) return RunResult::StreamError;
    return driver.Framing().damaged() ? RunResult::Damaged : RunResult::Ended;
}

}  // namespace wordmarc::revenge
