// SPDX-License-Identifier: MIT
// Buffered output to standard output or to a file that appears only when
// complete.  A named regular file is written to a temporary file beside
// it and renamed into place by Commit, keeping the mode, owner and group
// of the file it replaces; through a symbolic link, the link's target is
// replaced and the link kept.  A file with several hard links is written
// to the temporary file too, and copied over the original in place only
// once complete, so that every link sees the new contents.  A device, a
// FIFO or a descriptor (/dev/stdout, /dev/fd/N) is written directly.
#ifndef WORDMARC_HOST_FILES_OUTPUT_H
#define WORDMARC_HOST_FILES_OUTPUT_H

#include <sys/stat.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "files/byte_sink.h"

namespace wordmarc::host {

struct OutputTarget;

class Output {
public:
    // An empty path or "-" means standard output.  Throws HostError
    // (CannotWrite) when the path is a directory or the file cannot be
    // made or opened.
    explicit Output(const std::string &path);
    // Hands the bytes to `sink` instead, in pieces of up to 64 KiB; Commit
    // flushes the last.
    explicit Output(ByteSink &sink);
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
    // Bytes that fit at Cursor() before the buffer must be written out.
    size_t Room() const { return static_cast<size_t>(end_ - next_); }
    void Advance(size_t size) { next_ += size; }

    // Writes out the buffer; throws HostError (CannotWrite) on failure.
    void Flush();
    // Flushes, closes and renames the file into place.  Standard output
    // that nobody reads any more is HostError BrokenPipe, with no message.
    void Commit();
    const std::string &name() const { return name_; }
    // Bytes handed to Write and Put so far.
    unsigned long long written() const {
        return flushed_ + static_cast<size_t>(next_ - buffer_.get());
    }

private:
    void WriteSlow(const char *data, size_t size);
    [[noreturn]] void Fail(const std::string &what, int err);
    void CheckBeforeCreating(const OutputTarget &target);
    void OpenDirect(const std::string &path);
    void OpenTemporary(const std::string &target, const struct stat *existing);
    // A new output is written to a file without a name in its directory,
    // linked into place by Commit: no name to make, rename or clean up.
    // False where the file system cannot make one.
    bool OpenAnonymous(const std::string &target);
    // Links it at path_; false when that fails (a file got there first).
    bool LinkAnonymous();
    // Moves its contents to a named temporary file, for the named route.
    void NameAnonymous();
    // Copies all of `from` to the same places in `to` and returns its
    // length; on a failure closes `other` (the descriptor the caller
    // holds besides fd_) and fails.
    off_t CopyContents(int from, int to, int other);
    // For a file with several links: the file opened for the copy, with
    // room made for the output, and the copy itself.
    int OpenTargetInPlace();
    void CopyOverTarget(int to);
    void RemoveTemporary();

    std::unique_ptr<char[]> buffer_;  // left uninitialised: it is always written first
    char *next_;
    char *end_;
    int fd_ = 1;
    ByteSink *sink_ = nullptr;  // takes the bytes in place of fd_
    bool ownsFd_ = false;       // closed when done (not standard output)
    bool temporary_ = false;    // fd_ is the temporary file at tempPath_
    bool anonymous_ = false;    // fd_ is a file without a name, for path_
    bool inPlace_ = false;      // copied over path_ rather than renamed
    bool committed_ = false;
    unsigned long long flushed_ = 0;
    dev_t targetDevice_ = 0;  // the file copied over, when inPlace_
    ino_t targetInode_ = 0;
    std::string name_;      // what errors call the output
    std::string path_;      // the file replaced: the path with its links followed
    std::string tempPath_;  // the file being written
};

}  // namespace wordmarc::host

#endif
