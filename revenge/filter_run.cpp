// SPDX-License-Identifier: MIT
#include "filter_run.h"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "stream_host_file.h"
#include "wordmarc/wordmarc.h"

namespace wordmarc::revenge {

namespace {

constexpr int16_t kOpened = 0;
// Read calls allowed beyond one per byte of the document.
constexpr uint64_t kSpareReadCalls = 16;

// The collector of the document being read on this thread.  The filter
// passes the collector's address back as its two user values; a call that
// brings any other values is not followed.
thread_local TextCollector *tCollector = nullptr;
thread_local bool tStrayCall = false;
// The first exception the collector (that is, the consumer it calls)
// threw: kept until the filter has returned, since it must not cross the
// filter's frames; no call reaches the collector after it.
thread_local std::exception_ptr tError;

uint32_t LowHalf(const void *p) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}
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
    return Deliver(u1, u2, 0, [&](TextCollector &c) { c.OnChar(code); return uint16_t(0); });
}
uint16_t SpecialRoutine(uint16_t code, uint32_t u1, uint32_t u2) {
    return Deliver(u1, u2, 0, [&](TextCollector &c) { c.OnSpecial(code); return uint16_t(0); });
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
uint16_t FormatRoutine(uint32_t code, int32_t a, int32_t b, uint32_t, uint32_t u1,
                       uint32_t u2) {
    return Deliver(u1, u2, 0, [&](TextCollector &c) {
        c.OnFormat(code, a, b);
        return uint16_t(0);
    });
}

// One document's record and stream, released on every way out.
class FilterSession {
public:
    explicit FilterSession(librevenge::RVNGInputStream &input) : file_(input) {
        proc_ = XfAllocProc();
        if (proc_) XfLocalUp(file_.hostFile(), &stream_, proc_);
    }
    ~FilterSession() {
        if (stream_) {
            HostFile *file = nullptr;
            XfLocalDown(stream_, &file);
        }
        if (proc_) XfFreeProc(proc_);
    }
    FilterSession(const FilterSession &) = delete;
    FilterSession &operator=(const FilterSession &) = delete;

    bool made() const { return proc_ && stream_; }
    OpenResult Open() {
        if (!made()) return OpenResult::OutOfMemory;
        FileDescription description{};
        return XfStreamOpen(stream_, nullptr, nullptr, &description, proc_) == kOpened
                   ? OpenResult::Opened
                   : OpenResult::NotWordMarc;
    }
    FilterProc *proc() { return proc_; }
    LocalStream *stream() { return stream_; }
    const StreamHostFile &file() const { return file_; }

private:
    StreamHostFile file_;
    FilterProc *proc_ = nullptr;
    LocalStream *stream_ = nullptr;
};

// The collector is the current one for as long as the document is read.
class ActiveCollector {
public:
    explicit ActiveCollector(TextCollector &c) : previous_(tCollector) {
        tCollector = &c;
        tStrayCall = false;
        tError = nullptr;
    }
    ~ActiveCollector() {
        tCollector = previous_;
        tError = nullptr;
    }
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

}  // namespace

OpenResult OpenAsWordMarc(librevenge::RVNGInputStream &input) {
    FilterSession session(input);
    return session.Open();
}

RunResult RunDocument(librevenge::RVNGInputStream &input, TextCollector &collector) {
    uint64_t maxReadCalls = ReadableSize(input) + kSpareReadCalls;
    FilterSession session(input);
    switch (session.Open()) {
    case OpenResult::OutOfMemory: return RunResult::OutOfMemory;
    case OpenResult::NotWordMarc:
        if (session.file().error()) std::rethrow_exception(session.file().error());
        // A stream that could not be positioned or read was never really read.
        return session.file().seekFailed() || session.file().readFailed()
                   ? RunResult::StreamError
                   : RunResult::NotWordMarc;
    case OpenResult::Opened: break;
    }
    FilterProc *proc = session.proc();
    XfSetSoRtn(SoChar, reinterpret_cast<XfProc>(&CharRoutine), proc);
    XfSetSoRtn(SoSpecial, reinterpret_cast<XfProc>(&SpecialRoutine), proc);
    XfSetSoRtn(SoTabStop, reinterpret_cast<XfProc>(&TabStopRoutine), proc);
    XfSetSoRtn(SoBreak, reinterpret_cast<XfProc>(&BreakRoutine), proc);
    XfSetSoRtn(SoSpacing, reinterpret_cast<XfProc>(&SpacingRoutine), proc);
    XfSetSoRtn(SoFormat, reinterpret_cast<XfProc>(&FormatRoutine), proc);
    XfSetUser(LowHalf(&collector), HighHalf(&collector), proc);

    const StreamHostFile &file = session.file();
    if (file.error()) std::rethrow_exception(file.error());
    ActiveCollector active(collector);
    collector.Begin();
    XfStreamSection(session.stream(), proc);
    uint64_t calls = 0;
    while (!collector.ended() && !tStrayCall && !tError && !file.error() && !file.readFailed() &&
           calls < maxReadCalls) {
        XfStreamRead(session.stream(), proc);
        ++calls;
    }
    // What the consumer or the stream threw goes on once the filter is out
    // of the way; the consumer hears nothing more.
    if (tError) std::rethrow_exception(tError);
    if (file.error()) std::rethrow_exception(file.error());
    collector.End();
    if (file.seekFailed() || file.readFailed()) return RunResult::StreamError;
    return collector.ended() ? RunResult::Ended : RunResult::NeverEnded;
}

}  // namespace wordmarc::revenge
