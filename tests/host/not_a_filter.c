/* SPDX-License-Identifier: MIT */
/* A shared library without the filter's entry points. */
int NotAFilter(void) { return 0; }
