// SPDX-License-Identifier: MIT
#include "convert/driver/watched_file.h"

#include <type_traits>

namespace wordmarc::convert {

// Read, Seek and Tell stand in for the host file's routines: each forwards to the inner file and
// keeps track of its position. What a read returns goes through Pass, which drops bytes already
// seen, has Fill fetch a skipped gap, and hands the rest to the watchers through Give. The count
// taken by the framing check marks how far the watchers have got. After a failure the filter's
// calls are still forwarded, but the watchers get nothing more.
static_assert(std::is_standard_layout<WatchedFile>::value,
              "the HostFile must sit at the start of the object");

namespace {

// The most the filter asks for at once, and so the size of the reads made
// here for bytes it skipped.
constexpr uint32_t kStep = 2048;

}  // namespace

WatchedFile::WatchedFile(HostFile *inner, ByteWatcher *also) : inner_(inner), also_(also) {
    file_.reserved1 = nullptr;
    file_.read = &Read;
    file_.reserved3 = nullptr;
    file_.seek = &Seek;
    file_.tell = &Tell;
    if (also_) also_->Restart();
}

WatchedFile *WatchedFile::From(HostFile *file) {
    // The HostFile is the object's first member (standard layout).
    return reinterpret_cast<WatchedFile *>(file);
}

void WatchedFile::Give(const uint8_t *data, size_t size) {
    framing_.Take(data, size);
    if (also_) also_->Take(data, size);
}

// The inner file is shared with the filter, so it must end at `back`, where the filter's own read
// left it. With 100 bytes seen and a read of 50 at 300, this reads 100 to 300 and seeks to 350.
bool WatchedFile::Fill(uint32_t end, uint32_t back) {
    uint8_t step[kStep];
    uint32_t at = static_cast<uint32_t>(framing_.taken());
    if (inner_->seek(inner_, 0, at) != 0) return false;
    while (at < end) {
        uint32_t want = end - at < kStep ? end - at : kStep;
        uint32_t got = 0;
        // An empty read here means the file ended inside the gap; going on would loop forever.
        if (inner_->read(inner_, step, want, &got) != 0 || got == 0 || got > want) return false;
        Give(step, got);
        at += got;
    }
    return inner_->seek(inner_, 0, back) == 0;
}

void WatchedFile::Pass(const uint8_t *data, uint32_t size, uint32_t at) {
    uint64_t seen = framing_.taken();
    uint64_t end = static_cast<uint64_t>(at) + size;
    if (end <= seen) return;  // read again: seen already
    if (at > seen && !Fill(at, static_cast<uint32_t>(end))) {
        failed_ = true;
        return;
    }
    // With 120 bytes seen, a read of 50 at 100 skips 20 and gives 30. After Fill the skip is 0.
    uint64_t skip = framing_.taken() - at;
    Give(data + skip, static_cast<size_t>(end - framing_.taken()));
}

int32_t WatchedFile::Read(HostFile *file, uint8_t *buffer, uint32_t size, uint32_t *count) {
    WatchedFile *self = From(file);
    // The position must be asked before the read moves it.
    if (!self->known_ && !self->failed_) {
        self->known_ = self->inner_->tell(self->inner_, &self->position_) == 0;
        if (!self->known_) self->failed_ = true;
    }
    uint32_t got = 0;
    int32_t result = self->inner_->read(self->inner_, buffer, size, &got);
    *count = got;
    if (result != 0 || got > size) {
        // The filter takes it as the end of the data; the watchers cannot
        // know what lies beyond.
        self->failed_ = true;
        self->known_ = false;
        return result;
    }
    if (!self->failed_ && got > 0) self->Pass(buffer, got, self->position_);
    self->position_ += got;
    return result;
}

int32_t WatchedFile::Seek(HostFile *file, int32_t origin, uint32_t offset) {
    WatchedFile *self = From(file);
    int32_t result = self->inner_->seek(self->inner_, origin, offset);
    // Only a seek with origin 0 gives the position outright; after another, the next Read asks for
    // it.
    self->known_ = result == 0 && origin == 0;
    if (self->known_) self->position_ = offset;
    return result;
}

int32_t WatchedFile::Tell(HostFile *file, uint32_t *position) {
    WatchedFile *self = From(file);
    int32_t result = self->inner_->tell(self->inner_, position);
    self->known_ = result == 0;
    if (self->known_) self->position_ = *position;
    return result;
}

bool WatchedFile::ReadRest() {
    if (failed_) return false;
    uint8_t step[kStep];
    uint32_t at = static_cast<uint32_t>(framing_.taken());
    if (inner_->seek(inner_, 0, at) != 0) return !(failed_ = true);
    // The reads below move the inner file away from `position_`.
    known_ = false;
    for (;;) {
        uint32_t got = 0;
        if (inner_->read(inner_, step, kStep, &got) != 0 || got > kStep) return !(failed_ = true);
        // Only an empty read ends the file; a short one does not.
        if (got == 0) return true;
        Give(step, got);
    }
}

}  // namespace wordmarc::convert
