// SPDX-License-Identifier: MIT
// The filter's buffered reader over the host's file: a 2048-byte window, a
// byte read that is expanded in place, a position query and a seek that stays
// inside the window when it can.
#ifndef WORDMARC_INPUT_LOCAL_STREAM_H
#define WORDMARC_INPUT_LOCAL_STREAM_H

#include <cstdint>

#include "src/interface/filter_proc.h"

namespace wordmarc {

constexpr uint32_t kWindowSize = 2048;

}  // namespace wordmarc

struct LocalStream {
    // Bytes of the window not yet read.  Each read lowers it first; a
    // negative value sends the read to the refill.  At end of data it is -1
    // and goes no lower, so it can never wrap round to a positive count.
    int16_t unread;
    uint32_t windowLen;    // valid bytes in window; 0 when empty or at end of data
    uint32_t windowStart;  // file offset of window[0]
    // On a 16-byte boundary (every block of the memory layer is), so that
    // the host's copy into it runs at full speed: a misaligned window made
    // the copy from main memory several times slower on some processors.
    alignas(16) uint8_t window[wordmarc::kWindowSize];
    const uint8_t *next;  // the byte the next read returns
    HostFile *hostFile;
    wordmarc::MemHandle memHandle;
};

namespace wordmarc {

LocalStream *CreateLocalStream(HostFile *file);
HostFile *DestroyLocalStream(LocalStream *stream);

// The slow half of ReadStreamByte: fetches the next window from the host.
uint16_t RefillWindow(LocalStream *stream);

// The next byte of the file (0 to 255), or kEndOfData.
inline uint16_t ReadStreamByte(LocalStream *stream) {
    if (--stream->unread < 0) return RefillWindow(stream);
    return *stream->next++;
}

// The bytes of the window that the stream has not yet handed out, from `begin`
// up to `end`: what a reader may walk with a pointer of its own instead of
// reading byte by byte.  Empty when the window is used up or at end of data;
// the next byte then comes with ReadStreamByte and its refill.
struct WindowSpan {
    const uint8_t *begin;
    const uint8_t *end;
};

inline WindowSpan UnreadWindow(const LocalStream *stream) {
    int unread = stream->unread > 0 ? stream->unread : 0;
    return WindowSpan{stream->next, stream->next + unread};
}

// Hands out the bytes of UnreadWindow's span up to `to`, which lies in it:
// the stream then stands where reading them one by one would have left it.
inline void TakeWindowBytesTo(LocalStream *stream, const uint8_t *to) {
    stream->unread = static_cast<int16_t>(stream->unread - (to - stream->next));
    stream->next = to;
}

// The file offset of the byte that the next read returns.  At end of data
// that is the end of the data itself, however many reads were made there.
inline uint32_t TellStream(const LocalStream *stream) {
    if (stream->unread < 0) return stream->windowStart + stream->windowLen;
    return stream->windowStart + stream->windowLen - static_cast<uint32_t>(stream->unread);
}

// Moves to an absolute file offset: 0, or -1 when the host's seek failed
// (the stream then stands at the target all the same).
int16_t SeekStream(LocalStream *stream, uint32_t position);

}  // namespace wordmarc

#endif
