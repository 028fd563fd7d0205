// SPDX-License-Identifier: MIT
#include "common/sha256.h"

#include <fcntl.h>
#include <nettle/sha2.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace wmhost {

namespace {

constexpr size_t kReadSize = 256 * 1024;
constexpr char kHexDigits[] = "0123456789abcdef";

}  // namespace

bool Sha256OfFile(const std::string &path, std::string &hex, unsigned long long &bytes) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    sha256_ctx context;
    sha256_init(&context);
    std::vector<unsigned char> buffer(kReadSize);
    bytes = 0;
    for (;;) {
        ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            close(fd);
            errno = err;
            return false;
        }
        if (n == 0) break;
        sha256_update(&context, static_cast<size_t>(n), buffer.data());
        bytes += static_cast<unsigned long long>(n);
    }
    close(fd);
    unsigned char digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof digest, digest);
    hex.clear();
    for (unsigned char b : digest) {
        hex += kHexDigits[b >> 4];
        hex += kHexDigits[b & 0xf];
    }
    return true;
}

}  // namespace wmhost
