// SPDX-License-Identifier: MIT
#include "common/sha256.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <nettle/sha2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/error.h"

namespace wordmarc::host {

namespace {

constexpr size_t kReadBlock = 256 * 1024;

// nettle is loaded by its SONAME when the first checksum is asked for, not
// linked: only meta, json and batch reports take checksums, and loading it
// at start was a sixth of the start-up of every other command.
struct Nettle {
    decltype(&nettle_sha256_init) init = nullptr;
    decltype(&nettle_sha256_update) update = nullptr;
    decltype(&nettle_sha256_digest) digest = nullptr;
    std::string error;
};

Nettle Load() {
    Nettle nettle;
    // Never closed: the functions are used until the process ends.
    void *handle = dlopen(WORDMARC_NETTLE_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (handle) {
        nettle.init = reinterpret_cast<decltype(nettle.init)>(dlsym(handle, "nettle_sha256_init"));
        nettle.update = reinterpret_cast<decltype(nettle.update)>(
            dlsym(handle, "nettle_sha256_update"));
        nettle.digest = reinterpret_cast<decltype(nettle.digest)>(
            dlsym(handle, "nettle_sha256_digest"));
        if (!nettle.init || !nettle.update || !nettle.digest)
            nettle.error = WORDMARC_NETTLE_SONAME ": lacks the SHA-256 functions";
    } else {
        const char *why = dlerror();
        nettle.error = why ? why : WORDMARC_NETTLE_SONAME ": cannot be loaded";
    }
    return nettle;
}

// Loaded once, also when a batch's workers ask at the same time.
const Nettle &Loaded() {
    static std::once_flag once;
    static Nettle nettle;
    std::call_once(once, [] { nettle = Load(); });
    if (!nettle.error.empty())
        throw HostError(Status::FilterProblem, "cannot load nettle for checksums: " + nettle.error);
    return nettle;
}

std::string Hex(const uint8_t *digest, size_t size) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * size);
    for (size_t i = 0; i < size; ++i) {
        out += kDigits[digest[i] >> 4];
        out += kDigits[digest[i] & 0xF];
    }
    return out;
}

std::string Finish(const Nettle &nettle, sha256_ctx &ctx) {
    uint8_t digest[SHA256_DIGEST_SIZE];
    nettle.digest(&ctx, sizeof digest, digest);
    return Hex(digest, sizeof digest);
}

// The checksum of all that `fd` holds; false with errno set on a failed read.
bool DigestOf(int fd, std::string &hex, unsigned long long &size) {
    const Nettle &nettle = Loaded();
    sha256_ctx ctx;
    nettle.init(&ctx);
    std::unique_ptr<uint8_t[]> block(new uint8_t[kReadBlock]);
    size = 0;
    for (;;) {
        ssize_t got = read(fd, block.get(), kReadBlock);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        nettle.update(&ctx, static_cast<size_t>(got), block.get());
        size += static_cast<unsigned long long>(got);
    }
    hex = Finish(nettle, ctx);
    return true;
}

}  // namespace

std::string Sha256OfFile(const std::string &path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        throw HostError(Status::CannotRead, path + ": cannot open: " + ErrnoText(err));
    }
    std::string hex;
    unsigned long long size = 0;
    if (!DigestOf(fd, hex, size)) {
        int err = errno;
        close(fd);
        throw HostError(Status::CannotRead, path + ": cannot read: " + ErrnoText(err));
    }
    close(fd);
    return hex;
}

std::string Sha256OfKeptFile(int dirFd, const std::string &name, unsigned long long *size) {
    struct stat st;
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return std::string();
    int fd = openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::string();
    std::string hex;
    unsigned long long got = 0;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !DigestOf(fd, hex, got)) hex.clear();
    close(fd);
    *size = got;
    return hex;
}

// The thread that hashes the checksums of the streams made under one
// HashingScope.  Streams hand it pieces, which it hashes in the order they
// came; a stream's pieces are its bytes in order, so its context is only
// ever updated by this thread while the stream is async.  Either side
// sleeps only after a short spin and is woken only when it sleeps: a
// futex call for every piece cost the worker as much as the hashing.
class HashingThread {
public:
    HashingThread() : thread_([this] { Run(); }) {}
    ~HashingThread() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        work_.notify_one();
        thread_.join();
    }
    HashingThread(const HashingThread &) = delete;
    HashingThread &operator=(const HashingThread &) = delete;

    // A buffer of kCopyBytes for a stream's copy.  Waits while all of them
    // are waiting to be hashed: what is not hashed yet stays bounded.
    uint8_t *TakeCopy() {
        std::unique_lock<std::mutex> lock(mutex_);
        ++waiting_;
        done_.wait(lock, [this] { return !free_.empty() || copiesQueued_ == 0; });
        --waiting_;
        if (free_.empty()) {
            // Every copy is in a stream's hands: one more.
            copies_.emplace_back(new uint8_t[kCopyBytes]);
            return copies_.back().get();
        }
        uint8_t *copy = free_.back();
        free_.pop_back();
        return copy;
    }
    void GiveBack(uint8_t *copy) {
        std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(copy);
    }
    // Hashes `size` bytes at `data` into `stream`; `copy`, when not null,
    // is the buffer they lie in, free again once they are hashed.
    void Hand(Sha256Stream *stream, const uint8_t *data, size_t size, uint8_t *copy) {
        bool wake;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pieces_.push_back({stream, data, size, copy});
            queued_.store(pieces_.size(), std::memory_order_release);
            ++stream->handed_;
            if (copy) ++copiesQueued_;
            wake = sleeping_;
        }
        if (wake) work_.notify_one();
    }
    // Returns once every piece `stream` handed over is hashed.
    void Wait(Sha256Stream *stream) {
        for (int spin = 0; spin < kSpins; ++spin) {
            if (stream->hashedSeen_.load(std::memory_order_acquire) == stream->handed_) break;
            std::this_thread::yield();
        }
        std::unique_lock<std::mutex> lock(mutex_);
        ++waiting_;
        done_.wait(lock, [stream] { return stream->hashed_ == stream->handed_; });
        --waiting_;
    }

    // Bytes a stream copies before it hands them over.
    static constexpr size_t kCopyBytes = 64 * 1024;

private:
    struct Piece {
        Sha256Stream *stream;
        const uint8_t *data;
        size_t size;
        uint8_t *copy;
    };
    // Copies made at the start; more only when streams hold them all.
    static constexpr size_t kCopies = 8;
    // How often a side looks again, yielding between, before it sleeps.
    static constexpr int kSpins = 200;

    void Run() {
        for (;;) {
            for (int spin = 0; spin < kSpins; ++spin) {
                if (queued_.load(std::memory_order_acquire) != 0) break;
                std::this_thread::yield();
            }
            Piece piece{};
            {
                std::unique_lock<std::mutex> lock(mutex_);
                sleeping_ = true;
                work_.wait(lock, [this] { return stop_ || !pieces_.empty(); });
                sleeping_ = false;
                if (pieces_.empty()) return;
                piece = pieces_.front();
                pieces_.pop_front();
                queued_.store(pieces_.size(), std::memory_order_release);
            }
            // A stream exists, so nettle is loaded: this does not throw.
            Loaded().update(piece.stream->ctx_.get(), piece.size, piece.data);
            bool wake;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                ++piece.stream->hashed_;
                piece.stream->hashedSeen_.store(piece.stream->hashed_, std::memory_order_release);
                if (piece.copy) {
                    free_.push_back(piece.copy);
                    --copiesQueued_;
                }
                wake = waiting_ > 0;
            }
            if (wake) done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable work_;  // a piece came, or the end
    std::condition_variable done_;  // a piece was hashed
    std::deque<Piece> pieces_;
    std::atomic<size_t> queued_{0};  // pieces_.size(), for the spin
    std::vector<std::unique_ptr<uint8_t[]>> copies_ = MakeCopies();
    std::vector<uint8_t *> free_ = FreeList(copies_);
    size_t copiesQueued_ = 0;
    int waiting_ = 0;        // callers asleep on done_
    bool sleeping_ = false;  // the thread is asleep on work_
    bool stop_ = false;
    std::thread thread_;  // last: it starts once the rest is ready

    static std::vector<std::unique_ptr<uint8_t[]>> MakeCopies() {
        std::vector<std::unique_ptr<uint8_t[]>> copies;
        for (size_t i = 0; i < kCopies; ++i) copies.emplace_back(new uint8_t[kCopyBytes]);
        return copies;
    }
    static std::vector<uint8_t *> FreeList(const std::vector<std::unique_ptr<uint8_t[]>> &copies) {
        std::vector<uint8_t *> list;
        for (const auto &copy : copies) list.push_back(copy.get());
        return list;
    }
};

namespace {

// The hashing thread of the scope this thread is in; null for none.
thread_local HashingThread *gHashingThread = nullptr;

}  // namespace

HashingScope::HashingScope() : thread_(new HashingThread) { gHashingThread = thread_.get(); }

HashingScope::~HashingScope() {
    gHashingThread = nullptr;
    thread_.reset();
}

void Sha256Stream::Deleter::operator()(sha256_ctx *ctx) const { delete ctx; }

Sha256Stream::Sha256Stream() : ctx_(new sha256_ctx), thread_(gHashingThread) {
    Loaded().init(ctx_.get());
}

Sha256Stream::~Sha256Stream() {
    if (!thread_) return;
    thread_->Wait(this);
    if (copy_) thread_->GiveBack(copy_);
}

void Sha256Stream::Update(const void *data, size_t size) {
    if (!thread_) {
        Loaded().update(ctx_.get(), size, static_cast<const uint8_t *>(data));
        return;
    }
    const uint8_t *from = static_cast<const uint8_t *>(data);
    while (size > 0) {
        if (!copy_) {
            copy_ = thread_->TakeCopy();
            copied_ = 0;
        }
        size_t take = std::min(size, HashingThread::kCopyBytes - copied_);
        std::memcpy(copy_ + copied_, from, take);
        copied_ += take;
        from += take;
        size -= take;
        if (copied_ == HashingThread::kCopyBytes) HandCopy();
    }
}

void Sha256Stream::UpdateBorrowed(const void *data, size_t size) {
    if (!thread_) {
        Loaded().update(ctx_.get(), size, static_cast<const uint8_t *>(data));
        return;
    }
    HandCopy();  // what was copied before comes first
    if (size > 0) thread_->Hand(this, static_cast<const uint8_t *>(data), size, nullptr);
}

void Sha256Stream::HandCopy() {
    if (!copy_ || copied_ == 0) return;
    thread_->Hand(this, copy_, copied_, copy_);
    copy_ = nullptr;
    copied_ = 0;
}

void Sha256Stream::Wait() {
    if (!thread_) return;
    HandCopy();
    thread_->Wait(this);
}

std::string Sha256Stream::Finish() {
    Wait();
    return wordmarc::host::Finish(Loaded(), *ctx_);
}

}  // namespace wordmarc::host
