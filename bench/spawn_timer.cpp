// SPDX-License-Identifier: MIT
// Times whole processes from their start to their end, for the start-up
// benchmark: a shell that forks itself to start each run would add its own
// fork, larger than the run being measured, to every figure alike and so
// shrink every ratio.  This starts each run with posix_spawn from a small
// process instead.
//
//   wordmarc_spawn_timer ROUNDS -- PROGRAM ARG... [-- PROGRAM ARG...]...
//
// Each round runs every command once, in turn, starting one command later
// every round, so that no command always follows the same one and a slow
// spell of the machine falls on all of them.  Standard output of the runs
// goes to /dev/null, standard input comes from /dev/null.  Prints one line
// per command: the wall times of its runs in microseconds, in the order
// they ran.  A run that fails (a status other than 0, or a signal) stops the
// timer with status 1 and names the command.  PROGRAM is looked up in PATH
// when it holds no slash.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char **environ;

namespace {

constexpr const char *kSeparator = "--";

int Usage() {
    std::fprintf(stderr,
                 "usage: wordmarc_spawn_timer ROUNDS -- PROGRAM ARG... [-- PROGRAM ARG...]...\n");
    return 2;
}

std::string Describe(const std::vector<char *> &argv) {
    std::string text;
    for (char *arg : argv) {
        if (arg == nullptr) break;
        if (!text.empty()) text += ' ';
        text += arg;
    }
    return text;
}

// Runs argv once with standard input and output on /dev/null; the wall time
// in microseconds, or -1 when it could not start or did not end with 0.
long RunOnce(const std::vector<char *> &argv, int nullFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, nullFd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, nullFd, STDOUT_FILENO);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(end - start).count());
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 4 || std::strcmp(argv[2], kSeparator) != 0) return Usage();
    char *end = nullptr;
    long rounds = std::strtol(argv[1], &end, 10);
    if (*end != '\0' || rounds < 1) return Usage();

    std::vector<std::vector<char *>> commands;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], kSeparator) == 0) {
            commands.emplace_back();
            continue;
        }
        commands.back().push_back(argv[i]);
    }
    for (std::vector<char *> &command : commands) {
        if (command.empty()) return Usage();
        command.push_back(nullptr);
    }

    int nullFd = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nullFd < 0) {
        std::perror("wordmarc_spawn_timer: /dev/null");
        return 1;
    }
    const size_t n = commands.size();
    std::vector<std::vector<long>> times(n);
    for (long round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < n; ++i) {
            size_t which = (static_cast<size_t>(round) + i) % n;
            long us = RunOnce(commands[which], nullFd);
            if (us < 0) {
                std::fprintf(stderr, "wordmarc_spawn_timer: failed: %s\n",
                             Describe(commands[which]).c_str());
                return 1;
            }
            times[which].push_back(us);
        }
    }
    for (const std::vector<long> &row : times) {
        for (size_t i = 0; i < row.size(); ++i) std::printf(i ? " %ld" : "%ld", row[i]);
        std::printf("\n");
    }
    return 0;
}
