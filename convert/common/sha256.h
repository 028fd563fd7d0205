// SPDX-License-Identifier: MIT
// SHA-256 checksums of files and of bytes in memory, in the lower-case
// hexadecimal that sha256sum prints, through nettle, which is loaded when
// the first checksum is taken.
#ifndef WORDMARC_CONVERT_COMMON_SHA256_H
#define WORDMARC_CONVERT_COMMON_SHA256_H

#include <cstddef>
#include <memory>
#include <string>

struct sha256_ctx;

namespace wordmarc::convert {

// A checksum taken of bytes as they pass, for what the tool writes: the
// bytes are never read back.
class Sha256Stream {
public:
    // Throws HostError (FilterProblem) when nettle cannot be loaded.
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream &) = delete;
    Sha256Stream &operator=(const Sha256Stream &) = delete;
    void Update(const void *data, size_t size);
    // The checksum of every byte given so far; the stream starts again.
    std::string Finish();

private:
    struct Deleter {
        void operator()(sha256_ctx *ctx) const;
    };
    std::unique_ptr<sha256_ctx, Deleter> ctx_;
};

// The checksum of the whole file at `path`.  Throws HostError (CannotRead)
// when it cannot be opened or read.
std::string Sha256OfFile(const std::string &path);

// The checksum of the file `name` in the directory `dirFd`, and its size,
// where it is a regular file; "" where it is anything else or cannot be
// read.  A link is not followed, and nothing else (a FIFO, a device) is
// opened in a way that could block.
std::string Sha256OfKeptFile(int dirFd, const std::string &name, unsigned long long *size);

}  // namespace wordmarc::convert

#endif
