// SPDX-License-Identifier: MIT
// A sink that ignores every call and stops at the first break: for
// commands that only need the filter's verdict on a file, not its text.
#ifndef WORDMARC_CONVERT_DRIVER_NULL_SINK_H
#define WORDMARC_CONVERT_DRIVER_NULL_SINK_H

#include "convert/driver/sink.h"

namespace wordmarc::convert {

class NullSink : public Sink {
public:
    void OnChar(uint16_t) override {}
    void OnSpecial(uint16_t) override {}
    void OnTabStop(const TabStopRecord &) override {}
    uint16_t OnBreak(uint16_t, uint16_t) override { return 1; }
    void OnSection(uint32_t, uint32_t, uint32_t) override {}
    void OnSpacing(uint16_t, uint32_t, uint32_t, uint32_t) override {}
    void OnFormat(uint32_t, int32_t, int32_t, uint32_t) override {}
};

}  // namespace wordmarc::convert

#endif
