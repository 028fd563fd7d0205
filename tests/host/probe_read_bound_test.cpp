// SPDX-License-Identifier: MIT
// `wordmarc probe` on a 1 GiB file that is not WordMARC reads no more than
// the detector's window of it.  The bytes the tool reads are counted by the
// kernel (/proc/PID/io, read while the finished process is not yet reaped)
// and compared with a run on a small file, so that what loading the tool
// and its libraries reads cancels out.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "convert/detect/confidence.h"

namespace {

struct ProbeRun {
    int status = -1;
    uint64_t bytesRead = 0;
};

// Runs `wordmarc probe path` with its output discarded.
ProbeRun Probe(const std::string &path) {
    ProbeRun run;
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execl(WORDMARC_CLI, "wordmarc", "probe", path.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    if (pid < 0) return run;
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) == 0) {
        std::ifstream io("/proc/" + std::to_string(pid) + "/io");
        std::string key;
        uint64_t value = 0;
        while (io >> key >> value)
            if (key == "rchar:") run.bytesRead = value;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string Scratch(const char *name) {
    return ::testing::TempDir() + "wordmarc-probe-" + name + "-" + std::to_string(getpid());
}

bool MakeZeros(const std::string &path, off_t size) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    bool ok = ftruncate(fd, size) == 0;
    close(fd);
    return ok;
}

TEST(ProbeReadBound, LargeFileIsReadOnlyUpToTheWindow) {
    if (access("/proc/self/io", R_OK) != 0) GTEST_SKIP() << "no /proc/PID/io to count reads with";
    constexpr off_t kGiB = off_t{1} << 30;
    constexpr off_t kSmall = 64;
    std::string big = Scratch("big"), small = Scratch("small");
    ASSERT_TRUE(MakeZeros(big, kGiB));
    ASSERT_TRUE(MakeZeros(small, kSmall));
    // The filter's open alone would read all of the zeros, 1 GiB.
    ProbeRun onBig = Probe(big), onSmall = Probe(small);
    unlink(big.c_str());
    unlink(small.c_str());
    EXPECT_EQ(onBig.status, 1);
    EXPECT_EQ(onSmall.status, 1);
    ASSERT_GT(onSmall.bytesRead, 0u);
    // What the process reads besides the file differs a little from run to
    // run: the sanitizer runtimes read /proc/self/maps, whose length follows
    // the address layout.  A margin of another window keeps the bound far
    // below what reading the whole file would cost.
    constexpr uint64_t kRunToRunMargin = wordmarc::convert::kJudgedBytes;
    EXPECT_LE(onBig.bytesRead,
              onSmall.bytesRead - kSmall + wordmarc::convert::kJudgedBytes + kRunToRunMargin)
        << onBig.bytesRead << " bytes read on the large file, " << onSmall.bytesRead
        << " on the small one";
}

}  // namespace
