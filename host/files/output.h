// SPDX-License-Identifier: MIT
// Buffered output to standard output or to a file that appears only when
// complete.  The output's directory is opened once, and every step is
// taken relative to it.  A named regular file is written to a temporary
// file beside it and renamed into place by Commit, keeping the mode,
// owner, group, ACL and extended attributes of the file it replaces.  A
// symbolic link is followed only where the kernel follows it for a
// shell's redirection, and never when another user owns it in a sticky
// directory that anyone may write; the link's target is then replaced
// and the link kept.  A file with several hard links is written to the
// temporary file too, and copied over the original in place only once
// complete, so that every link sees the new contents.  A device, a FIFO
// or a descriptor (/dev/stdout, /dev/fd/N) named with -o is written
// directly.  A batch's output (OutputPlace::beneath) follows no link at
// all and is only ever a regular file.  No output is opened for reading.
#ifndef WORDMARC_HOST_FILES_OUTPUT_H
#define WORDMARC_HOST_FILES_OUTPUT_H

#include <sys/stat.h>

#include <memory>
#include <string>

#include "convert/common/output_buffer.h"
#include "convert/common/sha256.h"

namespace wordmarc::host {

using namespace wordmarc::convert;

// Where an output goes: a path as the user named it, or, for a batch, a
// name in a directory the batch holds open.
struct OutputPlace {
    OutputPlace() = default;
    // A path as named with -o (implicit: most callers have one).  An
    // empty path or "-" means standard output.
    OutputPlace(const std::string &named) : path(named) {}  // NOLINT(google-explicit-constructor)
    OutputPlace(const char *named) : path(named) {}         // NOLINT(google-explicit-constructor)
    std::string path;                                       // what messages call the output
    // With `beneath`: the directory (borrowed; Output keeps a copy) and
    // the name in it.  A link or anything but a regular file there fails.
    int dirFd = -1;
    std::string name;
    bool beneath = false;
    // Whether the SHA-256 of the bytes written is taken (Output::Sha256).
    bool digest = false;
    // What made the output (a batch's record for --skip-existing): set as
    // the attribute kSourceAttribute of the file, followed by its size
    // (SourceRecordWithSize), before it takes its name.  "" for none: a
    // record the file had goes, as its contents change.
    std::string sourceRecord;
};

// A record of what made a file, followed by the file's size in bytes.
std::string SourceRecordWithSize(const std::string &record, unsigned long long bytes);

// Throws HostError (CannotWrite) when the symbolic link `link` (what
// fstatat said of it, not following it) in the directory `dirFd` is one
// that no output follows: another user's link in a sticky directory that
// anyone may write.  `name` is what the message calls it.
void RefuseProtectedLink(const std::string &name, int dirFd, const struct stat &link);

// Whether Commit makes each output and its directory entry durable
// (fsync) before it returns: the tool's --fsync.
void SetSyncOutputs(bool sync);

class Output final : public OutputBuffer {
public:
    // Throws HostError (CannotWrite) when the place is a directory, is not
    // to be written (a link or a device where a batch puts its output),
    // or the file cannot be made or opened.
    explicit Output(const OutputPlace &place);
    // Without Commit, a temporary file is removed and nothing is renamed.
    ~Output() override;
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;

    // Flushes, closes and renames the file into place.  Standard output
    // that nobody reads any more is HostError BrokenPipe, with no message.
    void Commit();
    const std::string &name() const { return name_; }
    // Whether this output changes the regular file that `st` describes:
    // it is the file written to as the bytes come (standard output, a
    // descriptor), or the file Commit replaces.
    bool Changes(const struct stat &st) const;
    // Whether the bytes land in a regular file as they are written
    // (standard output or a descriptor that a shell made one), rather
    // than in a file that takes its place at Commit.
    bool WritesRegularFileAsItGoes() const;
    // After Commit, with OutputPlace::digest: the SHA-256 of the bytes
    // written, in lower-case hexadecimal; "" otherwise.
    const std::string &sha256() const { return sha256_; }

private:
    // Writes the buffer's bytes; throws HostError (CannotWrite) on failure.
    void Drain(const char *data, size_t size) override;
    [[noreturn]] void Fail(const std::string &what, int err);
    // Opens the directory part of a path named with -o.
    void OpenDirectoryOf(const std::string &path);
    // Looks at base_ in dirFd_ and opens the output accordingly.
    void Open(bool beneath);
    // Follows the symbolic link base_ (described by `link`) where the
    // kernel would, and moves dirFd_ and base_ to what it leads to;
    // returns what is there.  Sets `direct` for a device or FIFO, opened.
    struct stat FollowLink(const struct stat &link, bool &direct);
    void CheckBeforeCreating(const struct stat *existing);
    void OpenDirect(const struct stat &seen);
    void OpenTemporary(const struct stat *existing);
    // A new output is written to a file without a name in its directory,
    // linked into place by Commit: no name to make, rename or clean up.
    // False where the file system cannot make one.
    bool OpenAnonymous();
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
    void RemoveMadeThroughLink();
    // Makes what Commit put in place durable, with --fsync.
    void Sync(int fd);
    // Gives the file `fd` the record of what made it, or takes an old one
    // away; a file system without extended attributes keeps none.
    void MarkSource(int fd);

    int fd_ = 1;
    bool ownsFd_ = false;     // closed when done (not standard output)
    bool temporary_ = false;  // fd_ is the temporary file at tempPath_
    bool anonymous_ = false;  // fd_ is a file without a name, for path_
    bool inPlace_ = false;    // copied over path_ rather than renamed
    bool committed_ = false;
    bool madeThroughLink_ = false;  // the kernel made base_ through a dangling link
    dev_t targetDevice_ = 0;        // the file replaced, or copied over when inPlace_
    ino_t targetInode_ = 0;
    int dirFd_ = -1;        // the directory the output goes in
    int lockFd_ = -1;       // holds the temporary file's lock until it is settled
    std::string name_;      // what errors call the output
    std::string dirName_;   // what errors call its directory ("./" for the current one)
    std::string base_;      // its name in dirFd_, links followed
    std::string tempName_;  // the temporary file in dirFd_
    std::string sourceRecord_;
    std::unique_ptr<Sha256Stream> digest_;
    std::string sha256_;
};

}  // namespace wordmarc::host

#endif
