// SPDX-License-Identifier: MIT
// Standard input, output and error as the tool expects to find them.
#ifndef WORDMARC_HOST_FILES_STANDARD_STREAMS_H
#define WORDMARC_HOST_FILES_STANDARD_STREAMS_H

namespace wordmarc::host {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so
// that no file the tool opens later takes its number: messages, reports or
// text meant for the terminal would otherwise land inside an output being
// written.  Opened the other way round (standard input for writing,
// output and error for reading), so that reading or writing them still
// fails as on a closed descriptor instead of succeeding into nothing.
// Call first thing in main, before anything opens a file.
void OpenClosedStandardStreams();

// Flushes what C stdio holds for standard output; when that, or any
// earlier write of it, failed, says so on standard error and returns
// CannotWrite (5), else 0.  For text written through stdio, such as
// --help.
int FinishStandardOutput();

}  // namespace wordmarc::host

#endif
