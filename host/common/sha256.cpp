// SPDX-License-Identifier: MIT
#include "common/sha256.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <nettle/sha2.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>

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

}  // namespace

std::string Sha256OfFile(const std::string &path) {
    const Nettle &nettle = Loaded();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        throw HostError(Status::CannotRead, path + ": cannot open: " + ErrnoText(err));
    }
    sha256_ctx ctx;
    nettle.init(&ctx);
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
        nettle.update(&ctx, static_cast<size_t>(got), block.get());
    }
    close(fd);
    return Finish(nettle, ctx);
}

}  // namespace wordmarc::host
