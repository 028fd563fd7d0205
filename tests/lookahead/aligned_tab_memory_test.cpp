// SPDX-License-Identifier: MIT
// The aligned-tab look-ahead remembers the last line it read to the end.
// These tests hold it to two promises: the host sees exactly the calls that a
// look-ahead reading every line to its end gives, and the bytes read stay
// proportional to the document on lines that are scanned again and again.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "src/interface/filter_proc.h"
#include "tests/support/fake_host_file.h"
#include "tests/support/look_ahead_seam.h"
#include "tests/support/recording_host.h"
#include "tests/support/records.h"

namespace wordmarc::test {
namespace {

struct Outcome {
    std::vector<std::string> lines;  // output routine calls only
    uint64_t bytesRead = 0;          // delivered by the host file's reads
};

struct Host {
    std::vector<uint16_t> answers{1};
    bool resume = false;  // a fresh record and stream before every read call
    bool plain = false;   // read every line to its end
    int maxReadCalls = 200000;
};

Outcome Convert(const Bytes &document, const Host &how) {
    FakeHostFile file(document);
    RecordingHost host;
    host.SetAnswers(how.answers);
    FilterProc *proc = XfAllocProc();
    LocalStream *stream = nullptr;
    auto build = [&] {
        XfLocalUp(file.host(), &stream, proc);
        host.Install(proc);
        SetPlainLookAhead(proc, how.plain);
    };
    build();
    FileDescription description{};
    EXPECT_EQ(XfStreamOpen(stream, nullptr, nullptr, &description, proc), 0);
    for (int call = 0; call < how.maxReadCalls; ++call) {
        host.Rearm();
        XfStreamRead(stream, proc);
        if (host.endAnswered()) break;
        if (!how.resume) continue;
        uint32_t position = 0;
        XfStreamTell(stream, &position);
        std::array<uint8_t, SavedStateSize> state{};
        XfGetData(state.data(), proc);
        HostFile *ignored = nullptr;
        XfLocalDown(stream, &ignored);
        SetPlainLookAhead(proc, false);
        XfFreeProc(proc);
        proc = XfAllocProc();
        build();
        XfSetData(state.data(), proc);
        XfStreamSeek(stream, &position);
    }
    HostFile *ignored = nullptr;
    XfLocalDown(stream, &ignored);
    SetPlainLookAhead(proc, false);
    XfFreeProc(proc);

    Outcome run;
    run.lines = host.TakeLines();
    for (const IoCall &call : file.calls()) {
        if (call.kind == IoCall::Kind::Read && call.result == 0) run.bytesRead += call.value;
    }
    return run;
}

// A format block with a ruler of `stops` stops and an alignment table.
Bytes FormatBlock(int stops) {
    Bytes data = {27, 0, 2, 0, 0, 1, static_cast<uint8_t>(stops)};
    for (int i = 0; i < stops; ++i) {
        data.push_back(0);
        data.push_back(static_cast<uint8_t>(4 * (i + 1)));
    }
    data.push_back(7);
    data.push_back(static_cast<uint8_t>(stops));
    for (int i = 0; i < stops; ++i) {
        data.push_back(0);
        data.push_back(i % 2 ? '.' : ',');
    }
    data[1] = 0;
    return data;
}

// Random documents made of the pieces that move the look-ahead: tabs of both
// kinds, line ends, escape code 3, soft breaks armed by code 11, rulers and
// plain text, cut into records of random lengths.
Bytes RandomDocument(std::mt19937 &random) {
    std::vector<Bytes> pieces = {
        {8}, {8}, {9}, {13}, {27, 1, 3}, {65}, {66, 67}, {4}, {5}, {11},
    };
    Bytes text;
    int length = std::uniform_int_distribution<int>(1, 400)(random);
    for (int i = 0; i < length; ++i) {
        const Bytes &piece = pieces[random() % pieces.size()];
        text.insert(text.end(), piece.begin(), piece.end());
    }
    Bytes document = Record(FormatBlock(1 + static_cast<int>(random() % 12)));
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t size = 1 + random() % 40;
        if (at + size > text.size()) size = text.size() - at;
        Bytes data(text.begin() + static_cast<long>(at),
                   text.begin() + static_cast<long>(at + size));
        // Some records end by arming the soft break, which skips their rest.
        if (random() % 6 == 0) data.insert(data.end(), {27, 1, 11});
        // And some carry a new ruler.
        if (random() % 15 == 0) document = Cat({document, Record(FormatBlock(1 + random() % 30))});
        document = Cat({document, Record(data)});
        at += size;
    }
    if (random() % 3 == 0) document.resize(document.size() - random() % 5);  // cut off
    return document;
}

TEST(AlignedTabMemory, GivesTheCallsOfAPlainLookAhead) {
    std::mt19937 random(20261222);
    const std::vector<std::vector<uint16_t>> answerLists = {{1},
                                                            {0, 1},
                                                            {0, 0, 1},
                                                            {2, 0, 0, 0, 1}};
    for (int round = 0; round < 1500; ++round) {
        Bytes document = RandomDocument(random);
        Host how;
        how.answers = answerLists[round % answerLists.size()];
        how.resume = round % 2 == 1;
        Outcome remembered = Convert(document, how);
        how.plain = true;
        Outcome plain = Convert(document, how);
        ASSERT_EQ(remembered.lines, plain.lines) << "round " << round;
    }
}

// Lines that are scanned again and again without a byte 13: escape code 3
// after every aligned tab, and a soft break after every aligned tab with a
// host that stops at each one (in the same record and in fresh ones).
TEST(AlignedTabMemory, ReadsLinesScannedAgainOnlyAboutOnce) {
    struct Case {
        const char *name;
        Bytes record;
        bool resume;
    };
    const Case cases[] = {
        {"code 3 after each tab", {8, 27, 1, 3}, false},
        {"soft break after each tab", {8, 4, 65, 27, 1, 11}, false},
        {"soft break, fresh records", {8, 4, 65, 27, 1, 11}, true},
        {"plain tabs between", {8, 9, 9, 27, 1, 3, 66}, false},
    };
    auto bytesRead = [](const Case &c, std::size_t size) {
        Bytes document = Record(FormatBlock(10));
        while (document.size() < size) document = Cat({document, Record(c.record)});
        Host how;
        how.resume = c.resume;
        Outcome run = Convert(document, how);
        EXPECT_FALSE(run.lines.empty());
        return static_cast<double>(run.bytesRead);
    };
    for (const Case &c : cases) {
        // Doubling the document doubles the bytes read; a look-ahead that
        // read every line to its end would read four times as many.
        double ratio = bytesRead(c, 96 * 1024) / bytesRead(c, 48 * 1024);
        EXPECT_LT(ratio, 2.2) << c.name;
    }
}

}  // namespace
}  // namespace wordmarc::test
