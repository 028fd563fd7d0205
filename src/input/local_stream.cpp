// SPDX-License-Identifier: MIT
// Creating, refilling, seeking and releasing the local stream, and the
// entry points the host uses on it.
#include "src/input/local_stream.h"

using namespace wordmarc;

namespace wordmarc {

LocalStream *CreateLocalStream(HostFile *file) {
    MemHandle handle = GlobalAlloc(kZeroInit, sizeof(LocalStream));
    if (handle == nullptr) return nullptr;
    auto *stream = static_cast<LocalStream *>(GlobalLock(handle));
    stream->memHandle = handle;
    stream->unread = 0;
    stream->windowLen = 0;
    stream->windowStart = 0;
    stream->next = stream->window;
    stream->hostFile = file;
    return stream;
}

HostFile *DestroyLocalStream(LocalStream *stream) {
    HostFile *file = stream->hostFile;
    MemHandle handle = stream->memHandle;
    GlobalUnlock(handle);
    GlobalFree(handle);
    return file;
}

uint16_t RefillWindow(LocalStream *stream) {
    HostFile *file = stream->hostFile;
    stream->windowStart += stream->windowLen;

    // Put the host file back where the window ends if something has moved it.
    uint32_t hostPosition = stream->windowStart;
    file->tell(file, &hostPosition);
    if (hostPosition != stream->windowStart) file->seek(file, 0, stream->windowStart);

    uint32_t count = 0;
    if (file->read(file, stream->window, kWindowSize, &count) != 0) count = 0;
    // A host that reports more than it may have written gets no trust beyond
    // the window: the rest is simply not there.
    stream->windowLen = count > kWindowSize ? kWindowSize : count;

    if (stream->windowLen == 0) {
        stream->unread = -1;  // stay at end of data; the next read asks afresh
        return kEndOfData;
    }
    stream->unread = static_cast<int16_t>(stream->windowLen - 1);
    stream->next = stream->window + 1;
    return stream->window[0];
}

int16_t SeekStream(LocalStream *stream, uint32_t position) {
    if (position >= stream->windowStart && position - stream->windowStart < stream->windowLen) {
        uint32_t offset = position - stream->windowStart;
        stream->unread = static_cast<int16_t>(stream->windowLen - offset);
        stream->next = stream->window + offset;
        return 0;
    }
    stream->unread = 0;
    stream->windowLen = 0;
    HostFile *file = stream->hostFile;
    int32_t result = file->seek(file, 0, position);
    stream->windowStart = position;
    stream->next = stream->window;
    return result == 0 ? 0 : -1;
}

}  // namespace wordmarc

extern "C" {

XF_API void XfLocalUp(HostFile *file, LocalStream **stream, FilterProc *proc) {
    *stream = CreateLocalStream(file);
    ResetRoutines(proc);
}

XF_API void XfLocalDown(LocalStream *stream, HostFile **file) {
    if (stream == nullptr) {
        *file = nullptr;
        return;
    }
    *file = DestroyLocalStream(stream);
}

XF_API uint16_t XfStreamTell(LocalStream *stream, uint32_t *position) {
    *position = TellStream(stream);
    return 0;
}

XF_API int16_t XfStreamSeek(LocalStream *stream, const uint32_t *position) {
    return SeekStream(stream, *position);
}

}  // extern "C"
