// SPDX-License-Identifier: MIT
// The public header alone, compiled as C++98 with every warning an error.
#include "wordmarc/convert.h"

int wordmarc_header_check_cxx();

int wordmarc_header_check_cxx() {
    wmc_options o;
    wmc_options_init(&o);
    return o.size == sizeof o ? WMC_OK : WMC_BAD_OPTION;
}
