// SPDX-License-Identifier: MIT
// The generator name the documents carry, apart from the rest of the
// library's face so that the collector can be built on its own (the tool's
// editable module uses it with the tool's own driver).
#include "wordmarc/revenge.h"

namespace wordmarc {

const char *WordMarcDocument::generator() { return "wordmarc-revenge/" WORDMARC_REVENGE_VERSION; }

}  // namespace wordmarc
