// SPDX-License-Identifier: MIT
#include "host/files/interrupt.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "host/files/temp_name.h"

namespace wordmarc::host {

namespace {

// Taken shared by every operation on temporary files, and for good by an
// interrupt.
std::shared_mutex gMutex;
// Guards the list among the sharers.
std::mutex gListMutex;
// Never destroyed: the waiting thread may still look at it while the
// process exits.
std::vector<std::pair<int, std::string>> &gTempFiles =
    *new std::vector<std::pair<int, std::string>>;

// Sent to the process as a whole, and ending it by default.  (SIGSEGV and
// the like come from a fault in the thread itself: nothing is sure after
// them.)
const int kCaught[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2,  SIGALRM,
                       SIGXCPU, SIGPROF, SIGVTALRM, SIGIO,   SIGPWR,  SIGSTKFLT};
// Raised by a write in the thread that made it.
const int kRaisedByWrites[] = {SIGPIPE, SIGXFSZ};

// Set when an interrupt arrives, before it waits for the lock.  (Lock-free,
// so that a signal handler may set it.)
std::atomic<bool> gInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set by a signal handler");
// The waiting thread, for the handler of the write signals.
std::atomic<pid_t> gWaiter{0};
// Set until the first temporary file with a name, where interrupts are to
// be caught from then on.
std::atomic<bool> gCatchAtFirstTempFile{false};

constexpr char kRandomBytes[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t kRandomChoices = sizeof kRandomBytes - 1;
constexpr int kCreateAttempts = 100;
constexpr char kTemplateEnd[] = "XXXXXX";
constexpr size_t kTemplateEndLength = sizeof kTemplateEnd - 1;

// Outputs placed and not yet reported, and whether this thread's item
// counts among them.
std::mutex gSettleMutex;
std::condition_variable gSettled;
size_t gUnsettled = 0;
thread_local bool tSettling = false;
thread_local bool tPlaced = false;
thread_local const std::atomic<bool> *tAbandoned = nullptr;
// Long enough to write a report line, short enough that a report on a
// hung file system does not keep the process from ending.
constexpr std::chrono::seconds kSettleWait(5);

[[noreturn]] void RemoveTempFilesAndDie(int sig) {
    // Never unlocked: nothing may be renamed into place after the removal.
    // Held alone, so no one else touches the list.  The flag first: the
    // lock prefers those who share it, and workers that kept taking it
    // would keep the interrupt waiting.
    gInterrupted = true;
    gMutex.lock();
    for (const auto &file : gTempFiles) unlinkat(file.first, file.second.c_str(), 0);
    {
        // Nothing more is placed now; those placed already get their line.
        std::unique_lock<std::mutex> settle(gSettleMutex);
        gSettled.wait_for(settle, kSettleWait, [] { return gUnsettled == 0; });
    }
    // Die of the signal itself, so that the parent sees what happened.
    signal(sig, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(sig);
    _exit(128 + sig);  // not reached: the default action ends the process
}

// Runs in the thread whose write failed: the write returns its error as
// usual, and the waiting thread (which blocks the signal and waits for
// it) removes the files and ends the process.
void HandOn(int sig) {
    const int saved = errno;
    // At once: the main thread must not end the process first.
    gInterrupted = true;
    const pid_t waiter = gWaiter.load();
    if (waiter != 0) syscall(SYS_tgkill, getpid(), waiter, sig);
    errno = saved;
}

// The main thread leaves the process only once the waiting thread has
// ended it: the status is then the signal's.
void WaitForTheEnd() {
    while (gInterrupted) pause();
}

bool SameFile(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

void CatchInterrupts() {
    sigset_t wanted;
    sigemptyset(&wanted);
    bool any = false;
    auto notIgnored = [](int sig) {
        struct sigaction old;
        return sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN;
    };
    std::vector<int> handed;
    for (int sig : kCaught) {
        if (!notIgnored(sig)) continue;
        sigaddset(&wanted, sig);
        any = true;
    }
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
        if (!notIgnored(sig)) continue;
        sigaddset(&wanted, sig);
        any = true;
    }
    for (int sig : kRaisedByWrites) {
        if (!notIgnored(sig)) continue;
        sigaddset(&wanted, sig);
        handed.push_back(sig);
        any = true;
    }
    if (!any) return;
    // The waiting thread blocks every one of them, the write signals too;
    // the others stay blocked everywhere.
    pthread_sigmask(SIG_BLOCK, &wanted, nullptr);
    std::atomic<bool> started{false};
    std::thread([wanted, &started] {
        gWaiter = static_cast<pid_t>(syscall(SYS_gettid));
        started = true;
        int sig = 0;
        while (sigwait(&wanted, &sig) != 0) {
        }
        RemoveTempFilesAndDie(sig);
    }).detach();
    while (!started) std::this_thread::yield();
    sigset_t writes;
    sigemptyset(&writes);
    for (int sig : handed) {
        struct sigaction action {};
        action.sa_handler = HandOn;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, nullptr);
        sigaddset(&writes, sig);
    }
    pthread_sigmask(SIG_UNBLOCK, &writes, nullptr);
    atexit(WaitForTheEnd);
}

void CatchInterruptsAtFirstTempFile() { gCatchAtFirstTempFile = true; }

std::shared_lock<std::shared_mutex> LockTempFiles() {
    // Signals are blocked in every thread but by sigwait, so the sleep
    // lasts until the interrupt ends the process.
    while (gInterrupted || (tAbandoned && *tAbandoned)) pause();
    std::shared_lock<std::shared_mutex> lock(gMutex);
    return lock;
}

bool Interrupted() { return gInterrupted; }

void AddTempFile(int dirFd, const std::string &name) {
    std::lock_guard<std::mutex> lock(gListMutex);
    gTempFiles.emplace_back(dirFd, name);
}

bool LockInUse(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    for (;;) {
        if (fcntl(fd, F_OFD_SETLKW, &lock) == 0) return true;
        if (errno != EINTR) return false;
    }
}

int CreateTempFile(int dirFd, std::string *name) {
    if (gCatchAtFirstTempFile.exchange(false)) CatchInterrupts();
    std::string templ = TempFileTemplate("");
    const size_t randomAt = templ.size() - kTemplateEndLength;
    std::shared_lock<std::shared_mutex> lock = LockTempFiles();
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        unsigned char random[kTemplateEndLength];
        if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
        for (size_t i = 0; i < kTemplateEndLength; ++i)
            templ[randomAt + i] = kRandomBytes[random[i] % kRandomChoices];
        int fd = openat(dirFd, templ.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        // Made before it could be locked: a sweep may have taken it in
        // that moment, and then it holds the lock until it has removed the
        // name.  Locked, and still the file of that name, it is ours.
        struct stat mine, named;
        const bool locked = LockInUse(fd);
        (void)locked;  // a file system without locks: no sweep can take it either
        if (fstat(fd, &mine) != 0 ||
            fstatat(dirFd, templ.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !SameFile(mine, named)) {
            close(fd);
            continue;
        }
        *name = templ;
        AddTempFile(dirFd, *name);
        return fd;
    }
    errno = EEXIST;
    return -1;
}

void SetAbandonFlag(const std::atomic<bool> *flag) { tAbandoned = flag; }

void RemoveTempFilesForGood() {
    gInterrupted = true;
    gMutex.lock();
    for (const auto &file : gTempFiles) unlinkat(file.first, file.second.c_str(), 0);
    gTempFiles.clear();
}

void BeginSettling() {
    tSettling = true;
    tPlaced = false;
}

void NotePlaced() {
    if (!tSettling || tPlaced) return;
    std::lock_guard<std::mutex> lock(gSettleMutex);
    tPlaced = true;
    ++gUnsettled;
}

void EndSettling() {
    tSettling = false;
    if (!tPlaced) return;
    tPlaced = false;
    std::lock_guard<std::mutex> lock(gSettleMutex);
    if (--gUnsettled == 0) gSettled.notify_all();
}

int CreateTempFile(const std::string &templ, std::string *path) {
    if (gCatchAtFirstTempFile.exchange(false)) CatchInterrupts();
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back('\0');
    std::shared_lock<std::shared_mutex> lock = LockTempFiles();
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    *path = name.data();
    AddTempFile(AT_FDCWD, *path);
    return fd;
}

void DropTempFile(const std::string &path) { DropTempFile(AT_FDCWD, path); }

int CreateRemovedTempFile(const std::string &templ) {
    std::string path;
    int fd = CreateTempFile(templ, &path);
    if (fd < 0) return -1;
    std::shared_lock<std::shared_mutex> lock = LockTempFiles();
    unlink(path.c_str());
    DropTempFile(path);
    return fd;
}

void DropTempFile(int dirFd, const std::string &name) {
    std::lock_guard<std::mutex> lock(gListMutex);
    auto it = std::find(gTempFiles.begin(), gTempFiles.end(), std::make_pair(dirFd, name));
    if (it != gTempFiles.end()) gTempFiles.erase(it);
}

}  // namespace wordmarc::host
