// The host's file object: a HostFile over an open file descriptor that
// keeps its own position, so that nothing else moving the descriptor's
// offset can disturb the filter.
#ifndef WORDMARC_HOST_HOST_FILE_H
#define WORDMARC_HOST_HOST_FILE_H

#include <cstdint>
#include <string>

#include "wordmarc/wordmarc.h"

namespace wmhost {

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

    // Opens `path` for reading.  Throws HostError (CannotRead) naming the
    // file when it cannot be opened or is not a regular file.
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
    // The descriptor's last read error (errno), 0 when none.
    int readError() const { return readError_; }
    const std::string &path() const { return path_; }

private:
    static int32_t Read(HostFile *file, uint8_t *buffer, uint32_t size, uint32_t *count);
    static int32_t Seek(HostFile *file, int32_t origin, uint32_t offset);
    static int32_t Tell(HostFile *file, uint32_t *position);
    static HostFileObject *From(HostFile *file);
    bool Buffered(uint32_t position) const {
        return position >= aheadStart_ && position - aheadStart_ < aheadLen_;
    }
    // Reads the block at the position; 0, or 1 on a read error.
    int32_t ReadAhead();
    // Makes the kept block the current one and the current one the kept.
    void SwapBlocks();

    HostFile file_;  // must stay first
    int fd_ = -1;
    uint32_t position_ = 0;
    uint32_t size_ = 0;
    uint32_t readLimit_ = kMaxRead;
    int readError_ = 0;
    IoObserver *observer_ = nullptr;
    std::string path_;
    // The filter reads 2048 bytes at a time; the file is read ahead in
    // larger blocks so that a document costs few system calls.  Bytes past
    // the block's end are always read afresh, so a file that grows is seen.
    static constexpr uint32_t kReadAhead = 256 * 1024;
    uint8_t *ahead_ = nullptr;  // owned; a plain pointer keeps the object standard-layout
    uint32_t aheadStart_ = 0;
    uint32_t aheadLen_ = 0;
    // The block read before the current one, kept so that a reader going
    // back and forth between two places does not read a whole block again
    // at every jump: on some documents the filter returns to the start of
    // the file at every read call.
    uint8_t *kept_ = nullptr;  // owned, as ahead_
    uint32_t keptStart_ = 0;
    uint32_t keptLen_ = 0;
};

}  // namespace wmhost

#endif
