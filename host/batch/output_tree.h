// SPDX-License-Identifier: MIT
// Where a batch puts each output: under the output directory, at the
// input's own path, so that a tree of inputs gives the same tree of outputs.
#ifndef WORDMARC_HOST_OUTPUT_TREE_H
#define WORDMARC_HOST_OUTPUT_TREE_H

#include <string>

namespace wmhost {

// `path` as a relative path that cannot leave the directory it is put
// under: "." and empty components are dropped, "name/.." pairs cancel out,
// and a leading "/" and any ".." left at the start are dropped (so
// "/srv/a/x" gives "srv/a/x" and "../x" gives "x").  Empty when nothing is
// left, as for "/" or "..".
std::string ContainedRelativePath(const std::string &path);

// The output of `input` in the directory `dir`: its contained relative
// path, with `extension` (which has its dot) in place of the extension of
// its last component.  Empty when the input leaves no name.
std::string MirroredOutputPath(const std::string &dir, const std::string &input,
                               const char *extension);

// Makes every missing directory of `dir`, as mkdir -p does.  Throws
// HostError (CannotWrite) naming the directory that could not be made.
void MakeDirectories(const std::string &dir);

// The directory part of `path` ("" when it has none).
std::string DirectoryOf(const std::string &path);

}  // namespace wmhost

#endif
