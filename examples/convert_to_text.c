/* SPDX-License-Identifier: MIT */
/*
 * convert_to_text.c: a document's text through libwordmarc-convert.
 *
 * Writes the text of one WordMARC document to standard output, laid out
 * in columns as `wordmarc text` lays it out, and exits with the status the
 * tool gives the same failure.  The input is a file name, or standard
 * input when there is none or it is "-".
 *
 *   cc convert_to_text.c $(pkg-config --cflags --libs wordmarc-convert) -o convert_to_text
 *   ./convert_to_text examples/letter.wmc
 */
#define _POSIX_C_SOURCE 200809L /* open() and O_CLOEXEC */

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <wordmarc/convert.h>

int main(int argc, char **argv) {
    if (argc > 2) {
        fprintf(stderr, "usage: convert_to_text [FILE]\n");
        return WMC_BAD_OPTION;
    }
    const char *path = argc == 2 && strcmp(argv[1], "-") != 0 ? argv[1] : NULL;
    int fd = path ? open(path, O_RDONLY | O_CLOEXEC) : STDIN_FILENO;
    if (fd < 0) {
        fprintf(stderr, "convert_to_text: %s: %s\n", path, strerror(errno));
        return WMC_CANNOT_READ;
    }

    wmc_options options;
    wmc_options_init(&options);
    options.name = path; /* what messages call the input; NULL for standard input */
    wmc_report report = {.size = sizeof report};

    wmc_document *document = NULL;
    wmc_error *error = NULL;
    wmc_status status = wmc_document_open_fd(fd, &document, &error);
    if (status == WMC_OK)
        status = wmc_convert_to_fd(document, WMC_FORMAT_TEXT, &options, STDOUT_FILENO, &report,
                                   &error);
    if (status != WMC_OK)
        fprintf(stderr, "convert_to_text: %s\n", wmc_error_message(error));
    else if (report.undefined_chars > 0)
        fprintf(stderr, "convert_to_text: warning: %s: %llu bytes undefined in ISO-8859-1\n",
                path ? path : "standard input", (unsigned long long)report.undefined_chars);
    wmc_error_free(error);
    wmc_document_close(document);
    if (path) close(fd);
    return (int)status;
}
