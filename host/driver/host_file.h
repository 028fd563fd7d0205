// SPDX-License-Identifier: MIT
// The host's file object: a HostFile over an open file descriptor that
// keeps its own position, so that nothing else moving the descriptor's
// offset can disturb the filter.
#ifndef WORDMARC_HOST_DRIVER_HOST_FILE_H
#define WORDMARC_HOST_DRIVER_HOST_FILE_H

#include <cstdint>
#include <string>

#include "common/error.h"
#include "wordmarc/wordmarc.h"

namespace wordmarc::host {

// Sees every call the filter makes on the file, for `wordmarc raw --io`.
class IoObserver {
public:
    virtual ~IoObserver() = default;
    virtual void OnRead(uint32_t asked, int32_t result, uint32_t count) = 0;
    virtual void OnSeek(int32_t origin, uint32_t offset, int32_t result) = 0;
    virtual void OnTell(uint32_t position) = 0;
};

class HostFileObject {
public:
    // Largest read the filter ever asks for.
    static constexpr uint32_t kMaxRead = 2048;

    // Standard input that cannot seek is kept in memory up to this size.
    static constexpr uint32_t kSpoolInMemory = 64u << 20;
    // The path that stands for standard input.
    static constexpr const char *kStandardInput = "-";

    // Opens `path` for reading.  Throws HostError (CannotRead) naming the
    // file when it cannot be opened or is not a regular file; a FIFO or a
    // device is refused without waiting on it.  "-" reads standard input:
    // a regular file is read where it is; anything else (a pipe, a
    // terminal) is read to its end first, since the filter seeks: into
    // memory up to kSpoolInMemory bytes, beyond that into a temporary file
    // that has no name (nothing is left behind).
    explicit HostFileObject(const std::string &path);
    ~HostFileObject();
    HostFileObject(const HostFileObject &) = delete;
    HostFileObject &operator=(const HostFileObject &) = delete;

    // What the filter is handed.  It is the first member, so the filter's
    // HostFile pointer is also a pointer to this object.
    HostFile *hostFile() { return &file_; }

    // Each read gives at most `limit` bytes (1 to 2048).
    void setReadLimit(uint32_t limit) { readLimit_ = limit; }
    void setObserver(IoObserver *observer) { observer_ = observer; }

    uint32_t position() const { return position_; }
    // The size the filter can see: positions are 32-bit, so a larger file
    // ends, for the filter, at 4 GiB - 1.
    uint32_t size() const { return size_; }
    // True when the file goes on past what the filter can see.
    bool truncated() const { return truncated_; }
    // The first read that failed, as errno, 0 when none.  Once set, every
    // later read fails too: a file that failed once is not trusted again.
    int readError() const { return readError_; }
    // What went wrong, for a message: the errno's text, or that the file
    // ended before the size it had when opened (it was cut short while
    // being read: the bytes the filter was to see are gone).
    std::string readErrorText() const {
        return readError_ == kShrank ? "the file got shorter while it was read"
                                     : ErrnoText(readError_);
    }
    // The read error of a file that got shorter than it was when opened.
    static constexpr int kShrank = -1;
    const std::string &path() const { return path_; }

    // Up to `size` of the file's bytes from `offset` on, for a look at the
    // file besides the filter's (the judge's, after a conversion): from the
    // bytes already read where they hold them, else read afresh; never past
    // the size the filter sees.  Leaves the filter's position and buffers
    // as they are.  The count, 0 at the end, or -1 with errno set.
    long ReadAt(uint8_t *into, size_t size, uint64_t offset);

private:
    static int32_t Read(HostFile *file, uint8_t *buffer, uint32_t size, uint32_t *count);
    static int32_t Seek(HostFile *file, int32_t origin, uint32_t offset);
    static int32_t Tell(HostFile *file, uint32_t *position);
    static HostFileObject *From(HostFile *file);
    // Whether the position lies in the current block.
    bool InBlock(uint32_t position) const {
        return position >= blockStart_ && position - blockStart_ < blockLen_;
    }
    // Starts a block at the current position; 0, or 1 on a read error.
    int32_t StartBlock();
    // The file's bytes from `position` on, up to `size` of them, from a
    // buffer, reading one afresh when neither holds them; null on a read
    // error.  `*available` gets how many there are (fewer than `size` only
    // where the file ends).
    const uint8_t *Bytes(uint32_t position, uint32_t size, uint32_t *available);
    void OpenPath(const std::string &path);
    void OpenStandardInput();
    void Spool();  // standard input that cannot seek, read to its end
    void SetSize(unsigned long long size);

    HostFile file_;  // must stay first
    int fd_ = -1;
    uint32_t position_ = 0;
    uint32_t size_ = 0;
    uint32_t readLimit_ = kMaxRead;
    int readError_ = 0;
    bool truncated_ = false;
    bool whole_ = false;  // the whole file is in buffers_[0] (spooled standard input)
    off_t base_ = 0;      // where the file starts in the descriptor
    IoObserver *observer_ = nullptr;
    std::string path_;
    // The filter reads 2048 bytes at a time; the file is read ahead in
    // larger blocks so that a document costs few system calls.  A read
    // gives the bytes up to the end of the current block at most, and a
    // read outside it starts a new block at its position: kReadAhead bytes,
    // or up to the end of the file there, which is then read afresh so that
    // a file that grows is seen.
    static constexpr uint32_t kReadAhead = 256 * 1024;
    uint32_t blockStart_ = 0;
    uint32_t blockLen_ = 0;
    // Where a block's bytes come from: two buffers of file data, so that a
    // reader going back and forth between two places (on some documents
    // the filter returns to the start of the file at every read call)
    // finds both in memory instead of reading a whole buffer at every jump.
    // The one used less recently is filled afresh when neither holds the
    // bytes asked for.
    struct Buffer {
        uint8_t *data;  // owned; a plain pointer keeps the object standard-layout
        uint32_t start;
        uint32_t len;
    };
    Buffer buffers_[2] = {};
    int lastUsed_ = 0;
};

}  // namespace wordmarc::host

#endif
