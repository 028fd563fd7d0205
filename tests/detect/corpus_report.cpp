// SPDX-License-Identifier: MIT
// Prints the detector's figures over generated documents:
//
//   detect_corpus_report [FIRST_SEED [COUNT]]     (default 1 5000)
//
// One line per set: how many documents of each level, and the share at
// `likely` or better; then the seeds of well-formed documents below it.
#include <cstdio>
#include <cstdlib>

#include "tests/detect/corpus.h"

namespace {

void PrintTally(const char *what, const wordmarc::test::LevelTally &t) {
    using wordmarc::convert::Level;
    std::printf(
        "%-44s %6zu   certain %6zu  likely %6zu  weak %6zu  no %6zu   likely or better %.2f%%\n",
        what, t.total, t.byLevel[static_cast<size_t>(Level::Certain)],
        t.byLevel[static_cast<size_t>(Level::Likely)], t.byLevel[static_cast<size_t>(Level::Weak)],
        t.byLevel[static_cast<size_t>(Level::No)],
        t.total
            ? 100.0 * static_cast<double>(t.AtLeast(Level::Likely)) / static_cast<double>(t.total)
            : 0.0);
}

}  // namespace

int main(int argc, char **argv) {
    uint32_t first = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 1;
    uint32_t count = argc > 2 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 5000;
    wordmarc::test::CorpusFigures f = wordmarc::test::JudgeGeneratedCorpus(first, count);
    std::printf("generated documents, seeds %u to %u: %zu\n", first, first + count - 1,
                f.generated);
    PrintTally("well-formed, opened by the filter", f.wellFormed);
    PrintTally("cut short, still opened by the filter", f.cut);
    PrintTally("1 to 8 bytes overwritten, still opened", f.overwritten);
    if (!f.belowLikely.empty()) {
        std::printf("well-formed documents below likely (seeds):");
        for (uint32_t seed : f.belowLikely) std::printf(" %u", seed);
        std::printf("\n");
    }
    return 0;
}
