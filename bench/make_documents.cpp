// SPDX-License-Identifier: MIT
// Writes generated documents to files, for the whole-tool and batch scripts.
//
//   wordmarc_make_documents KIND SIZE FILE [TEXTFILE]
//       one document of SIZE bytes; TEXTFILE gets its text as a plain file
//   wordmarc_make_documents KIND SIZE DIR COUNT
//       COUNT documents DIR/doc0000.wmarc ..., each with its own words
//
// KIND is plain, attributes, attribute-runs, tables, rulers, or one of the
// hostile shapes of the peak-memory benchmark: one-paragraph, all-tabs,
// ruler-each, every-byte; SIZE takes a K or M suffix.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/documents.h"

using namespace wordmarc::bench;

namespace {

bool WriteFile(const std::string &path, const void *data, std::size_t size) {
    std::FILE *out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    bool ok = std::fwrite(data, 1, size, out) == size;
    ok = std::fclose(out) == 0 && ok;
    if (!ok) std::perror(path.c_str());
    return ok;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: wordmarc_make_documents KIND SIZE FILE [TEXTFILE]\n"
                 "       wordmarc_make_documents KIND SIZE DIR COUNT\n"
                 "KIND: plain, attributes, attribute-runs, tables, rulers, one-paragraph, "
                 "all-tabs, ruler-each or "
                 "every-byte; SIZE in bytes, K or M suffix\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 4 && argc != 5) return Usage();
    DocumentKind kind;
    std::size_t size = 0;
    if (!ParseKind(argv[1], &kind) || !ParseSize(argv[2], &size)) return Usage();
    std::string target = argv[3];

    char *end = nullptr;
    long count = argc == 5 ? std::strtol(argv[4], &end, 10) : 0;
    if (argc == 5 && *end == '\0' && count > 0) {
        for (long i = 0; i < count; ++i) {
            std::vector<uint8_t> document = MakeDocument(kind, size, static_cast<uint32_t>(i));
            char name[32];
            std::snprintf(name, sizeof(name), "/doc%04ld.wmarc", i);
            if (!WriteFile(target + name, document.data(), document.size())) return 1;
        }
        return 0;
    }

    std::vector<uint8_t> document = MakeDocument(kind, size);
    if (!WriteFile(target, document.data(), document.size())) return 1;
    if (argc == 5) {
        std::string text = PlainTextOf(document);
        if (!WriteFile(argv[4], text.data(), text.size())) return 1;
    }
    return 0;
}
