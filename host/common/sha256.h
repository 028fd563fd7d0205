// SPDX-License-Identifier: MIT
// SHA-256 of a file, as lowercase hexadecimal (what sha256sum prints).
#ifndef WORDMARC_HOST_SHA256_H
#define WORDMARC_HOST_SHA256_H

#include <string>

namespace wmhost {

// The digest of the file at `path`, read to its end.  Returns false with
// errno set when it cannot be opened or read.
bool Sha256OfFile(const std::string &path, std::string &hex, unsigned long long &bytes);

}  // namespace wmhost

#endif
