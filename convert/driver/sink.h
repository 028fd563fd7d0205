// SPDX-License-Identifier: MIT
// The receiving end of a conversion: one virtual method per output
// routine.  Renderers and the raw trace are sinks.
#ifndef WORDMARC_CONVERT_DRIVER_SINK_H
#define WORDMARC_CONVERT_DRIVER_SINK_H

#include <cstdint>
#include <exception>

#include "wordmarc/wordmarc.h"

namespace wordmarc::convert {

class Sink {
public:
    virtual ~Sink() = default;

    // The output routines.  Only OnBreak's answer matters to the filter: 1
    // ends the running read call.  A method may throw; the exception is
    // kept, the conversion stops at the next break, and the driver throws
    // it again once the filter has returned.
    virtual void OnChar(uint16_t character) = 0;
    virtual void OnSpecial(uint16_t code) = 0;
    virtual void OnTabStop(const TabStopRecord &stop) = 0;
    virtual uint16_t OnBreak(uint16_t kind, uint16_t zero) = 0;
    virtual void OnSection(uint32_t a, uint32_t b, uint32_t c) = 0;
    virtual void OnSpacing(uint16_t kind, uint32_t value, uint32_t a, uint32_t b) = 0;
    virtual void OnFormat(uint32_t code, int32_t a, int32_t b, uint32_t d) = 0;

    // Points of the host's own procedure, not calls of the filter.
    virtual void OnOpened(int16_t /*result*/) {}
    virtual void BeforeRead() {}
    virtual void OnResumed(uint32_t /*position*/) {}

    // A sink may bring its own SoChar routine, the one routine called for
    // nearly every byte of a document, to skip the virtual call.  The
    // routine finds its sink with FindSink and must treat a null result as
    // the end of the call.
    // A routine that only one class brings may find its own sink with
    // IsFastSinkFor and FastSink.
    virtual SoCharRoutine CharRoutine() { return nullptr; }
    // A sink may also take the plain characters in runs, with a run
    // routine of its own that finds its sink as its SoChar routine does and
    // hands what its fast path does not take to RunThroughRegistry.  A sink
    // without one (the raw trace) gets every character through SoChar.
    virtual SoRunRoutine RunRoutine() { return nullptr; }
    // And its own SoFormat routine, found and falling back (on
    // FormatThroughRegistry) as its SoChar routine does: character
    // attributes switch as often as every word.
    virtual SoFormatRoutine FormatRoutine() { return nullptr; }

    // Kept by the routine trampolines.
    std::exception_ptr pendingError;  // first exception a method threw
    bool endAnswered = false;         // an end-of-input break was answered 1
};

// The two user values that lead the trampolines back to `sink`: the low
// and the high 32 bits of its address.
void UserValuesFor(const Sink *sink, uint32_t *user1, uint32_t *user2);

// Installs the seven trampolines into `proc` through the filter's
// XfSetSoRtn, after XfLocalUp; `sink` may supply its own SoChar routine.
void InstallRoutines(XfSetSoRtnEntry setSoRtn, FilterProc *proc, Sink &sink);
// The same with the generic SoChar trampoline, for any sink.
void InstallRoutines(XfSetSoRtnEntry setSoRtn, FilterProc *proc);

namespace detail {
// The latest registered sink on this thread and its user values (user2 in
// the high half): the one every call of a single conversion finds at once.
// Defined here, with constant initializers, so that reading them is a
// plain thread-local load.
// With no sink, the key is one that no pair of user values can lead to a
// sink with (all ones: no object lies at the last address).
constexpr uint64_t kNoFastKey = ~static_cast<uint64_t>(0);
inline thread_local Sink *tFast = nullptr;
inline thread_local uint64_t tFastKey = kNoFastKey;
// The SoChar routine that sink brought (its CharRoutine), or null.
inline thread_local SoCharRoutine tFastChar = nullptr;
Sink *FindSlow(uint32_t user1, uint32_t user2);
}  // namespace detail

// The registered sink whose user values these are, or null: then the call
// is noted as stray and the routine must do nothing.
inline Sink *FindSink(uint32_t user1, uint32_t user2) {
    uint64_t key = static_cast<uint64_t>(user2) << 32 | user1;
    if (key == detail::tFastKey && detail::tFast) return detail::tFast;
    return detail::FindSlow(user1, user2);
}

// True when these user values lead to this thread's latest sink and it
// brought `routine` as its own SoChar routine, so that FastSink() is of the
// class that owns `routine`; otherwise FindSink decides.
inline bool IsFastSinkFor(uint32_t user1, uint32_t user2, SoCharRoutine routine) {
    uint64_t key = static_cast<uint64_t>(user2) << 32 | user1;
    return key == detail::tFastKey && detail::tFastChar == routine;
}
// This thread's latest sink; never null while IsFastSinkFor holds.
inline Sink *FastSink() { return detail::tFast; }

// OnChar with an exception kept for the driver, for routines that bring
// their own fast path and fall back on the virtual call.
void DeliverChar(Sink *sink, uint16_t character);
// The generic SoChar routine, and what a sink's own routine does when its
// fast path does not apply: finds the sink these user values lead to and
// delivers the character through the virtual call.  Kept out of line, so a
// fast path that falls back on it stays small.
uint16_t CharThroughRegistry(uint16_t character, uint32_t user1, uint32_t user2);
// The same for a run: its characters one by one through OnChar.
uint16_t RunThroughRegistry(const uint8_t *chars, uint32_t count, uint32_t user1, uint32_t user2);

// The generic SoFormat routine: the sink's OnFormat through the virtual
// call, an exception kept for the driver.
uint16_t FormatThroughRegistry(uint32_t code, int32_t a, int32_t b, uint32_t d, uint32_t user1,
                               uint32_t user2);

// While one of these lives, calls carrying the user values of `sink` on
// this thread reach it.  Any call whose user values lead to no registered
// sink on the calling thread is a filter fault: it is answered without
// touching memory, and TakeStrayCall or TakeForeignCall reports it.
class SinkRegistration {
public:
    explicit SinkRegistration(Sink *sink);
    ~SinkRegistration();
    SinkRegistration(const SinkRegistration &) = delete;
    SinkRegistration &operator=(const SinkRegistration &) = delete;

private:
    Sink *sink_;
};

// While one lives, `sink`, which must be registered on this thread, is the
// thread's fast sink, so that its own routines take their fast paths when
// called with its user values; the fast sink before comes back after.  For
// a sink that hands calls on to another (a tee).
class FastSinkScope {
public:
    explicit FastSinkScope(Sink *sink);
    ~FastSinkScope();
    FastSinkScope(const FastSinkScope &) = delete;
    FastSinkScope &operator=(const FastSinkScope &) = delete;

private:
    Sink *fast_;
    uint64_t key_;
    SoCharRoutine char_;
};

// True once a routine was called, on a thread that has registered sinks,
// with user values that are not those of one of them; cleared by the call.
bool TakeStrayCall(uint32_t *user1, uint32_t *user2);

// True once a routine was called from a thread with no registered sink
// (one the filter started) with the user values of `sink`, or with user
// values that led nowhere; cleared by the call.  Such calls reach no sink.
bool TakeForeignCall(const Sink *sink);

}  // namespace wordmarc::convert

#endif
