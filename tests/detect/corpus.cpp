// SPDX-License-Identifier: MIT
#include "tests/detect/corpus.h"

#include <random>

#include "tests/detect/generated_documents.h"
#include "tests/support/fake_host_file.h"
#include "wordmarc/wordmarc.h"

namespace wordmarc::test {

namespace {

wordmarc::convert::Level Judge(const Bytes &document) {
    return wordmarc::convert::JudgeBytes(document.data(), document.size(), document.size(),
                                         wordmarc::convert::Printable::Latin1())
        .level;
}

}  // namespace

bool FilterOpens(const Bytes &document) {
    FakeHostFile file(document);
    FilterProc *proc = XfAllocProc();
    LocalStream *stream = nullptr;
    XfLocalUp(file.host(), &stream, proc);
    FileDescription description{};
    int16_t result = XfStreamOpen(stream, nullptr, nullptr, &description, proc);
    // The teardown runs whether or not the open succeeded, so a refused document releases its
    // stream too; proc goes last because XfLocalDown still works on the stream set up with it.
    HostFile *back = nullptr;
    XfLocalDown(stream, &back);
    XfFreeProc(proc);
    return result == 0;
}

size_t LevelTally::AtLeast(wordmarc::convert::Level level) const {
    size_t n = 0;
    // Relies on levels being numbered in rising order: a level of value 2 sums byLevel[2] and
    // byLevel[3].
    for (size_t l = static_cast<size_t>(level); l < byLevel.size(); ++l) n += byLevel[l];
    return n;
}

CorpusFigures JudgeGeneratedCorpus(uint32_t first, uint32_t count) {
    CorpusFigures figures;
    std::mt19937 damage(first);
    // The unsigned difference keeps the count right when seeds wrap: first 0xFFFFFFFE with count 4
    // visits 0xFFFFFFFE, 0xFFFFFFFF, 0 and 1, where comparing with first + count would stop at
    // once.
    for (uint32_t seed = first; seed - first < count; ++seed) {
        Bytes document = GeneratedDocument(seed);
        ++figures.generated;
        if (FilterOpens(document)) {
            wordmarc::convert::Level level = Judge(document);
            figures.wellFormed.Add(level);
            if (level < wordmarc::convert::Level::Likely) figures.belowLikely.push_back(seed);
        }
        // Outside the check above, so a document the filter refused still yields damaged copies.
        Bytes cut = CutShort(document, damage);
        if (FilterOpens(cut)) figures.cut.Add(Judge(cut));
        Bytes overwritten = BytesOverwritten(document, damage);
        if (FilterOpens(overwritten)) figures.overwritten.Add(Judge(overwritten));
    }
    return figures;
}

}  // namespace wordmarc::test
