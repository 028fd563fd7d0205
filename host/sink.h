// The receiving end of a conversion: one virtual method per output
// routine.  Renderers and the raw trace are sinks.
#ifndef WORDMARC_HOST_SINK_H
#define WORDMARC_HOST_SINK_H

#include <cstdint>
#include <exception>

#include "wordmarc/wordmarc.h"

namespace wmhost {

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

    // Kept by the routine trampolines.
    std::exception_ptr pendingError;   // first exception a method threw
    bool endAnswered = false;          // an end-of-input break was answered 1
};

// The two user values that lead the trampolines back to `sink`: the low
// and the high 32 bits of its address.
void UserValuesFor(const Sink *sink, uint32_t *user1, uint32_t *user2);

// Installs the seven trampolines into `proc` through the filter's
// XfSetSoRtn, after XfLocalUp.
void InstallRoutines(XfSetSoRtnEntry setSoRtn, FilterProc *proc);

// While one of these lives, calls carrying the user values of `sink` on
// this thread reach it.  Any call whose user values lead to no registered
// sink is a filter fault: it is answered without touching memory and
// StrayCallSeen reports it.
class SinkRegistration {
public:
    explicit SinkRegistration(Sink *sink);
    ~SinkRegistration();
    SinkRegistration(const SinkRegistration &) = delete;
    SinkRegistration &operator=(const SinkRegistration &) = delete;

private:
    Sink *sink_;
};

// True once a routine was called with user values that are not those of a
// registered sink on this thread; cleared by the call.
bool TakeStrayCall(uint32_t *user1, uint32_t *user2);

}  // namespace wmhost

#endif
