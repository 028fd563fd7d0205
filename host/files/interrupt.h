// SPDX-License-Identifier: MIT
// Temporary files in flight, and the signals that must not leave them
// behind.  An output named on the command line is written to a temporary
// file beside it and renamed into place when complete; any signal whose
// default action ends the process (SIGINT, SIGTERM, SIGHUP, SIGPIPE,
// SIGXFSZ and the rest) removes every such file first and then ends the
// run as the signal would have (status 128 + signal number in the shell).
#ifndef WORDMARC_HOST_FILES_INTERRUPT_H
#define WORDMARC_HOST_FILES_INTERRUPT_H

#include <atomic>
#include <shared_mutex>
#include <string>

namespace wordmarc::host {

// Blocks the signals sent to the process as a whole in the calling thread,
// and so in every thread it starts afterwards, and starts a thread that
// waits for them.  A signal handler would run beside workers that are
// adding and renaming temporary files; the waiting thread instead takes
// the same lock as they do, so it sees each file either in flight or
// gone.  SIGPIPE and SIGXFSZ come to the thread whose write caused them:
// a handler there only hands them on to the waiting thread, and the write
// fails as usual meanwhile.  Call once, from main, before any other thread
// starts.  Without it the files are still tracked, and the signals keep
// their default action.  A signal ignored when the tool started stays
// ignored.
void CatchInterrupts();

// For a run whose only thread is the calling one (one output, no batch):
// the same, from the moment the first temporary file with a name is made
// (CreateTempFile) instead of now.  Until then an interrupt has nothing to
// remove, since an output written to a file without a name vanishes with
// the process, and the waiting thread costs more than a small document's
// conversion.  Not for batches: their workers must start with the signals
// blocked.
void CatchInterruptsAtFirstTempFile();

// Held while a temporary file is made, renamed into place or removed.  An
// interrupt that arrives meanwhile waits for the lock, and then finds the
// file either registered or finished with.  Shared: the workers of a
// batch do not wait for each other, only the interrupt waits for them.
// Once an interrupt has arrived no one gets the lock any more (the call
// waits until the process ends), so that the interrupt waits only for
// those who hold it already, however many workers there are.
std::shared_lock<std::shared_mutex> LockTempFiles();

// Whether an interrupt has arrived: the run is about to end, and a worker
// should take no further work.
bool Interrupted();
// With the lock held: the file `name` in the directory `dirFd` is removed
// if the run is interrupted ...  The descriptor must stay open until ...
void AddTempFile(int dirFd, const std::string &name);
// ... the file is dropped again.
void DropTempFile(int dirFd, const std::string &name);

// Makes a new private file named as TempFileTemplate says in `dirFd`,
// locked for as long as the descriptor returned stays open (so that a
// sweep of stale temporary files leaves it alone), and adds it, under the
// lock.  Returns its descriptor and sets `name`, or -1 with errno set.
int CreateTempFile(int dirFd, std::string *name);

// The same for a file named by a full template, a path ending in XXXXXX
// (a spool that is removed as soon as it is made), registered by its path.
int CreateTempFile(const std::string &templ, std::string *path);
void DropTempFile(const std::string &path);

// A file made from `templ` as above and removed again at once, under the
// lock, so that an interrupt between the two removes it: the spool maker
// the tool gives the library (SetNamedSpoolMaker).
int CreateRemovedTempFile(const std::string &templ);

// A batch's item whose output is in place is reported before the process
// ends: an interrupt waits (a few seconds at most) for every thread that
// placed an output since its BeginSettling to reach EndSettling.  A thread
// that never calls BeginSettling (a single conversion) is never waited for.
void BeginSettling();
// Called by the writer with the lock held, as an output takes its name.
void NotePlaced();
void EndSettling();

// A batch gives up on a document that takes too long and leaves its
// thread behind, perhaps in a read that never returns.  Once `*flag` is
// true, the calling thread never gets the lock again (it waits for the
// process to end), so it neither makes nor places an output.  Null for a
// thread never given up.
void SetAbandonFlag(const std::atomic<bool> *flag);
// For a batch that gave up on some threads, when every other thread is
// done: removes every temporary file still in flight (theirs) and takes
// the lock for good.  Nothing may make an output after it.
void RemoveTempFilesForGood();

// Takes the lock that marks a temporary file as in use on `fd`, waiting
// for a sweep that holds it; false with errno set where it cannot be had
// (a file system without locks).
bool LockInUse(int fd);

}  // namespace wordmarc::host

#endif
