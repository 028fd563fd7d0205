// SPDX-License-Identifier: MIT
// SHA-256 checksums of files and of bytes in memory, in the lower-case
// hexadecimal that sha256sum prints, through nettle, which is loaded when
// the first checksum is taken.
#ifndef WORDMARC_HOST_COMMON_SHA256_H
#define WORDMARC_HOST_COMMON_SHA256_H

#include <string>

namespace wordmarc::host {

// The checksum of the whole file at `path`.  Throws HostError (CannotRead)
// when it cannot be opened or read.
std::string Sha256OfFile(const std::string &path);

}  // namespace wordmarc::host

#endif
