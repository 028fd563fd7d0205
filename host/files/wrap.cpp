// SPDX-License-Identifier: MIT
#include "host/files/wrap.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace wordmarc::host {

namespace {

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

size_t TextColumns(const std::string &text) {
    size_t columns = 0;
    for (char c : text)
        if (!IsContinuation(c)) ++columns;
    return columns;
}

std::string WrapLine(const std::string &line, size_t indent, size_t width) {
    std::string out;
    std::string rest = line;
    while (TextColumns(rest) > width) {
        // The last blank within the width past the indent, else the first after it.
        std::string::size_type cut = std::string::npos;
        size_t columns = 0;
        for (size_t i = 0; i < rest.size(); ++i) {
            if (IsContinuation(rest[i])) continue;
            if (columns > width) break;
            if (rest[i] == ' ' && i > indent) cut = i;
            ++columns;
        }
        if (cut == std::string::npos) cut = rest.find(' ', indent + 1);
        if (cut == std::string::npos) break;
        std::string::size_type next = rest.find_first_not_of(' ', cut);
        if (next == std::string::npos) break;
        out += rest.substr(0, cut) + "\n";
        rest = std::string(indent, ' ') + rest.substr(next);
    }
    return out + rest;
}

size_t TerminalWidth(int fd) {
    struct winsize size;
    if (isatty(fd) && ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return kTextWidth;
}

}  // namespace wordmarc::host
