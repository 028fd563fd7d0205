// SPDX-License-Identifier: MIT
// SHA-256 checksums of files and of bytes in memory, in the lower-case
// hexadecimal that sha256sum prints, through nettle, which is loaded when
// the first checksum is taken.
#ifndef WORDMARC_HOST_COMMON_SHA256_H
#define WORDMARC_HOST_COMMON_SHA256_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct sha256_ctx;

namespace wordmarc::host {

class HashingThread;

// A checksum taken of bytes as they pass, for what the tool writes: the
// bytes are never read back.  A stream made on a thread that holds a
// HashingScope hashes on that scope's thread: Update and UpdateBorrowed
// hand the bytes over and return, Wait and Finish wait for the hashing.
class Sha256Stream {
public:
    // Throws HostError (FilterProblem) when nettle cannot be loaded.
    Sha256Stream();
    ~Sha256Stream();  // waits for the bytes handed over
    Sha256Stream(const Sha256Stream &) = delete;
    Sha256Stream &operator=(const Sha256Stream &) = delete;
    // Takes the bytes (copied where they are hashed later).
    void Update(const void *data, size_t size);
    // Takes bytes that the caller leaves in place, unchanged, until Wait
    // or Finish has returned: hashed where they lie.
    void UpdateBorrowed(const void *data, size_t size);
    // Returns once every byte given so far has been hashed.
    void Wait();
    // The checksum of every byte given so far; the stream starts again.
    std::string Finish();
    // Whether the bytes are hashed on another thread.
    bool async() const { return thread_ != nullptr; }

private:
    friend class HashingThread;
    struct Deleter {
        void operator()(sha256_ctx *ctx) const;
    };
    // Hands the copy in hand to the thread.
    void HandCopy();
    std::unique_ptr<sha256_ctx, Deleter> ctx_;
    HashingThread *thread_ = nullptr;
    // The stream's part of the thread's work, counted under its lock.
    unsigned long long handed_ = 0;  // by the stream's own thread
    unsigned long long hashed_ = 0;
    std::atomic<unsigned long long> hashedSeen_{0};  // hashed_, for a look without the lock
    // Bytes copied for the thread, not handed over yet.
    uint8_t *copy_ = nullptr;
    size_t copied_ = 0;
};

// While one lives, the checksums that streams made on this thread take
// are computed on a thread of its own, beside the work that makes the
// bytes (a batch worker's conversion), so that the checksums cost that
// work no time where a core is free.  Throws std::system_error where no
// thread can be started.
class HashingScope {
public:
    HashingScope();
    ~HashingScope();
    HashingScope(const HashingScope &) = delete;
    HashingScope &operator=(const HashingScope &) = delete;

private:
    std::unique_ptr<HashingThread> thread_;
};

// The checksum of the whole file at `path`.  Throws HostError (CannotRead)
// when it cannot be opened or read.
std::string Sha256OfFile(const std::string &path);

// The checksum of the file `name` in the directory `dirFd`, and its size,
// where it is a regular file; "" where it is anything else or cannot be
// read.  A link is not followed, and nothing else (a FIFO, a device) is
// opened in a way that could block.
std::string Sha256OfKeptFile(int dirFd, const std::string &name, unsigned long long *size);

}  // namespace wordmarc::host

#endif
