// SPDX-License-Identifier: MIT
// Temporary files in flight, and the signals that must not leave them
// behind.  An output named on the command line is written to a temporary
// file beside it and renamed into place when complete; SIGINT, SIGTERM or
// SIGHUP before that removes every such file and ends the run as the
// signal would have (status 128 + signal number in the shell).
#ifndef WORDMARC_HOST_FILES_INTERRUPT_H
#define WORDMARC_HOST_FILES_INTERRUPT_H

#include <shared_mutex>
#include <string>

namespace wordmarc::host {

// Blocks the three signals in the calling thread, and so in every thread
// it starts afterwards, and starts a thread that waits for them.  A signal
// handler would run beside workers that are adding and renaming temporary
// files; the waiting thread instead takes the same lock as they do, so it
// sees each file either in flight or gone.  Call once, from main, before
// any other thread starts.  Without it the files are still tracked, and
// the signals keep their default action.
void CatchInterrupts();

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
// With the lock held: `path` is removed if the run is interrupted ...
void AddTempFile(const std::string &path);
// ... until it is dropped again.
void DropTempFile(const std::string &path);

// Makes a new private file from `templ`, a path ending in XXXXXX, and adds
// it, both under the lock.  Returns its descriptor and sets `path`, or -1
// with errno set.
int CreateTempFile(const std::string &templ, std::string *path);

}  // namespace wordmarc::host

#endif
