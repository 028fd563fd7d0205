// SPDX-License-Identifier: MIT
// The shipped library's look-ahead choice: always the usual way.
#include "src/conversion/look_ahead_choice.h"

namespace wordmarc {

bool UsePlainLookAhead(const FilterProc *) { return false; }

}  // namespace wordmarc
