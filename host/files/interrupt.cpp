// SPDX-License-Identifier: MIT
#include "files/interrupt.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <fcntl.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace wordmarc::host {

namespace {

// Taken shared by every operation on temporary files, and for good by an
// interrupt.
std::shared_mutex gMutex;
// Guards the list among the sharers.
std::mutex gListMutex;
// Never destroyed: the waiting thread may still look at it while the
// process exits.
std::vector<std::string> &gTempFiles = *new std::vector<std::string>;

const int kCaught[] = {SIGINT, SIGTERM, SIGHUP};

// Set when an interrupt arrives, before it waits for the lock.
std::atomic<bool> gInterrupted{false};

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
    for (const std::string &path : gTempFiles) unlink(path.c_str());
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

}  // namespace

void CatchInterrupts() {
    // A signal ignored by whoever started the tool (nohup) stays ignored.
    sigset_t wanted;
    sigemptyset(&wanted);
    bool any = false;
    for (int sig : kCaught) {
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
            sigaddset(&wanted, sig);
            any = true;
        }
    }
    if (!any) return;
    pthread_sigmask(SIG_BLOCK, &wanted, nullptr);
    std::thread([wanted] {
        int sig = 0;
        while (sigwait(&wanted, &sig) != 0) {
        }
        RemoveTempFilesAndDie(sig);
    }).detach();
}

std::shared_lock<std::shared_mutex> LockTempFiles() {
    // Signals are blocked in every thread but by sigwait, so the sleep
    // lasts until the interrupt ends the process.
    while (gInterrupted || (tAbandoned && *tAbandoned)) pause();
    std::shared_lock<std::shared_mutex> lock(gMutex);
    return lock;
}

bool Interrupted() { return gInterrupted; }

void AddTempFile(const std::string &path) {
    std::lock_guard<std::mutex> lock(gListMutex);
    gTempFiles.push_back(path);
}

void SetAbandonFlag(const std::atomic<bool> *flag) { tAbandoned = flag; }

void RemoveTempFilesForGood() {
    gInterrupted = true;
    gMutex.lock();
    for (const std::string &path : gTempFiles) unlink(path.c_str());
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
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back('\0');
    std::shared_lock<std::shared_mutex> lock = LockTempFiles();
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    *path = name.data();
    AddTempFile(*path);
    return fd;
}

void DropTempFile(const std::string &path) {
    std::lock_guard<std::mutex> lock(gListMutex);
    auto it = std::find(gTempFiles.begin(), gTempFiles.end(), path);
    if (it != gTempFiles.end()) gTempFiles.erase(it);
}

}  // namespace wordmarc::host
