// SPDX-License-Identifier: MIT
#include "common/sha256.h"

#include <fcntl.h>
#include <nettle/sha2.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "common/error.h"

namespace wordmarc::host {

namespace {

constexpr size_t kReadBlock = 256 * 1024;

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

std::string Finish(sha256_ctx &ctx) {
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&ctx, sizeof digest, digest);
    return Hex(digest, sizeof digest);
}

}  // namespace

std::string Sha256OfFile(const std::string &path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        throw HostError(Status::CannotRead, path + ": cannot open: " + ErrnoText(err));
    }
    sha256_ctx ctx;
    sha256_init(&ctx);
    std::unique_ptr<uint8_t[]> block(new uint8_t[kReadBlock]);
    for (;;) {
        ssize_t got = read(fd, block.get(), kReadBlock);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            int err = errno;
            close(fd);
            throw HostError(Status::CannotRead, path + ": cannot read: " + ErrnoText(err));
        }
        if (got == 0) break;
        sha256_update(&ctx, static_cast<size_t>(got), block.get());
    }
    close(fd);
    return Finish(ctx);
}

std::string Sha256Of(const std::string &bytes) {
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, bytes.size(), reinterpret_cast<const uint8_t *>(bytes.data()));
    return Finish(ctx);
}

}  // namespace wordmarc::host
