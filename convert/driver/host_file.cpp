// SPDX-License-Identifier: MIT
#include "convert/driver/host_file.h"

#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <memory>
#include <atomic>
#include <mutex>
#include <vector>
#include <type_traits>

#include "convert/common/error.h"

namespace wordmarc::convert {

static_assert(std::is_standard_layout<HostFileObject>::value,
              "the HostFile must sit at the start of the object");

namespace {

// The last position the filter can address, and so the largest size it sees.
constexpr unsigned long long kLargestVisible = 0xFFFFFFFFull;

[[noreturn]] void Refuse(const std::string &path, const std::string &why) {
    throw HostError(Status::CannotRead, path + ": " + why);
}

}  // namespace

void RefuseUnlessRegular(const std::string &name, const struct stat &st) {
    if (S_ISDIR(st.st_mode)) throw NotRegularFile(name + ": is a directory", st.st_mode & S_IFMT);
    if (!S_ISREG(st.st_mode))
        throw NotRegularFile(name + ": not a regular file", st.st_mode & S_IFMT);
}

void HostFileObject::InitFile() {
    file_.reserved1 = nullptr;
    file_.read = &Read;
    file_.reserved3 = nullptr;
    file_.seek = &Seek;
    file_.tell = &Tell;
}

HostFileObject::HostFileObject(Opened, int fd, const struct stat &st, off_t base,
                               const std::string &name)
    : path_(name) {
    InitFile();
    if (!S_ISREG(st.st_mode)) {
        Spool(fd);
        return;
    }
    fd_ = fd;
    base_ = base;
    identity_ = st;
    hasIdentity_ = true;
    unsigned long long size = static_cast<unsigned long long>(st.st_size);
    unsigned long long at = static_cast<unsigned long long>(base);
    SetSize(size > at ? size - at : 0);
}

HostFileObject::HostFileObject(FromDescriptor, int fd, const std::string &name) : path_(name) {
    InitFile();
    struct stat st;
    if (fstat(fd, &st) != 0) {
        int err = errno;
        Refuse(path_, "cannot read: " + ErrnoText(err));
    }
    if (S_ISREG(st.st_mode)) {
        fd_ = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (fd_ < 0) {
            int err = errno;
            Refuse(path_, "cannot read: " + ErrnoText(err));
        }
        identity_ = st;
        hasIdentity_ = true;
        SetSize(static_cast<unsigned long long>(st.st_size));
        return;
    }
    // What can be read once, in order, is kept; what may never end is not
    // a document.
    if (!S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode)) RefuseUnlessRegular(path_, st);
    Spool(fd);
}

HostFileObject::HostFileObject(const void *data, size_t size, const std::string &name)
    : path_(name) {
    InitFile();
    memory_ = static_cast<const uint8_t *>(data);
    SetSize(size);
}

HostFileObject::HostFileObject(const ReadSource &source, const std::string &name) : path_(name) {
    InitFile();
    if (!source.seek) {
        source_.read = source.read;
        source_.user = source.user;
        Spool(-1);
        source_ = ReadSource{};
        return;
    }
    source_ = source;
    int64_t end = source.seek(source.user, 0, SEEK_END);
    if (end < 0) Refuse(path_, "cannot read: the seek callback failed");
    SetSize(static_cast<unsigned long long>(end));
}

ssize_t HostFileObject::ReadPositioned(uint8_t *into, size_t size, uint64_t offset) {
    if (memory_) {
        if (offset >= fullSize_) return 0;
        size_t take = fullSize_ - offset < size ? static_cast<size_t>(fullSize_ - offset) : size;
        std::memcpy(into, memory_ + offset, take);
        return static_cast<ssize_t>(take);
    }
    if (source_.read) {
        if (source_.seek(source_.user, static_cast<int64_t>(offset), SEEK_SET) !=
            static_cast<int64_t>(offset)) {
            errno = EIO;
            return -1;
        }
        size_t got = 0;
        while (got < size) {
            ptrdiff_t n = source_.read(source_.user, into + got, size - got);
            if (n < 0 || static_cast<size_t>(n) > size - got) {
                errno = EIO;
                return -1;
            }
            if (n == 0) break;
            got += static_cast<size_t>(n);
        }
        return static_cast<ssize_t>(got);
    }
    ssize_t n = pread(fd_, into, size, base_ + static_cast<off_t>(offset));
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // A file system that honours O_NONBLOCK for regular files: read
        // as reads of files do, waiting.
        int flags = fcntl(fd_, F_GETFL);
        if (flags >= 0 && (flags & O_NONBLOCK) && fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) == 0)
            n = pread(fd_, into, size, base_ + static_cast<off_t>(offset));
        else
            errno = EAGAIN;
    }
    return n;
}

namespace {

constexpr size_t kSpoolChunk = 64 * 1024;

// One read of the descriptor `fd`; 0 at its end.  Throws on an error.
size_t ReadSome(const std::string &name, int fd, uint8_t *into, size_t size) {
    for (;;) {
        ssize_t n = read(fd, into, size);
        if (n >= 0) return static_cast<size_t>(n);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Left non-blocking by whoever gave it to us: wait for more.
            struct pollfd wait = {fd, POLLIN, 0};
            poll(&wait, 1, -1);
            continue;
        }
        int err = errno;
        throw HostError(Status::CannotRead, name + ": cannot read: " + ErrnoText(err));
    }
}

void WriteAll(const std::string &name, int fd, const uint8_t *data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            throw HostError(Status::CannotRead,
                            name + ": cannot keep it in a temporary file: " + ErrnoText(err));
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

int MakeRemovedFile(const std::string &templ) {
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back('\0');
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) unlink(name.data());
    return fd;
}

std::atomic<NamedSpoolMaker> gNamedSpoolMaker{MakeRemovedFile};

// A temporary file without a name, in TMPDIR or /tmp; where none can be
// made there, a file in memory.
int AnonymousFile(const std::string &name) {
    const char *env = getenv("TMPDIR");
    std::string dir = env && *env ? env : "/tmp";
    int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    // A file system without O_TMPFILE: a named file, unlinked at once.
    fd = gNamedSpoolMaker.load()(dir + "/.wordmarc-XXXXXX");
    if (fd < 0) {
        int err = errno;
        fd = memfd_create("wordmarc-standard-input", MFD_CLOEXEC);
        if (fd >= 0) return fd;
        throw HostError(Status::CannotRead,
                        name + ": cannot make a temporary file in " + dir + ": " + ErrnoText(err));
    }
    return fd;
}

}  // namespace

void SetNamedSpoolMaker(NamedSpoolMaker maker) { gNamedSpoolMaker.store(maker); }

void HostFileObject::Spool(int from) {
    // Written once, as it comes, into a file without a name, and read from
    // there by position like any file: memory stays small however much
    // comes.
    fd_ = AnonymousFile(path_);
    std::unique_ptr<uint8_t[]> chunk(new uint8_t[kSpoolChunk]);
    unsigned long long total = 0;
    for (;;) {
        size_t n = 0;
        if (source_.read) {
            ptrdiff_t got = source_.read(source_.user, chunk.get(), kSpoolChunk);
            if (got < 0 || static_cast<size_t>(got) > kSpoolChunk)
                Refuse(path_, "cannot read: the read callback failed");
            n = static_cast<size_t>(got);
        } else {
            n = ReadSome(path_, from < 0 ? STDIN_FILENO : from, chunk.get(), kSpoolChunk);
        }
        if (n == 0) break;
        if (total + n > kLargestVisible) {
            // The filter cannot see past this; what follows is not read.
            n = static_cast<size_t>(kLargestVisible - total);
            truncated_ = true;
        }
        WriteAll(path_, fd_, chunk.get(), n);
        total += n;
        if (truncated_) break;
    }
    size_ = static_cast<uint32_t>(total);
    fullSize_ = total;
}

void HostFileObject::SetSize(unsigned long long size) {
    fullSize_ = size;
    truncated_ = size > kLargestVisible;
    size_ = truncated_ ? static_cast<uint32_t>(kLargestVisible) : static_cast<uint32_t>(size);
}

HostFileObject::~HostFileObject() {
    for (Buffer &b : buffers_) delete[] b.data;
    if (fd_ >= 0) close(fd_);
}

HostFileObject *HostFileObject::From(HostFile *file) {
    // The HostFile is the object's first member (standard layout).
    return reinterpret_cast<HostFileObject *>(file);
}

int32_t HostFileObject::Read(HostFile *file, uint8_t *buffer, uint32_t size, uint32_t *count) {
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
    if (readError_) return 1;  // a file that failed once is not trusted again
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

uint32_t HostFileObject::BufferCapacity() const {
    constexpr uint32_t kPage = 4096;
    if (size_ >= kReadAhead - kPage) return kReadAhead;
    return (size_ / kPage + 1) * kPage;
}

const uint8_t *HostFileObject::Bytes(uint32_t position, uint32_t size, uint32_t *available) {
    for (int i = 0; i < 2; ++i) {
        const Buffer &b = buffers_[i];
        if (b.data && position >= b.start && size <= b.len && position - b.start <= b.len - size) {
            lastUsed_ = i;
            *available = size;
            return b.data + (position - b.start);
        }
    }
    if (endKnown_ && position >= knownEnd_) {
        // A short read found the end here: nothing to read, and both
        // buffers keep what they hold (the judge looks at the first
        // bytes after the conversion).
        static const uint8_t kNothing = 0;
        *available = 0;
        return &kNothing;
    }
    lastUsed_ = 1 - lastUsed_;
    Buffer &b = buffers_[lastUsed_];
    if (!b.data) {
        b.capacity = BufferCapacity();
        b.data = new uint8_t[b.capacity];
    }
    uint32_t left = 0xFFFFFFFFu - position;
    uint32_t want = left < b.capacity ? left : b.capacity;
    b.start = position;
    b.len = 0;
    for (;;) {
        ssize_t n = ReadPositioned(b.data, want, position);
        if (n >= 0) {
            b.len = static_cast<uint32_t>(n);
            // A short read of a regular file ends at its end: a read
            // there again would give nothing (a file whose size said 0,
            // such as those of /proc, may give its bytes a page at a
            // time, and is read on as before).
            if (b.len < want && size_ > 0 && position + b.len >= size_) {
                endKnown_ = true;
                knownEnd_ = position + b.len;
            }
            // Bytes that lay inside the file when it was opened and are gone
            // now: the file was cut short while being read.
            if (b.len < want && position <= size_ && b.len < size_ - position) {
                readError_ = kShrank;
                *available = 0;
                return nullptr;
            }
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

long HostFileObject::ReadAt(uint8_t *into, size_t size, uint64_t offset) {
    // A file is read past the size it had when opened, as the filter's
    // reads are (a file whose size says 0, such as those of /proc, has
    // bytes all the same, or fails to read), up to the last position the
    // filter can address.
    if (offset >= kLargestVisible) return 0;
    if (size > kLargestVisible - offset) size = static_cast<size_t>(kLargestVisible - offset);
    for (const Buffer &b : buffers_) {
        if (!b.data || offset < b.start || offset - b.start >= b.len) continue;
        size_t take = static_cast<size_t>(b.start + b.len - offset);
        if (take > size) take = size;
        std::memcpy(into, b.data + (offset - b.start), take);
        return static_cast<long>(take);
    }
    if (endKnown_ && offset >= knownEnd_) return 0;
    for (;;) {
        ssize_t n = ReadPositioned(into, size, offset);
        if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
}

int32_t HostFileObject::Seek(HostFile *file, int32_t origin, uint32_t offset) {
    HostFileObject *self = From(file);
    int32_t result = 0;
    if (origin == 0) {
        // A reader that seeks elsewhere starts a reading of its own: it
        // sees what the file holds by then, grown or not, not the end
        // found before.  (The filter seeks to where it stands, too.)
        if (offset != self->position_) self->endKnown_ = false;
        self->position_ = offset;
    } else {
        result = 1;  // only absolute seeks are defined
    }
    if (self->observer_) self->observer_->OnSeek(origin, offset, result);
    return result;
}

int32_t HostFileObject::Tell(HostFile *file, uint32_t *position) {
    HostFileObject *self = From(file);
    *position = self->position_;
    if (self->observer_) self->observer_->OnTell(self->position_);
    return 0;
}

}  // namespace wordmarc::convert
