// SPDX-License-Identifier: MIT
// Finding and loading the editable module, on the tool's side.
#ifndef WORDMARC_CONVERT_EDITABLE_EDITABLE_LOADER_H
#define WORDMARC_CONVERT_EDITABLE_EDITABLE_LOADER_H

#include <string>

#include "convert/editable/editable_job.h"

namespace wordmarc::convert {

// The module's entry points, loaded at the first call and kept for the
// process.  The module lies in the tool's private library directory, found
// relative to the tool's own executable (in the build tree as in an
// installed one, wherever that is moved); without /proc, where the
// executable cannot be found, it is not looked for anywhere else.  Throws
// HostError (FilterProblem)
// with one line naming what is missing when it cannot be loaded; `command`
// (odt or epub) leads that line.
const EditableModule &LoadEditable(const std::string &command);

}  // namespace wordmarc::convert

#endif
