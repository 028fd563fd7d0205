// SPDX-License-Identifier: MIT
// Writes generated documents as files, for checks that run tools other
// than this one over them (file(1), the signature files):
//
//   detect_corpus_dump DIR FIRST_SEED COUNT
//
// Seed N goes to DIR/seed-N.wmc.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/detect/generated_documents.h"

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: detect_corpus_dump DIR FIRST_SEED COUNT\n");
        return 2;
    }
    const std::string dir = argv[1];
    const uint32_t first = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    const uint32_t count = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
    for (uint32_t seed = first; seed < first + count; ++seed) {
        const wordmarc::test::Bytes document = wordmarc::test::GeneratedDocument(seed);
        const std::string path = dir + "/seed-" + std::to_string(seed) + ".wmc";
        std::FILE *f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(document.data(), 1, document.size(), f) != document.size() ||
            std::fclose(f) != 0) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
