// SPDX-License-Identifier: MIT
// The buffer every output is written into on its way out: the renderers
// write their bytes here, and the buffer hands them on 1 MiB at a time to
// where they go (a file, a package's entry, a caller's write callback).
// The small writes are inline and never call through a pointer; only a
// full buffer is passed on.
#ifndef WORDMARC_CONVERT_COMMON_OUTPUT_BUFFER_H
#define WORDMARC_CONVERT_COMMON_OUTPUT_BUFFER_H

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "convert/common/byte_sink.h"

namespace wordmarc::convert {

class OutputBuffer {
public:
    OutputBuffer(const OutputBuffer &) = delete;
    OutputBuffer &operator=(const OutputBuffer &) = delete;
    virtual ~OutputBuffer() = default;

    void Write(const char *data, size_t size) {
        if (size <= static_cast<size_t>(end_ - next_)) {
            std::memcpy(next_, data, size);
            next_ += size;
        } else {
            WriteSlow(data, size);
        }
    }
    void Write(const std::string &text) { Write(text.data(), text.size()); }
    // A text of the program's own, such as markup, without making a string
    // of it.
    void Write(const char *text) { Write(text, std::strlen(text)); }
    // `count` copies of `c`.
    void Fill(char c, size_t count);
    void Put(char c) {
        if (next_ == end_) Flush();
        *next_++ = c;
    }

    // Makes room for `size` bytes at Cursor(); up to 64 KiB.
    void Reserve(size_t size) {
        if (size > static_cast<size_t>(end_ - next_)) Flush();
    }
    char *Cursor() { return next_; }
    // Bytes that fit at Cursor() before the buffer must be passed on.
    size_t Room() const { return static_cast<size_t>(end_ - next_); }
    void Advance(size_t size) { next_ += size; }

    // Passes the buffer on; throws HostError when it cannot go on.
    void Flush();
    // Bytes handed to Write and Put so far.
    unsigned long long written() const {
        return flushed_ + static_cast<size_t>(next_ - buffer_.get());
    }

protected:
    static constexpr size_t kBufferSize = 1024 * 1024;

    OutputBuffer();
    // Takes the `size` bytes at `data` (the buffer, which is reused once
    // this returns); throws HostError when they cannot go on.
    virtual void Drain(const char *data, size_t size) = 0;
    // The buffer itself, kBufferSize bytes, for a writer that needs room to
    // copy through once everything is passed on.
    char *Storage() { return buffer_.get(); }

private:
    void WriteSlow(const char *data, size_t size);

    std::unique_ptr<char[]> buffer_;  // left uninitialised: it is always written first
    char *next_;
    char *end_;
    unsigned long long flushed_ = 0;
};

// Output handed to a ByteSink: the bytes of a package's entry, or a text
// escaped on its way into a JSON string.
class SinkOutput final : public OutputBuffer {
public:
    explicit SinkOutput(ByteSink &sink) : sink_(sink) {}
    // Passes on what is left.
    void Commit() { Flush(); }

private:
    void Drain(const char *data, size_t size) override { sink_.Take(data, size); }

    ByteSink &sink_;
};

}  // namespace wordmarc::convert

#endif
