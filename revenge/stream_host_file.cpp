// SPDX-License-Identifier: MIT
#include "revenge/stream_host_file.h"

#include <cstddef>
#include <cstring>
#include <limits>

namespace wordmarc::revenge {

namespace {

constexpr int32_t kOk = 0;
constexpr int32_t kFailed = 1;
// Positions in the filter's interface are 32-bit.
constexpr long kLargestPosition = std::numeric_limits<uint32_t>::max();

}  // namespace

StreamHostFile::StreamHostFile(librevenge::RVNGInputStream &input) : input_(&input) {
    file_.reserved1 = nullptr;
    file_.read = &StreamHostFile::Read;
    file_.reserved3 = nullptr;
    file_.seek = &StreamHostFile::Seek;
    file_.tell = &StreamHostFile::Tell;
}

StreamHostFile *StreamHostFile::From(HostFile *file) {
    static_assert(offsetof(StreamHostFile, file_) == 0, "the HostFile comes first");
    return reinterpret_cast<StreamHostFile *>(file);
}

int32_t StreamHostFile::Read(HostFile *file, uint8_t *buffer, uint32_t size, uint32_t *count) {
    StreamHostFile *self = From(file);
    *count = 0;
    if (self->error_ || self->readFailed_) return kFailed;
    try {
        // A stream may give fewer bytes than asked at a time: read on until
        // the buffer is full or the stream ends.  No bytes short of its end
        // is a failed read.
        uint32_t done = 0;
        while (done < size) {
            unsigned long got = 0;
            const unsigned char *data = self->input_->read(size - done, got);
            if (data == nullptr) got = 0;
            // Never more than the buffer holds.
            if (got > size - done) got = size - done;
            if (got == 0) {
                if (!self->input_->isEnd()) self->readFailed_ = true;
                break;
            }
            std::memcpy(buffer + done, data, got);
            done += static_cast<uint32_t>(got);
        }
        *count = done;
    } catch (...) {
        self->error_ = std::current_exception();
        self->readFailed_ = true;
    }
    return self->readFailed_ ? kFailed : kOk;
}

int32_t StreamHostFile::Seek(HostFile *file, int32_t, uint32_t offset) {
    StreamHostFile *self = From(file);
    if (self->error_) return kFailed;
    try {
        // A seek past the end of the data leaves a stream at its end, as a
        // file would be, where reading finds no more data: that is not a
        // failure, although streams answer it with an error.
        int r = self->input_->seek(static_cast<long>(offset), librevenge::RVNG_SEEK_SET);
        if (r != 0 && !self->input_->isEnd()) {
            self->seekFailed_ = true;
            return kFailed;
        }
    } catch (...) {
        self->error_ = std::current_exception();
        self->seekFailed_ = true;
        return kFailed;
    }
    return kOk;
}

int32_t StreamHostFile::Tell(HostFile *file, uint32_t *position) {
    StreamHostFile *self = From(file);
    long at = 0;
    if (!self->error_) {
        try {
            at = self->input_->tell();
        } catch (...) {
            self->error_ = std::current_exception();
            *position = 0;
            return kFailed;
        }
    }
    if (at < 0) at = 0;
    if (at > kLargestPosition) at = kLargestPosition;
    *position = static_cast<uint32_t>(at);
    return kOk;
}

}  // namespace wordmarc::revenge
