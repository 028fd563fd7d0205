// SPDX-License-Identifier: MIT
// XfGetVersion: the library's own version, fixed when it was built.
#include "src/interface/filter_proc.h"

extern "C" XF_API const char *XfGetVersion(void) { return WORDMARC_VERSION_STRING; }
