// SPDX-License-Identifier: MIT
// What the tool and its editable module (wordmarc-editable.so, which makes
// the OpenDocument text and EPUB packages) hand each other.  The module is
// loaded only by the odt and epub commands, so that the other commands
// start without librevenge, libodfgen, libepubgen and libzip.  Both sides
// are built from the same sources in one build; nothing here is a stable
// interface.
#ifndef WORDMARC_HOST_EDITABLE_EDITABLE_JOB_H
#define WORDMARC_HOST_EDITABLE_EDITABLE_JOB_H

#include <string>

#include "driver/filter_library.h"
#include "driver/host_file.h"

namespace wmhost {

enum class EditableFormat { Odt, Epub };
enum class EditablePage { Letter, A4 };

// One document to make.  The file is the one the tool opened and checked;
// the module reads it through the filter the tool loaded.
struct EditableJob {
    EditableFormat format = EditableFormat::Odt;
    const FilterLibrary *filter = nullptr;
    HostFileObject *file = nullptr;
    std::string encoding;  // a single-byte character set iconv knows
    EditablePage page = EditablePage::Letter;
};

// What came of it: status 0 and the package's bytes, or an exit status of
// the tool (Status) and its one-line message.  No exception crosses from
// the module into the tool.
struct EditableOutcome {
    int status = 0;
    std::string message;
    std::string package;
};

// The module's one entry point, found by this name.
using MakeEditableEntry = void (*)(const EditableJob *job, EditableOutcome *outcome);
constexpr const char *kMakeEditableSymbol = "wordmarc_make_editable";

}  // namespace wmhost

#endif
