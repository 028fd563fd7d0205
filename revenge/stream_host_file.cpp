// SPDX-License-Identifier: MIT
#include "stream_host_file.h"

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
    unsigned long got = 0;
    const unsigned char *data = self->input_->read(size, got);
    // A stream may give more than asked; never more than the buffer holds.
    if (got > size) got = size;
    if (data == nullptr) got = 0;
    if (got) std::memcpy(buffer, data, got);
    *count = static_cast<uint32_t>(got);
    return kOk;
}

int32_t StreamHostFile::Seek(HostFile *file, int32_t, uint32_t offset) {
    StreamHostFile *self = From(file);
    // A seek past the end of the data leaves a stream at its end, as a file
    // would be, where reading finds no more data: that is not a failure,
    // although streams answer it with an error.
    int r = self->input_->seek(static_cast<long>(offset), librevenge::RVNG_SEEK_SET);
    if (r != 0 && !self->input_->isEnd()) {
        self->seekFailed_ = true;
        return kFailed;
    }
    return kOk;
}

int32_t StreamHostFile::Tell(HostFile *file, uint32_t *position) {
    long at = From(file)->input_->tell();
    if (at < 0) at = 0;
    if (at > kLargestPosition) at = kLargestPosition;
    *position = static_cast<uint32_t>(at);
    return kOk;
}

}  // namespace wordmarc::revenge
