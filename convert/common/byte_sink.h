// SPDX-License-Identifier: MIT
// Where a stream of bytes goes when it is not a file: the entry of a zip
// package being written, for one.
#ifndef WORDMARC_CONVERT_COMMON_BYTE_SINK_H
#define WORDMARC_CONVERT_COMMON_BYTE_SINK_H

#include <cstddef>

namespace wordmarc::convert {

class ByteSink {
public:
    // Takes the next `size` bytes; throws HostError when they cannot go on.
    virtual void Take(const char *data, size_t size) = 0;

protected:
    ~ByteSink() = default;
};

}  // namespace wordmarc::convert

#endif
