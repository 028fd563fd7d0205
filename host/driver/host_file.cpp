#include "driver/host_file.h"

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <type_traits>

#include "common/error.h"

namespace wmhost {

static_assert(std::is_standard_layout<HostFileObject>::value,
              "the HostFile must sit at the start of the object");

HostFileObject::HostFileObject(const std::string &path) : path_(path) {
    file_.reserved1 = nullptr;
    file_.read = &Read;
    file_.reserved3 = nullptr;
    file_.seek = &Seek;
    file_.tell = &Tell;

    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        int err = errno;
        throw HostError(Status::CannotRead, path + ": cannot open: " + ErrnoText(err));
    }
    struct stat st;
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        int err = errno;
        close(fd_);
        fd_ = -1;
        throw HostError(Status::CannotRead,
                        path + ": " + (err && !S_ISDIR(st.st_mode) ? ErrnoText(err)
                                       : S_ISDIR(st.st_mode) ? "is a directory"
                                                             : "not a regular file"));
    }
    size_ = st.st_size > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
}

HostFileObject::~HostFileObject() {
    for (Buffer &b : buffers_) delete[] b.data;
    if (fd_ >= 0) close(fd_);
}

HostFileObject *HostFileObject::From(HostFile *file) {
    // The HostFile is the object's first member (standard layout).
    return reinterpret_cast<HostFileObject *>(file);
}

int32_t HostFileObject::Read(HostFile *file, uint8_t *buffer, uint32_t size,
                             uint32_t *count) {
    HostFileObject *self = From(file);
    uint32_t want = size < self->readLimit_ ? size : self->readLimit_;
    // Never past the 32-bit end the filter can address.
    uint32_t left = 0xFFFFFFFFu - self->position_;
    if (want > left) want = left;
    int32_t result = 0;
    uint32_t got = 0;
    if (want > 0 && !self->InBlock(self->position_)) result = self->StartBlock();
    if (result == 0 && want > 0 && self->InBlock(self->position_)) {
        uint32_t offset = self->position_ - self->blockStart_;
        uint32_t take = self->blockLen_ - offset < want ? self->blockLen_ - offset : want;
        if (const uint8_t *bytes = self->Bytes(self->position_, take, &got))
            std::memcpy(buffer, bytes, got);
        else
            result = 1;
    }
    self->position_ += got;
    *count = got;
    if (self->observer_) self->observer_->OnRead(size, result, got);
    return result;
}

int32_t HostFileObject::StartBlock() {
    uint32_t left = 0xFFFFFFFFu - position_;
    uint32_t whole = left < kReadAhead ? left : kReadAhead;
    blockStart_ = position_;
    blockLen_ = 0;
    // Well inside the file, as it was when opened, the block is whole.
    if (position_ <= size_ && whole <= size_ - position_) {
        blockLen_ = whole;
        return 0;
    }
    uint32_t available = 0;
    if (!Bytes(position_, whole, &available)) return 1;
    blockLen_ = available;
    return 0;
}

const uint8_t *HostFileObject::Bytes(uint32_t position, uint32_t size, uint32_t *available) {
    for (int i = 0; i < 2; ++i) {
        const Buffer &b = buffers_[i];
        if (b.data && position >= b.start && size <= b.len &&
            position - b.start <= b.len - size) {
            lastUsed_ = i;
            *available = size;
            return b.data + (position - b.start);
        }
    }
    lastUsed_ = 1 - lastUsed_;
    Buffer &b = buffers_[lastUsed_];
    if (!b.data) b.data = new uint8_t[kReadAhead];
    uint32_t left = 0xFFFFFFFFu - position;
    uint32_t want = left < kReadAhead ? left : kReadAhead;
    b.start = position;
    b.len = 0;
    for (;;) {
        ssize_t n = pread(fd_, b.data, want, static_cast<off_t>(position));
        if (n >= 0) {
            b.len = static_cast<uint32_t>(n);
            *available = b.len < size ? b.len : size;
            return b.data;
        }
        if (errno != EINTR) {
            readError_ = errno;
            *available = 0;
            return nullptr;
        }
    }
}

int32_t HostFileObject::Seek(HostFile *file, int32_t origin, uint32_t offset) {
    HostFileObject *self = From(file);
    int32_t result = 0;
    if (origin == 0)
        self->position_ = offset;
    else
        result = 1;  // only absolute seeks are defined
    if (self->observer_) self->observer_->OnSeek(origin, offset, result);
    return result;
}

int32_t HostFileObject::Tell(HostFile *file, uint32_t *position) {
    HostFileObject *self = From(file);
    *position = self->position_;
    if (self->observer_) self->observer_->OnTell(self->position_);
    return 0;
}

}  // namespace wmhost
