// SPDX-License-Identifier: MIT
// SHA-256 checksums of files and of bytes in memory, in the lower-case
// hexadecimal that sha256sum prints, through nettle, which is loaded when
// the first checksum is taken.
#ifndef WORDMARC_HOST_SHA256_H
#define WORDMARC_HOST_SHA256_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace wordmarc::host {

// The checksum of the whole file at `path`.  Throws HostError (CannotRead)
// when it cannot be opened or read.
std::string Sha256OfFile(const std::string &path);

// The checksum of `bytes`.
std::string Sha256Of(const std::string &bytes);

// A checksum taken as the bytes come, in one pass.  Throws HostError
// (FilterProblem) when nettle cannot be loaded.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void Reset();  // back to the checksum of nothing
    void Update(const uint8_t *data, size_t size);
    // The checksum of the bytes so far; the object starts afresh after it.
    std::string Hex();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace wordmarc::host

#endif
