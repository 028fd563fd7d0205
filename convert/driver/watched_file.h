// SPDX-License-Identifier: MIT
// A HostFile that passes every call on to the host's own and sees each
// byte of the file once, in order from offset 0, as the filter reads it:
// the framing check and any other watcher (a checksum) are computed from
// the bytes the conversion reads, with no read of their own.  Bytes the
// filter skips over are read for the watchers when it jumps past them, and
// those it never reads (after the end of the document) by ReadRest.
#ifndef WORDMARC_CONVERT_DRIVER_WATCHED_FILE_H
#define WORDMARC_CONVERT_DRIVER_WATCHED_FILE_H

#include <cstddef>
#include <cstdint>

#include "convert/detect/framing_check.h"
#include "wordmarc/wordmarc.h"

namespace wordmarc::convert {

// Takes the bytes of a file once each, in order from offset 0.
class ByteWatcher {
public:
    virtual ~ByteWatcher() = default;
    // A new reading of the file starts at offset 0: forget what was taken.
    virtual void Restart() = 0;
    virtual void Take(const uint8_t *data, size_t size) = 0;
};

class WatchedFile {
public:
    // `inner` is the host's file; `also`, null for none, sees the bytes as
    // the framing check does.
    WatchedFile(HostFile *inner, ByteWatcher *also);
    WatchedFile(const WatchedFile &) = delete;
    WatchedFile &operator=(const WatchedFile &) = delete;

    // What the filter is handed; the first member, so the filter's pointer
    // is also a pointer to this object.
    HostFile *hostFile() { return &file_; }

    // Reads the bytes after the last one seen, to the end of the file, so
    // that every byte has passed.  False when a read or a seek of the host's
    // file failed (the host's file says why), or one failed earlier.
    bool ReadRest();

    // The framing of the bytes seen so far; whole once ReadRest succeeded.
    wordmarc::convert::FramingVerdict Framing() const { return framing_.Finish(); }
    // Bytes seen so far.
    uint64_t seen() const { return framing_.taken(); }

private:
    static int32_t Read(HostFile *file, uint8_t *buffer, uint32_t size, uint32_t *count);
    static int32_t Seek(HostFile *file, int32_t origin, uint32_t offset);
    static int32_t Tell(HostFile *file, uint32_t *position);
    static WatchedFile *From(HostFile *file);
    // Hands the watchers the part of [at, at + size) past what they have.
    void Pass(const uint8_t *data, uint32_t size, uint32_t at);
    void Give(const uint8_t *data, size_t size);
    // Reads and hands on the bytes from what was seen up to `end`, leaving
    // the host's file at `back`; false when that failed.
    bool Fill(uint32_t end, uint32_t back);

    HostFile file_;  // must stay first
    HostFile *inner_;
    ByteWatcher *also_;
    wordmarc::convert::FramingCheck framing_;
    uint32_t position_ = 0;  // the host file's position, when known
    bool known_ = false;
    bool failed_ = false;  // a read or seek failed: what was seen is not all
};

}  // namespace wordmarc::convert

#endif
