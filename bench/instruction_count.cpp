// SPDX-License-Identifier: MIT
// One conversion of a generated document, for counting instructions under
// callgrind, which repeats its counts exactly where wall-clock times on a
// shared machine do not:
//
//   valgrind --tool=callgrind --toggle-collect='*ConvertDocument*'
//       wordmarc_instruction_count KIND SIZE
//
// (or '*TightBaselineRead*' for the baseline) converts the document once through the filter with the counting host and
// reads it once through the tight baseline, then prints what the host saw
// and the number of escape sequences in the document, so that the counts of
// the two runs can be divided per byte or per escape.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/baseline.h"
#include "bench/counting_host.h"
#include "bench/documents.h"

using namespace wordmarc::bench;

int main(int argc, char **argv) {
    DocumentKind kind;
    std::size_t size = 0;
    if (argc != 3 || !ParseKind(argv[1], &kind) || !ParseSize(argv[2], &size)) {
        std::fprintf(stderr, "usage: wordmarc_instruction_count KIND SIZE\n");
        return 2;
    }
    std::vector<uint8_t> document = MakeDocument(kind, size);
    MemoryFile file;
    OpenMemoryFile(&file, document.data(), document.size());
    if (!ConvertDocument(&file, StopsAtEveryBreak(kind))) {
        std::fprintf(stderr, "wordmarc_instruction_count: the document did not open\n");
        return 1;
    }
    Counts seen = gCounts;
    RoutineTable table;
    InstallCountingRoutines(&table);
    OpenMemoryFile(&file, document.data(), document.size());
    TightBaselineRead(&file, &table);
    std::printf("bytes %zu\nescapes %zu\nchars %llu\nspecials %llu\nformats %llu\n",
                document.size(), CountEscapes(document),
                static_cast<unsigned long long>(seen.chars),
                static_cast<unsigned long long>(seen.specials),
                static_cast<unsigned long long>(seen.formats));
    return 0;
}
