// SPDX-License-Identifier: MIT
// The filter's HostFile over a librevenge input stream: read, seek and tell
// go straight to the stream.
#ifndef WORDMARC_REVENGE_STREAM_HOST_FILE_H
#define WORDMARC_REVENGE_STREAM_HOST_FILE_H

#include <librevenge-stream/librevenge-stream.h>

#include <exception>

#include "wordmarc/wordmarc.h"

namespace wordmarc::revenge {

class StreamHostFile {
public:
    explicit StreamHostFile(librevenge::RVNGInputStream &input);
    StreamHostFile(const StreamHostFile &) = delete;
    StreamHostFile &operator=(const StreamHostFile &) = delete;

    // What the filter is handed.  It is the first member, so the filter's
    // HostFile pointer is also a pointer to this object.
    HostFile *hostFile() { return &file_; }
    // Whether a seek the filter asked for failed: the bytes it then read
    // may not be the ones it meant.
    bool seekFailed() const { return seekFailed_; }
    // Whether a read failed: the stream gave no bytes before its end.  The
    // filter is told (its read returns failure) and what it then made of
    // the document lacks text.
    bool readFailed() const { return readFailed_; }
    // The first exception a call on the stream threw, kept so that it can
    // be thrown again once the filter has returned: it must not cross the
    // filter's frames.  The call it came from failed.
    std::exception_ptr error() const { return error_; }

private:
    static int32_t Read(HostFile *file, uint8_t *buffer, uint32_t size, uint32_t *count);
    static int32_t Seek(HostFile *file, int32_t origin, uint32_t offset);
    static int32_t Tell(HostFile *file, uint32_t *position);
    static StreamHostFile *From(HostFile *file);

    HostFile file_;  // must stay first
    librevenge::RVNGInputStream *input_;
    bool seekFailed_ = false;
    bool readFailed_ = false;
    std::exception_ptr error_;
};

}  // namespace wordmarc::revenge

#endif
