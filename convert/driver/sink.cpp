// SPDX-License-Identifier: MIT
#include "convert/driver/sink.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "convert/driver/filter_driver.h"

namespace wordmarc::convert {

namespace {

// The sinks of the documents being converted on this thread.  Usually one.
thread_local std::vector<Sink *> tRegistered;

thread_local bool tStray = false;
thread_local uint32_t tStrayUser1 = 0;
thread_local uint32_t tStrayUser2 = 0;

// Every registered sink of every thread, for calls that come from a
// thread with none of its own: a filter that calls from a thread of its
// own.  Such a call is noted against the sink its user values lead to, so
// that the converting thread finds it; if they lead to none, against
// whichever conversion looks next.
struct Registered {
    const Sink *sink;
    bool foreignCall;
};
std::mutex gAllMutex;
std::vector<Registered> gAll;
bool gForeignUnclaimed = false;
// Calls noted and not yet taken: lets the converting threads look without
// the lock while there are none.
std::atomic<unsigned> gForeignPending{0};

void NoteForeignCall(uint32_t user1, uint32_t user2) {
    std::lock_guard<std::mutex> lock(gAllMutex);
    for (Registered &r : gAll) {
        uint32_t want1, want2;
        UserValuesFor(r.sink, &want1, &want2);
        if (user1 == want1 && user2 == want2) {
            if (!r.foreignCall) {
                r.foreignCall = true;
                ++gForeignPending;
            }
            return;
        }
    }
    if (!gForeignUnclaimed) {
        gForeignUnclaimed = true;
        ++gForeignPending;
    }
}

void SetFast(Sink *sink) {
    detail::tFast = sink;
    detail::tFastKey = detail::kNoFastKey;
    detail::tFastChar = nullptr;
    if (sink) {
        detail::tFastChar = sink->CharRoutine();
        uint32_t user1, user2;
        UserValuesFor(sink, &user1, &user2);
        detail::tFastKey = static_cast<uint64_t>(user2) << 32 | user1;
    }
}

inline Sink *Find(uint32_t user1, uint32_t user2) { return FindSink(user1, user2); }

}  // namespace

namespace detail {

Sink *FindSlow(uint32_t user1, uint32_t user2) {
    for (Sink *sink : tRegistered) {
        uint32_t want1, want2;
        UserValuesFor(sink, &want1, &want2);
        if (user1 == want1 && user2 == want2) return sink;
    }
    if (tRegistered.empty()) {
        // Not a converting thread.  The call is still refused, and the
        // conversion it belongs to is told.
        NoteForeignCall(user1, user2);
        return nullptr;
    }
    if (!tStray) {
        tStray = true;
        tStrayUser1 = user1;
        tStrayUser2 = user2;
    }
    return nullptr;
}

}  // namespace detail

namespace {

// Runs one sink method; an exception is kept for the driver, because it
// must not travel through the filter's frames.
template <typename Call>
bool Guarded(Sink *sink, Call call) {
    if (sink->pendingError) return false;
    try {
        call();
        return true;
    } catch (...) {
        sink->pendingError = std::current_exception();
        return false;
    }
}

uint16_t SpecialTrampoline(uint16_t code, uint32_t user1, uint32_t user2) {
    if (Sink *sink = Find(user1, user2)) Guarded(sink, [&] { sink->OnSpecial(code); });
    return 0;
}

uint16_t TabStopTrampoline(const TabStopRecord *stop, uint32_t user1, uint32_t user2) {
    if (Sink *sink = Find(user1, user2))
        if (stop) Guarded(sink, [&] { sink->OnTabStop(*stop); });
    return 0;
}

uint16_t BreakTrampoline(uint16_t kind, uint16_t zero, uint32_t user1, uint32_t user2) {
    Sink *sink = Find(user1, user2);
    if (!sink) return 1;  // stop: the driver reports the fault
    uint16_t answer = 1;
    if (!Guarded(sink, [&] { answer = sink->OnBreak(kind, zero); })) return 1;
    if (kind == BreakEndOfInput && answer == 1) sink->endAnswered = true;
    return answer;
}

uint16_t SectionTrampoline(uint32_t a, uint32_t b, uint32_t c, uint32_t user1, uint32_t user2) {
    if (Sink *sink = Find(user1, user2)) Guarded(sink, [&] { sink->OnSection(a, b, c); });
    return 0;
}

uint16_t SpacingTrampoline(uint16_t kind, uint32_t value, uint32_t a, uint32_t b, uint32_t user1,
                           uint32_t user2) {
    if (Sink *sink = Find(user1, user2)) Guarded(sink, [&] { sink->OnSpacing(kind, value, a, b); });
    return 0;
}

// Every routine of the registry; the character routine may be a sink's own.
wordmarc::convert::OutputRoutines RegistryRoutines() {
    wordmarc::convert::OutputRoutines routines;
    routines.soChar = &CharThroughRegistry;
    routines.soSpecial = &SpecialTrampoline;
    routines.soTabStop = &TabStopTrampoline;
    routines.soBreak = &BreakTrampoline;
    routines.soSection = &SectionTrampoline;
    routines.soSpacing = &SpacingTrampoline;
    routines.soFormat = &FormatThroughRegistry;
    return routines;
}

}  // namespace

void UserValuesFor(const Sink *sink, uint32_t *user1, uint32_t *user2) {
    uint64_t address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(sink));
    *user1 = static_cast<uint32_t>(address);
    *user2 = static_cast<uint32_t>(address >> 32);
}

void DeliverChar(Sink *sink, uint16_t character) {
    Guarded(sink, [&] { sink->OnChar(character); });
}

__attribute__((noinline)) uint16_t CharThroughRegistry(uint16_t character, uint32_t user1,
                                                       uint32_t user2) {
    if (Sink *sink = FindSink(user1, user2)) DeliverChar(sink, character);
    return 0;
}

__attribute__((noinline)) uint16_t RunThroughRegistry(const uint8_t *chars, uint32_t count,
                                                      uint32_t user1, uint32_t user2) {
    if (Sink *sink = FindSink(user1, user2))
        for (uint32_t i = 0; i < count; ++i) DeliverChar(sink, chars[i]);
    return 0;
}

__attribute__((noinline)) uint16_t FormatThroughRegistry(uint32_t code, int32_t a, int32_t b,
                                                         uint32_t d, uint32_t user1,
                                                         uint32_t user2) {
    if (Sink *sink = Find(user1, user2)) Guarded(sink, [&] { sink->OnFormat(code, a, b, d); });
    return 0;
}

void InstallRoutines(XfSetSoRtnEntry setSoRtn, FilterProc *proc, Sink &sink) {
    wordmarc::convert::OutputRoutines routines = RegistryRoutines();
    if (SoCharRoutine charRoutine = sink.CharRoutine()) routines.soChar = charRoutine;
    if (SoFormatRoutine formatRoutine = sink.FormatRoutine()) routines.soFormat = formatRoutine;
    wordmarc::convert::InstallOutputRoutines(setSoRtn, proc, routines);
}

void InstallRoutines(XfSetSoRtnEntry setSoRtn, FilterProc *proc) {
    wordmarc::convert::InstallOutputRoutines(setSoRtn, proc, RegistryRoutines());
}

SinkRegistration::SinkRegistration(Sink *sink) : sink_(sink) {
    {
        std::lock_guard<std::mutex> lock(gAllMutex);
        gAll.push_back({sink, false});
    }
    tRegistered.push_back(sink);
    SetFast(sink);
}

SinkRegistration::~SinkRegistration() {
    {
        std::lock_guard<std::mutex> lock(gAllMutex);
        auto it = std::find_if(gAll.begin(), gAll.end(),
                               [this](const Registered &r) { return r.sink == sink_; });
        if (it != gAll.end()) {
            if (it->foreignCall) --gForeignPending;
            gAll.erase(it);
        }
    }
    auto it = std::find(tRegistered.begin(), tRegistered.end(), sink_);
    if (it != tRegistered.end()) tRegistered.erase(it);
    if (detail::tFast == sink_) SetFast(tRegistered.empty() ? nullptr : tRegistered.back());
}

FastSinkScope::FastSinkScope(Sink *sink)
    : fast_(detail::tFast), key_(detail::tFastKey), char_(detail::tFastChar) {
    SetFast(sink);
}

FastSinkScope::~FastSinkScope() {
    detail::tFast = fast_;
    detail::tFastKey = key_;
    detail::tFastChar = char_;
}

bool TakeForeignCall(const Sink *sink) {
    if (gForeignPending.load() == 0) return false;
    std::lock_guard<std::mutex> lock(gAllMutex);
    for (Registered &r : gAll)
        if (r.sink == sink && r.foreignCall) {
            r.foreignCall = false;
            --gForeignPending;
            return true;
        }
    if (gForeignUnclaimed) {
        gForeignUnclaimed = false;
        --gForeignPending;
        return true;
    }
    return false;
}

bool TakeStrayCall(uint32_t *user1, uint32_t *user2) {
    if (!tStray) return false;
    tStray = false;
    *user1 = tStrayUser1;
    *user2 = tStrayUser2;
    return true;
}

}  // namespace wordmarc::convert
