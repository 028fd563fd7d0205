// SPDX-License-Identifier: MIT
// What the tool and its editable module (wordmarc-editable.so) hand each
// other.  The module holds what only the odt and epub commands need
// (librevenge, ISA-L's deflate, the OpenDocument writer and the zip
// writer) and is loaded only by them, so that the other commands start
// without it.  Both sides are built from the same sources in one build;
// nothing here is a stable interface.
#ifndef WORDMARC_CONVERT_EDITABLE_EDITABLE_JOB_H
#define WORDMARC_CONVERT_EDITABLE_EDITABLE_JOB_H

#include <cstdint>
#include <string>

#include "convert/driver/filter_library.h"
#include "convert/driver/host_file.h"
#include "convert/common/byte_sink.h"

namespace wordmarc::convert {

enum class EditablePage { Letter, A4 };

// One OpenDocument text to make.  The file is the one the tool opened and
// checked; the module reads it through the filter the tool loaded.
struct EditableJob {
    const FilterLibrary *filter = nullptr;
    HostFileObject *file = nullptr;
    std::string encoding;  // a single-byte character set iconv knows
    EditablePage page = EditablePage::Letter;
    int64_t time = 0;  // the entries' time stamp, seconds since 1970 (UTC)
};

// What came of it: status 0, or an exit status of the tool (Status) and
// its one-line message.
struct EditableOutcome {
    int status = 0;
    std::string message;
};

// A zip package written as it goes into a ByteSink, entry by entry: the
// bytes of a deflated entry are compressed as they are taken, so that no
// entry is ever held whole.
class PackageWriter : public ByteSink {
public:
    virtual ~PackageWriter() = default;
    // An entry stored as it is, such as the `mimetype` that readers look
    // for first.
    virtual void AddStored(const char *name, const std::string &data) = 0;
    // A deflated entry: its bytes are what Take gets until EndEntry.
    virtual void BeginEntry(const char *name) = 0;
    virtual void EndEntry() = 0;
    // The central directory, after the last entry.
    virtual void Finish() = 0;

protected:
    PackageWriter() = default;
};

// The module's entry points, found by the name below.
struct EditableModule {
    // Writes the OpenDocument text of `job` into `out`.
    void (*makeOdt)(const EditableJob *job, ByteSink *out, EditableOutcome *outcome);
    // A package writer into `out`, its entries stamped with `time`; the
    // caller deletes it.  Null when out of memory.  Its calls throw
    // HostError, and what `out` throws.
    PackageWriter *(*newPackage)(ByteSink *out, int64_t time);
};
using EditableModuleEntry = const EditableModule *(*)();
constexpr const char *kEditableModuleSymbol = "wordmarc_editable_module";

}  // namespace wordmarc::convert

#endif
