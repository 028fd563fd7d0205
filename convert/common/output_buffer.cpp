// SPDX-License-Identifier: MIT
#include "convert/common/output_buffer.h"

namespace wordmarc::convert {

// Collects bytes in one heap block between next_ and end_, and hands the filled part to the
// derived class's Drain through Flush, which rewinds next_ so that the block is reused.
OutputBuffer::OutputBuffer() : buffer_(new char[kBufferSize]) {
    next_ = buffer_.get();
    end_ = next_ + kBufferSize;
}

void OutputBuffer::Flush() {
    const char *data = buffer_.get();
    size_t size = static_cast<size_t>(next_ - data);
    // Emptied first: a failed output drops what it held.
    next_ = buffer_.get();
    Drain(data, size);
    // Reached only when Drain returns, so bytes dropped by a throwing Drain are not counted in
    // written().
    flushed_ += size;
}

void OutputBuffer::WriteSlow(const char *data, size_t size) {
    while (size > 0) {
        if (next_ == end_) Flush();
        size_t room = static_cast<size_t>(end_ - next_);
        size_t take = size < room ? size : room;
        std::memcpy(next_, data, take);
        next_ += take;
        data += take;
        size -= take;
    }
}

void OutputBuffer::Fill(char c, size_t count) {
    while (count > 0) {
        if (next_ == end_) Flush();
        size_t room = static_cast<size_t>(end_ - next_);
        size_t n = count < room ? count : room;
        std::memset(next_, c, n);
        next_ += n;
        count -= n;
    }
}

}  // namespace wordmarc::convert
