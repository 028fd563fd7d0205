// SPDX-License-Identifier: MIT
// Judging a file on disk: reads at most kJudgedBytes from its start, however
// large it is, and leaves the descriptor's offset alone.
#ifndef WORDMARC_CONVERT_DETECT_JUDGE_FILE_H
#define WORDMARC_CONVERT_DETECT_JUDGE_FILE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "convert/detect/confidence.h"

namespace wordmarc::convert {

// Reads up to `size` bytes at `offset` into `buffer`, as pread does: the
// number read, 0 at the end of the file, -1 with errno set on an error.
using ReadAt = std::function<long(uint8_t *buffer, size_t size, uint64_t offset)>;

// Judges the bytes that `read` gives from offset 0, asking for at most
// kJudgedBytes in all.  `statSize` is what the file system says the size
// is; a file that ends sooner is judged by the bytes it has.  Returns false
// with errno set when a read fails.
bool JudgeReader(const ReadAt &read, uint64_t statSize, const Printable &charset, Verdict *verdict);

// The same for an open descriptor of a regular file, read with pread.
bool JudgeDescriptor(int fd, const Printable &charset, Verdict *verdict);

// Opens and judges `path`.  Returns false and a one-line reason (for
// instance "cannot open: No such file or directory", "not a regular file")
// when the file cannot be judged.
bool JudgePath(const std::string &path, const Printable &charset, Verdict *verdict,
               std::string *error);

// The level at which a file is taken for WordMARC without being named.
constexpr Level kConvertibleLevel = Level::Likely;

// Whether a recursive batch that meets `path` converts it: a regular file
// judged `likely` or better.  A file that cannot be judged is not.
bool ConvertibleInRecursiveBatch(const std::string &path,
                                 const Printable &charset = Printable::Latin1());

}  // namespace wordmarc::convert

#endif
