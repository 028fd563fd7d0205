/* SPDX-License-Identifier: MIT */
/* The public header alone, compiled as C90 and C99 with every warning an
 * error: a program in either may include it. */
#include "wordmarc/convert.h"

int wordmarc_header_check(void);

int wordmarc_header_check(void) {
    wmc_options o;
    wmc_options_init(&o);
    return o.size == sizeof o ? WMC_OK : WMC_BAD_OPTION;
}
