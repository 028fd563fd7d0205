// SPDX-License-Identifier: MIT
// The byte strings that tests build documents from and feed to the fake file.
#ifndef WORDMARC_TESTS_SUPPORT_BYTES_H
#define WORDMARC_TESTS_SUPPORT_BYTES_H

#include <cstdint>
#include <vector>

namespace wordmarc::test {

using Bytes = std::vector<uint8_t>;

}  // namespace wordmarc::test

#endif
