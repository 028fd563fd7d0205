// SPDX-License-Identifier: MIT
#include "host/batch/progress_bar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace wordmarc::host {

namespace {

constexpr int kDefaultColumns = 80;
constexpr int kMaxBarCells = 30;
constexpr int kMinBarCells = 5;

}  // namespace

int ProgressColumns() {
    if (!isatty(STDERR_FILENO)) return 0;
    const char *term = std::getenv("TERM");
    if (!term || !*term || std::strcmp(term, "dumb") == 0) return 0;
    struct winsize size;
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    if (const char *columns = std::getenv("COLUMNS")) {
        int n = std::atoi(columns);
        if (n > 0) return n;
    }
    return kDefaultColumns;
}

std::string ProgressLine(const ProgressFigures &f, int columns) {
    const int room = columns - 1;
    if (room <= 0) return std::string();
    char count[64], rate[64];
    std::snprintf(count, sizeof count, "%zu/%zu files", f.done, f.total);
    const long left = f.secondsLeft > 0 ? static_cast<long>(f.secondsLeft) : 0;
    std::snprintf(rate, sizeof rate, "  %.1f MB/s  %ld:%02ld left", f.bytesPerSecond / 1e6,
                  left / 60, left % 60);
    std::string text = count;
    if (static_cast<int>(text.size() + std::strlen(rate)) <= room) text += rate;
    // "[" cells "] " before the figures.
    const int cells = std::min(kMaxBarCells, room - static_cast<int>(text.size()) - 3);
    if (cells < kMinBarCells) return text.substr(0, static_cast<size_t>(room));
    const int filled = f.total ? static_cast<int>(static_cast<double>(f.done) * cells /
                                                  static_cast<double>(f.total))
                               : cells;
    std::string line = "[";
    line.append(static_cast<size_t>(filled), '#');
    line.append(static_cast<size_t>(cells - filled), '-');
    line += "] ";
    return line + text;
}

}  // namespace wordmarc::host
