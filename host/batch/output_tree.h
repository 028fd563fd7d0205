// SPDX-License-Identifier: MIT
// Where a batch puts each output: under the output directory, at the
// input's own path, so that a tree of inputs gives the same tree of outputs.
#ifndef WORDMARC_HOST_BATCH_OUTPUT_TREE_H
#define WORDMARC_HOST_BATCH_OUTPUT_TREE_H

#include <string>

namespace wordmarc::host {

// `path` as a relative path that cannot leave the directory it is put
// under: "." and empty components are dropped, "name/.." pairs cancel out,
// and a leading "/" and any ".." left at the start are dropped (so
// "/srv/a/x" gives "srv/a/x" and "../x" gives "x").  Empty when nothing is
// left, as for "/" or "..".
std::string ContainedRelativePath(const std::string &path);

// Where a file named on the command line goes under the output directory:
// its contained relative path, or, when the path holds the marker "/./"
// (as rsync -R takes it), only the part after the last such marker, so
// "/srv/./docs/x.wmc" gives "docs/x.wmc".
std::string NamedFilePlace(const std::string &input);

// What the tree of a directory given to a recursive batch is placed
// under, as cp -r DIR OUT and rsync -a DIR OUT do: the directory's own
// name ("/abs/dir/a" gives "a").  A trailing slash asks for its contents,
// as rsync's "DIR/" does, and so do "." and "..": "" then.
std::string TreeRootPlace(const std::string &dir);

// The output for the relative path `place` in the directory `dir`, with
// `extension` (which has its dot) in place of the extension of its last
// component.  Empty when `place` is.
std::string OutputPathAt(const std::string &dir, const std::string &place, const char *extension);

// The output of the named file `input` in `dir`: OutputPathAt of its
// NamedFilePlace.  Empty when the input leaves no name.
std::string MirroredOutputPath(const std::string &dir, const std::string &input,
                               const char *extension);

// Makes every missing directory of `dir`, as mkdir -p does.  Throws
// HostError (CannotWrite) naming the directory that could not be made.
void MakeDirectories(const std::string &dir);

// The directory part of `path` ("" when it has none).
std::string DirectoryOf(const std::string &path);

}  // namespace wordmarc::host

#endif
