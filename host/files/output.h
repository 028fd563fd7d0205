// Buffered output to standard output or to a file that appears only when
// complete: a named output is written to a temporary file beside it and
// renamed into place by Commit.
#ifndef WORDMARC_HOST_OUTPUT_H
#define WORDMARC_HOST_OUTPUT_H

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

namespace wmhost {

class Output {
public:
    // An empty path or "-" means standard output.  Throws HostError
    // (CannotWrite) when the temporary file cannot be made.
    explicit Output(const std::string &path);
    // Without Commit, a temporary file is removed and nothing is renamed.
    ~Output();
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;

    void Write(const char *data, size_t size) {
        if (size <= static_cast<size_t>(end_ - next_)) {
            std::memcpy(next_, data, size);
            next_ += size;
        } else {
            WriteSlow(data, size);
        }
    }
    void Write(const std::string &text) { Write(text.data(), text.size()); }
    void Put(char c) {
        if (next_ == end_) Flush();
        *next_++ = c;
    }

    // Makes room for `size` bytes at Cursor(); up to 64 KiB.
    void Reserve(size_t size) {
        if (size > static_cast<size_t>(end_ - next_)) Flush();
    }
    char *Cursor() { return next_; }
    // Bytes that fit at Cursor() before the buffer must be written out.
    size_t Room() const { return static_cast<size_t>(end_ - next_); }
    void Advance(size_t size) { next_ += size; }

    // Writes out the buffer; throws HostError (CannotWrite) on failure.
    void Flush();
    // Flushes, closes and renames the file into place.
    void Commit();
    const std::string &name() const { return name_; }
    // Bytes handed to Write and Put so far.
    unsigned long long written() const { return flushed_ + static_cast<size_t>(next_ - buffer_.get()); }

private:
    void WriteSlow(const char *data, size_t size);
    void Fail(const std::string &what, int err);

    std::unique_ptr<char[]> buffer_;  // left uninitialised: it is always written first
    char *next_;
    char *end_;
    int fd_ = 1;
    bool toFile_ = false;
    bool committed_ = false;
    unsigned long long flushed_ = 0;
    std::string name_;      // what errors call the output
    std::string path_;      // the final path
    std::string tempPath_;  // the file being written
};

}  // namespace wmhost

#endif
