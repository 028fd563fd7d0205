// SPDX-License-Identifier: MIT
#include "convert/common/sha256.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <nettle/sha2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>

#include "convert/common/error.h"

namespace wordmarc::convert {

namespace {

// Computes SHA-256 checksums as hexadecimal text, from files read block by block or from bytes a
// caller feeds to Sha256Stream. Both ways go through Loaded, which finds nettle's functions on
// first use and throws HostError if that failed. A file that cannot be opened or read makes
// Sha256OfFile throw, while Sha256OfKeptFile returns an empty string.
constexpr size_t kReadBlock = 256 * 1024;

// nettle is loaded by its SONAME when the first checksum is asked for, not
// linked: only meta, json and batch reports take checksums, and loading it
// at start was a sixth of the start-up of every other command.
struct Nettle {
    // decltype takes only the types from nettle's header and does not evaluate its operand, so the
    // calls are type-checked without linking the library.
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
        // dlerror may return null, from which a std::string cannot be built.
        const char *why = dlerror();
        nettle.error = why ? why : WORDMARC_NETTLE_SONAME ": cannot be loaded";
    }
    return nettle;
}

// Loaded once, also when a batch's workers ask at the same time.
const Nettle &Loaded() {
    static std::once_flag once;
    static Nettle nettle;
    // A failed load is remembered too: Load records the error instead of throwing, so call_once
    // counts as done and later calls throw the same message without another dlopen.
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
        // A signal arrived before any byte was read, so the read is simply repeated.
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
        // Saved before close, which may overwrite errno.
        int err = errno;
        close(fd);
        throw HostError(Status::CannotRead, path + ": cannot read: " + ErrnoText(err));
    }
    close(fd);
    return hex;
}

std::string Sha256OfKeptFile(int dirFd, const std::string &name, unsigned long long *size) {
    struct stat st;
    // Checked before the open, since opening a device can itself have effects. A symbolic link is
    // judged as a link here and so is not a regular file.
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return std::string();
    // The name may stand for something else since the check: O_NOFOLLOW refuses a link, O_NONBLOCK
    // keeps a FIFO from waiting for a writer, and O_NOCTTY keeps a terminal from becoming the
    // controlling one.
    int fd = openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::string();
    std::string hex;
    unsigned long long got = 0;
    // Asked again of the descriptor, which stays with the file that was opened; the || chain reads
    // it only once it proves regular.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !DigestOf(fd, hex, got)) hex.clear();
    close(fd);
    *size = got;
    return hex;
}

void Sha256Stream::Deleter::operator()(sha256_ctx *ctx) const { delete ctx; }

Sha256Stream::Sha256Stream() : ctx_(new sha256_ctx) { Loaded().init(ctx_.get()); }

Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::Update(const void *data, size_t size) {
    Loaded().update(ctx_.get(), size, static_cast<const uint8_t *>(data));
}

// Qualified because the member's own name hides the free function Finish.
std::string Sha256Stream::Finish() { return wordmarc::convert::Finish(Loaded(), *ctx_); }

}  // namespace wordmarc::convert
