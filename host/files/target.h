// SPDX-License-Identifier: MIT
// Where an output path leads: the file a write through it would change,
// and what kind of file that is, so that a device, a pipe or a descriptor
// is written in place and a regular file is replaced whole.
#ifndef WORDMARC_HOST_FILES_TARGET_H
#define WORDMARC_HOST_FILES_TARGET_H

#include <sys/stat.h>

#include <string>

namespace wordmarc::host {

struct OutputTarget {
    enum class Kind {
        Missing,     // nothing there yet: a new regular file
        Regular,     // an existing regular file
        Directory,   // refused
        Special,     // a FIFO, a device or a socket: opened and written directly
        Descriptor,  // /dev/stdout, /dev/fd/N and the like: descriptor N itself
    };
    Kind kind = Kind::Missing;
    // The path as given: the kernel follows its links when it is looked at.
    std::string path;
    int descriptor = -1;  // for Descriptor
    struct stat st {};    // for Regular, Special and Descriptor (when open)
};

// Looks at `path` without changing anything, following its links as the
// kernel does for a write through it.  Throws HostError (CannotWrite)
// when the links cannot be followed (a loop).
OutputTarget ResolveOutput(const std::string &path);

// The descriptor that paths such as /dev/stdout or /proc/self/fd/3 stand
// for, or -1.
int DescriptorNamed(const std::string &path);

// The directory part of `path` with its trailing slash ("" for a bare name).
std::string DirectoryPart(const std::string &path);

// A name for the directory entry `path` leads to: the identity (device
// and inode) of its directory, with every link and "." or ".." of the
// directories resolved as far as they exist (the rest appended as it is),
// and its last component as it is.  Two paths that reach the same
// directory entry have the same form; it is for comparing, not for
// showing.  "" when it cannot be had (a path too long, a directory that
// may not be searched).
std::string EntryIdentity(const std::string &path);

}  // namespace wordmarc::host

#endif
