// SPDX-License-Identifier: MIT
// The host's file object: a HostFile over an open file descriptor that
// keeps its own position, so that nothing else moving the descriptor's
// offset can disturb the filter.
#ifndef WORDMARC_CONVERT_DRIVER_HOST_FILE_H
#define WORDMARC_CONVERT_DRIVER_HOST_FILE_H

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <string>

#include "convert/common/error.h"
#include "convert/detect/framing_check.h"
#include "convert/driver/watched_file.h"
#include "wordmarc/wordmarc.h"

namespace wordmarc::convert {

// What the conversions of one file learn of it on the way, from the bytes
// the filter reads: asked for by the command that opened the file
// (HostFileObject::setWatch) and filled by each conversion of it; the last
// one's stands.
struct InputWatch {
    // Sees every byte of the file once, in order (a checksum); null for none.
    wordmarc::convert::ByteWatcher *bytes = nullptr;
    // A conversion has read the whole file: `framing` holds.
    bool checked = false;
    wordmarc::convert::FramingVerdict framing;
    // The characters each reading took, by byte value (counted afresh at
    // each), where the sink counts them (the editable formats', in the
    // readings that keep the text); null for none.
    std::array<unsigned long long, 256> *characters = nullptr;
};

// What HostFileObject throws for a path that names something other than a
// regular file (a directory, a FIFO, a device, a socket): a CannotRead
// HostError that also carries what it is, for `probe --mime-type`.
class NotRegularFile : public HostError {
public:
    NotRegularFile(const std::string &message, mode_t mode)
        : HostError(Status::CannotRead, message), mode_(mode) {}
    // The file type bits (S_IFMT) of what the path names.
    mode_t mode() const { return mode_; }

private:
    mode_t mode_;
};

// Throws NotRegularFile ("NAME: is a directory", "NAME: not a regular
// file") unless `st` is a regular file's: only such a file can be read by
// position and ends for certain.  The tool's opener refuses by it too.
void RefuseUnlessRegular(const std::string &name, const struct stat &st);

// Sees every call the filter makes on the file, for `wordmarc raw --io`.
class IoObserver {
public:
    virtual ~IoObserver() = default;
    virtual void OnRead(uint32_t asked, int32_t result, uint32_t count) = 0;
    virtual void OnSeek(int32_t origin, uint32_t offset, int32_t result) = 0;
    virtual void OnTell(uint32_t position) = 0;
};

// Makes the file standard input is spooled into where the temporary
// directory cannot make one without a name: a new private file from
// `templ` (a path ending in XXXXXX), already removed from its directory;
// -1 with errno set where none can be made.  The default makes and removes
// it; a program that removes its temporary files on a signal sets one that
// registers the file between the two (the tool's interrupt handling).
using NamedSpoolMaker = int (*)(const std::string &templ);
void SetNamedSpoolMaker(NamedSpoolMaker maker);

// An input read through a caller's functions (the library's callbacks).
struct ReadSource {
    // Up to `count` bytes into `buffer`: how many, 0 at the end, -1 on an
    // error.
    ptrdiff_t (*read)(void *user, void *buffer, size_t count) = nullptr;
    // As lseek(): the new position from the start, or -1.  Null for an
    // input read once, in order, which is then spooled.
    int64_t (*seek)(void *user, int64_t offset, int whence) = nullptr;
    void *user = nullptr;
};

class HostFileObject {
public:
    // Largest read the filter ever asks for.
    static constexpr uint32_t kMaxRead = 2048;

    // Reads the descriptor `fd` that the caller has just opened and looked
    // at: `st` is what fstat said of it, so nothing is asked of it again.
    // A regular file is read by position from `base` on (where standard
    // input stood), and the object takes the descriptor and closes it;
    // anything else is read from where it stands to its end and spooled,
    // and `fd` stays the caller's.
    struct Opened {};
    HostFileObject(Opened, int fd, const struct stat &st, off_t base, const std::string &name);
    // Reads the descriptor `fd`, which stays the caller's; `name` is what
    // messages call it.  A regular file is read from its start by position,
    // whatever its offset; a pipe or a socket is read from where it stands
    // to its end and spooled as standard input is; a directory or a device
    // is refused (NotRegularFile).
    struct FromDescriptor {};
    HostFileObject(FromDescriptor, int fd, const std::string &name);
    // Reads the `size` bytes at `data`, which stay as they are while the
    // object lives; nothing is copied but what a read asks for.
    HostFileObject(const void *data, size_t size, const std::string &name);
    // Reads through `source`: by position where it seeks (its size is
    // asked for at once), else spooled.  A failed read or seek is a read
    // error (EIO).
    HostFileObject(const ReadSource &source, const std::string &name);
    ~HostFileObject();
    HostFileObject(const HostFileObject &) = delete;
    HostFileObject &operator=(const HostFileObject &) = delete;

    // What the filter is handed.  It is the first member, so the filter's
    // HostFile pointer is also a pointer to this object.
    HostFile *hostFile() { return &file_; }

    // Each read gives at most `limit` bytes (1 to 2048).
    void setReadLimit(uint32_t limit) { readLimit_ = limit; }
    void setObserver(IoObserver *observer) { observer_ = observer; }
    // What conversions of this file are to learn on the way; null for nothing.
    void setWatch(InputWatch *watch) { watch_ = watch; }
    InputWatch *watch() const { return watch_; }

    uint32_t position() const { return position_; }
    // The size the filter can see: positions are 32-bit, so a larger file
    // ends, for the filter, at 4 GiB - 1.
    uint32_t size() const { return size_; }
    // The size of the whole file, also past what the filter sees.
    unsigned long long fullSize() const { return fullSize_; }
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
    // What messages call the input from now on.
    void setPath(const std::string &path) { path_ = path; }
    // What fstat said of the descriptor when it was opened, where the
    // bytes read are those of a regular file (a named file, or standard
    // input that a shell made one): its device and inode tell whether an
    // output would replace it.  Null for standard input read into a spool.
    const struct stat *identity() const { return hasIdentity_ ? &identity_ : nullptr; }

    // Up to `size` of the file's bytes from `offset` on, for a look at the
    // file besides the filter's (the judge's): from the bytes already read
    // where they hold them, else read afresh; never past what the filter
    // can address.  Leaves the filter's position and buffers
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
    // The input's bytes from `offset` (from where it starts) on, up to
    // `size`: from the descriptor, the memory or the source; the count, 0
    // at the end, or -1 with errno set.
    ssize_t ReadPositioned(uint8_t *into, size_t size, uint64_t offset);
    void InitFile();
    // An input that cannot seek, read to its end: standard input (`from`
    // -1), another descriptor, or a source without seek.
    void Spool(int from = -1);
    void SetSize(unsigned long long size);

    HostFile file_;  // must stay first
    int fd_ = -1;
    uint32_t position_ = 0;
    uint32_t size_ = 0;
    uint32_t readLimit_ = kMaxRead;
    int readError_ = 0;
    bool truncated_ = false;
    off_t base_ = 0;  // where the file starts in the descriptor
    IoObserver *observer_ = nullptr;
    const uint8_t *memory_ = nullptr;  // the bytes read, for an input in memory
    ReadSource source_{};              // with a seek: read through it
    InputWatch *watch_ = nullptr;
    unsigned long long fullSize_ = 0;
    std::string path_;
    struct stat identity_ {};
    bool hasIdentity_ = false;
    // The filter reads 2048 bytes at a time; the file is read ahead in
    // larger blocks so that a document costs few system calls.  A read
    // gives the bytes up to the end of the current block at most, and a
    // read outside it starts a new block at its position: kReadAhead bytes,
    // or up to the end of the file there, which is then read afresh so that
    // a file that grows is seen, up to where a short read found its end.
    static constexpr uint32_t kReadAhead = 256 * 1024;
    // Where a short read found the file's end: reads from there on give
    // nothing without a system call, until a seek elsewhere.
    bool endKnown_ = false;
    uint32_t knownEnd_ = 0;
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
        uint32_t capacity;  // bytes at data
    };
    // A buffer's size: kReadAhead, or for a smaller file its size and a
    // byte more (so that a block reaching its end sees whether it grew),
    // in whole pages.  A large buffer is memory mapped afresh for each
    // file, which costs a small document more than its conversion.
    uint32_t BufferCapacity() const;
    Buffer buffers_[2] = {};
    int lastUsed_ = 0;
};

// While one lives, `file`'s conversions fill `watch`.
class InputWatchScope {
public:
    InputWatchScope(HostFileObject &file, InputWatch *watch) : file_(file) {
        file_.setWatch(watch);
    }
    ~InputWatchScope() { file_.setWatch(nullptr); }
    InputWatchScope(const InputWatchScope &) = delete;
    InputWatchScope &operator=(const InputWatchScope &) = delete;

private:
    HostFileObject &file_;
};

}  // namespace wordmarc::convert

#endif
