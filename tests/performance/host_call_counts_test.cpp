// SPDX-License-Identifier: MIT
// What the filter asks of the host's file and of memory while it converts
// the benchmarks' documents, counted rather than timed.
//
// A document that has no rulers, no aligned tabs and no stops at its breaks,
// and whose first format block lies in its first window, is read straight
// through: one read per 2048 bytes and one more that finds the end, each
// after a tell, and never a seek (the open's rewind to 0 stays inside the
// first window).  And at no size does the filter allocate anything after its
// two blocks are set up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "bench/documents.h"
#include "tests/support/fake_host_file.h"
#include "tests/support/memory_seam.h"

// Every operator new in the test program counts, except inside the host's
// file routines (the fake file logs each call), so that an allocation the
// filter makes behind the memory layer's back shows up too.
namespace {
long gNewCalls = 0;
bool gInHostFile = false;
}  // namespace

void *operator new(std::size_t size) {
    if (!gInHostFile) ++gNewCalls;
    if (void *block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void operator delete(void *block) noexcept { std::free(block); }
void operator delete(void *block, std::size_t) noexcept { std::free(block); }

namespace wordmarc::test {
namespace {

using wordmarc::bench::DocumentKind;

bool gStopAtEveryBreak = false;
bool gEndAnswered = false;

uint16_t Break(uint16_t kind, uint16_t, uint32_t, uint32_t) {
    bool end = kind == BreakEndOfInput;
    gEndAnswered = gEndAnswered || end;
    return end || gStopAtEveryBreak ? 1 : 0;
}

// Hands every call on to the fake file, with counting of operator new off.
struct ForwardingFile {
    HostFile base;
    HostFile *inner;

    static HostFile *Inner(HostFile *file) {
        return reinterpret_cast<ForwardingFile *>(file)->inner;
    }
    static int32_t Read(HostFile *file, uint8_t *buffer, uint32_t size, uint32_t *count) {
        gInHostFile = true;
        int32_t result = Inner(file)->read(Inner(file), buffer, size, count);
        gInHostFile = false;
        return result;
    }
    static int32_t Seek(HostFile *file, int32_t origin, uint32_t offset) {
        gInHostFile = true;
        int32_t result = Inner(file)->seek(Inner(file), origin, offset);
        gInHostFile = false;
        return result;
    }
    static int32_t Tell(HostFile *file, uint32_t *position) {
        gInHostFile = true;
        int32_t result = Inner(file)->tell(Inner(file), position);
        gInHostFile = false;
        return result;
    }
};

struct Counts {
    int reads = 0;
    int seeks = 0;
    int tells = 0;
    long blocksAtSetup = 0;     // GlobalAlloc calls up to the end of XfLocalUp
    long blocksAfterSetup = 0;  // GlobalAlloc calls from then to the release
    long newAfterSetup = 0;     // operator new calls in the same stretch
    long liveAfterRelease = 0;
};

// Converts the document whole through the entry points; only the break
// routine is installed, the rest are the filter's own do-nothing routines.
Counts Convert(const std::vector<uint8_t> &document, bool stopAtEveryBreak) {
    FakeHostFile file(Bytes(document.begin(), document.end()));
    ForwardingFile forward{{nullptr, &ForwardingFile::Read, nullptr, &ForwardingFile::Seek,
                            &ForwardingFile::Tell},
                           file.host()};
    gStopAtEveryBreak = stopAtEveryBreak;
    gEndAnswered = false;
    Counts counts;

    ResetMemoryStats();
    FilterProc *proc = XfAllocProc();
    LocalStream *stream = nullptr;
    XfLocalUp(&forward.base, &stream, proc);
    XfSetSoRtn(SoBreak, reinterpret_cast<XfProc>(&Break), proc);
    counts.blocksAtSetup = GetMemoryStats().allocations;
    long newBefore = gNewCalls;

    FileDescription description{};
    EXPECT_EQ(XfStreamOpen(stream, nullptr, nullptr, &description, proc), 0);
    XfStreamSection(stream, proc);
    while (!gEndAnswered) XfStreamRead(stream, proc);

    counts.newAfterSetup = gNewCalls - newBefore;
    counts.blocksAfterSetup = GetMemoryStats().allocations - counts.blocksAtSetup;
    HostFile *back = nullptr;
    XfLocalDown(stream, &back);
    XfFreeProc(proc);
    counts.liveAfterRelease = GetMemoryStats().live;
    counts.reads = file.CountCalls(IoCall::Kind::Read);
    counts.seeks = file.CountCalls(IoCall::Kind::Seek);
    counts.tells = file.CountCalls(IoCall::Kind::Tell);
    return counts;
}

// Sizes around the window: whole windows, a byte either side, and larger.
const std::size_t kSizes[] = {2047, 2048, 2049, 64 * 1024, 1024 * 1024 + 777};

std::string Describe(DocumentKind kind, std::size_t size) {
    return std::string(wordmarc::bench::KindName(kind)) + ", " + std::to_string(size) + " bytes";
}

TEST(HostCalls, StraightReadHasOneReadPerWindowAndNoSeek) {
    for (DocumentKind kind : {DocumentKind::kPlain, DocumentKind::kAttributes}) {
        for (std::size_t size : kSizes) {
            std::vector<uint8_t> document = wordmarc::bench::MakeDocument(kind, size);
            SCOPED_TRACE(Describe(kind, document.size()));
            Counts counts = Convert(document, false);
            int windows = static_cast<int>((document.size() + 2047) / 2048);
            EXPECT_EQ(counts.reads, windows + 1);
            EXPECT_EQ(counts.tells, windows + 1);
            EXPECT_EQ(counts.seeks, 0);
        }
    }
}

TEST(Memory, NothingAllocatedAfterSetupAtAnySize) {
    for (DocumentKind kind : {DocumentKind::kPlain, DocumentKind::kAttributes,
                              DocumentKind::kTables, DocumentKind::kRulers}) {
        for (std::size_t size : kSizes) {
            std::vector<uint8_t> document = wordmarc::bench::MakeDocument(kind, size);
            SCOPED_TRACE(Describe(kind, document.size()));
            Counts counts = Convert(document, wordmarc::bench::StopsAtEveryBreak(kind));
            EXPECT_EQ(counts.blocksAtSetup, 2);
            EXPECT_EQ(counts.blocksAfterSetup, 0);
            EXPECT_EQ(counts.newAfterSetup, 0);
            EXPECT_EQ(counts.liveAfterRelease, 0);
        }
    }
}

}  // namespace
}  // namespace wordmarc::test
