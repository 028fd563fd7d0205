// SPDX-License-Identifier: MIT
// Lines of prose the tool writes for a person to read (the help, probe's
// reasons) broken at blanks to fit a terminal.
#ifndef WORDMARC_HOST_FILES_WRAP_H
#define WORDMARC_HOST_FILES_WRAP_H

#include <cstddef>
#include <string>

namespace wordmarc::host {

// The width such lines keep within where no terminal says otherwise: a
// terminal's usual one.
constexpr size_t kTextWidth = 80;

// The columns `text` takes: one a character of UTF-8
// (continuation bytes take none).
size_t TextColumns(const std::string &text);

// `line` broken at blanks into lines of at most `width` columns, each after
// the first indented by `indent` blanks (a hanging indent); no break is
// made within the first `indent` columns, and a word longer than the room
// stays whole.  The lines are joined by '\n', with none after the last.
std::string WrapLine(const std::string &line, size_t indent, size_t width = kTextWidth);

// The width to wrap output on descriptor `fd` to: the terminal's columns
// when it is one that says, else kTextWidth (a file or a pipe).
size_t TerminalWidth(int fd);

}  // namespace wordmarc::host

#endif
