/* SPDX-License-Identifier: MIT */
/* A consumer of the installed library: it links libwordmarc, compiles
 * against the installed header, and checks that the library it runs with
 * has the header's version and fills the entry-point table. */
#include <stdio.h>
#include <string.h>

#include <wordmarc/wordmarc.h>

int main(void) {
    XfProc table[XfTableFullSlots] = {0};
    const char *version = XfGetVersion();
    if (strcmp(version, WORDMARC_VERSION_STRING) != 0) {
        fprintf(stderr, "version_check: library %s, header %s\n", version, WORDMARC_VERSION_STRING);
        return 1;
    }
    XfGetRtns(table, XfTableFullSlots);
    if (!table[XfSlotStreamRead]) {
        fprintf(stderr, "version_check: XfGetRtns left XfStreamRead out\n");
        return 1;
    }
    printf("wordmarc %s\n", version);
    return 0;
}
