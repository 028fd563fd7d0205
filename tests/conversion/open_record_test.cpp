// SPDX-License-Identifier: MIT
// Hosts that stop at breaks inside a record: whatever the host does between
// read calls (stay, move to a fresh record restored from the saved state,
// seek away and back, read in short pieces), it sees the characters, special
// characters and breaks that a host reading the document in one call sees.
// A host that moves elsewhere reads from there as from the start of a
// record.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/conversion/conversion.h"

namespace wordmarc::test {
namespace {

using Text = std::vector<std::string>;

Bytes Chars(const std::string &text) { return Bytes(text.begin(), text.end()); }

// A host that keeps only the text: "C65" for SoChar(65), "S6" for
// SoSpecial(6), "P" for a paragraph break, "E" for the end of the data.  It
// answers BreakParagraph with `stopAtParagraphs` and the end of the data
// with 1.
class TextHost {
public:
    void Install(FilterProc *proc) {
        XfSetSoRtn(SoChar, reinterpret_cast<XfProc>(&OnChar), proc);
        XfSetSoRtn(SoSpecial, reinterpret_cast<XfProc>(&OnSpecial), proc);
        XfSetSoRtn(SoBreak, reinterpret_cast<XfProc>(&OnBreak), proc);
        active_ = this;
    }

    bool stopAtParagraphs = true;
    bool ended = false;
    Text text;

private:
    static uint16_t OnChar(uint16_t c, uint32_t, uint32_t) {
        active_->text.push_back("C" + std::to_string(c));
        return 0;
    }
    static uint16_t OnSpecial(uint16_t code, uint32_t, uint32_t) {
        active_->text.push_back("S" + std::to_string(code));
        return 0;
    }
    static uint16_t OnBreak(uint16_t kind, uint16_t, uint32_t, uint32_t) {
        if (kind == BreakEndOfInput) {
            active_->text.push_back("E");
            active_->ended = true;
            return 1;
        }
        active_->text.push_back("P");
        return active_->stopAtParagraphs ? 1 : 0;
    }

    static TextHost *active_;
};

TextHost *TextHost::active_ = nullptr;

// A record and stream of one document over `file`, with the text host in.
class Reader {
public:
    Reader(FakeHostFile &file, TextHost &host) : host_(host) {
        proc_ = XfAllocProc();
        XfLocalUp(file.host(), &stream_, proc_);
        host_.Install(proc_);
    }
    ~Reader() {
        HostFile *ignored = nullptr;
        XfLocalDown(stream_, &ignored);
        XfFreeProc(proc_);
    }
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    void Open() {
        FileDescription description{};
        ASSERT_EQ(XfStreamOpen(stream_, nullptr, nullptr, &description, proc_), 0);
    }
    void Read() { XfStreamRead(stream_, proc_); }
    uint32_t Tell() {
        uint32_t position = 0;
        XfStreamTell(stream_, &position);
        return position;
    }
    void Seek(uint32_t position) { XfStreamSeek(stream_, &position); }

    using State = std::array<uint8_t, SavedStateSize>;
    State Save() {
        State state{};
        XfGetData(state.data(), proc_);
        return state;
    }
    void Restore(const State &state) { XfSetData(state.data(), proc_); }

private:
    TextHost &host_;
    FilterProc *proc_ = nullptr;
    LocalStream *stream_ = nullptr;
};

constexpr int kMaxReadCalls = 10000;

// The document read in one call.
Text OneCall(const Bytes &document) {
    FakeHostFile file(document);
    TextHost host;
    host.stopAtParagraphs = false;
    Reader reader(file, host);
    reader.Open();
    reader.Read();
    EXPECT_TRUE(host.ended) << "one call reads to the end";
    return host.text;
}

enum class Between {
    kNothing,       // the next call in the same record
    kFreshRecord,   // a new record and stream, restored from the saved state and position
    kSeekAwayBack,  // a seek elsewhere, then back to where the call stopped
    kRestoreHere,   // the same record, its own saved state and position put back
};

struct Behaviour {
    std::string name;
    Between between;
    uint32_t readLimit;  // the host file's reads give at most this many bytes; 0: no limit
};

// The document read with a stop at every break and `b` between the calls.
Text StopEverywhere(const Bytes &document, const Behaviour &b) {
    FakeHostFile file(document);
    if (b.readLimit != 0) file.SetReadLimit(b.readLimit);
    TextHost host;
    auto reader = std::make_unique<Reader>(file, host);
    reader->Open();
    for (int call = 0; !host.ended && call < kMaxReadCalls; ++call) {
        reader->Read();
        uint32_t position = reader->Tell();
        Reader::State state = reader->Save();
        switch (b.between) {
        case Between::kNothing: break;
        case Between::kFreshRecord:
            reader.reset();
            reader = std::make_unique<Reader>(file, host);
            reader->Restore(state);
            reader->Seek(position);
            break;
        case Between::kSeekAwayBack:
            reader->Seek(0);
            reader->Seek(position);
            break;
        case Between::kRestoreHere:
            reader->Restore(state);
            reader->Seek(position);
            break;
        }
    }
    EXPECT_TRUE(host.ended) << "no end of the data";
    return host.text;
}

const Bytes kFormatBlock = Record(kEmptyFormatBlock);

struct DocumentCase {
    std::string name;
    Bytes document;
};

// Records holding several paragraphs, in the shapes a writer makes and a
// few that damage makes.
std::vector<DocumentCase> Documents() {
    Bytes longRecord = Cat({Repeat('x', 700),
                            {13},
                            Repeat('y', 500),
                            {13, 9, 13},
                            Repeat('z', 300),
                            {13},
                            Repeat('w', 26)});
    return {
        {"three_paragraphs", Cat({kFormatBlock, Record(Chars("Alpha.\rBravo.\rCharlie.\r"))})},
        {"controls_escapes_and_armed_byte4",
         Cat({kFormatBlock,
              Record({65, 27, 1, 11, 66, 4, 67, 13, 0, 6, 68, 5, 69, 13, 70, 9, 71, 11, 13}),
              Record({27, 3, 7, 0x60, 72, 13, 27, 4, 8, 3, 73, 74, 13, 27, 3, 10, 1, 44, 13, 75}),
              Record({76, 13})})},
        {"empty_paragraphs", Cat({kFormatBlock, Record({13, 13, 13, 65, 13, 13}), Record({66})})},
        {"paragraph_ends_only_at_record_ends",
         Cat({kFormatBlock, Record({65, 13}), Record({66, 13}), Record({67})})},
        {"aligned_tabs_under_a_ruler",
         Cat({Record({27, 3, 2, 0, 0, 7, 2, 0, '.', 0, ',', 1, 2, 0, 10, 0, 20}),
              Record({8, 65, 46, 49, 9, 66, 13, 8, 67, 44, 50, 13, 68}),
              Record({27, 3, 2, 0, 0, 1, 1, 0, 30}), Record({8, 69, 13, 8, 70})})},
        {"records_across_the_window",
         Cat({kFormatBlock, Record(longRecord), Record(longRecord), Record({65, 13, 66})})},
        {"record_cut_short", Cat({kFormatBlock, Bytes{0, 50, 65, 13, 66, 13, 67}})},
    };
}

std::vector<Behaviour> Behaviours() {
    return {
        {"same_record", Between::kNothing, 0},
        {"fresh_record_at_the_saved_position", Between::kFreshRecord, 0},
        {"seek_away_and_back", Between::kSeekAwayBack, 0},
        {"own_state_put_back", Between::kRestoreHere, 0},
        {"same_record_short_reads", Between::kNothing, 3},
        {"fresh_record_short_reads", Between::kFreshRecord, 5},
    };
}

void PrintTo(const DocumentCase &d, std::ostream *os) { *os << d.name; }
void PrintTo(const Behaviour &b, std::ostream *os) { *os << b.name; }

using HostCase = std::tuple<DocumentCase, Behaviour>;

class HostBehaviourTest : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostBehaviourTest, SeesTheTextOfOneCall) {
    const DocumentCase &d = std::get<0>(GetParam());
    const Behaviour &b = std::get<1>(GetParam());
    Text whole = OneCall(d.document);
    ASSERT_GT(whole.size(), 2u);
    EXPECT_EQ(StopEverywhere(d.document, b), whole);
}

INSTANTIATE_TEST_SUITE_P(Table, HostBehaviourTest,
                         ::testing::Combine(::testing::ValuesIn(Documents()),
                                            ::testing::ValuesIn(Behaviours())),
                         [](const ::testing::TestParamInfo<HostCase> &param) {
                             return std::get<0>(param.param).name + "__" +
                                    std::get<1>(param.param).name;
                         });

Text Letters(const std::string &letters, bool end) {
    Text text;
    for (char c : letters) {
        text.push_back(c == '\r' ? "P" : "C" + std::to_string(static_cast<unsigned char>(c)));
    }
    if (end) text.push_back("E");
    return text;
}

// The records of the example: a format block (9 bytes), then one record
// whose first paragraph ends at 9 + 2 + 7 = 18, then one more.
const Bytes kTwoRecords = Cat(
    {kFormatBlock, Record(Chars("Alpha.\rBravo.\r")), Record(Chars("Charlie.\rDelta"))});
constexpr uint32_t kAfterAlpha = 18;
constexpr uint32_t kSecondRecord = 9 + 4 + 14;

// A host that moves on to the next record reads it as a record: the rest of
// the one it left is skipped, nothing of it is misread.
TEST(OpenRecord, ASeekElsewhereStartsARecordThere) {
    FakeHostFile file(kTwoRecords);
    TextHost host;
    Reader reader(file, host);
    reader.Open();
    reader.Read();
    ASSERT_EQ(reader.Tell(), kAfterAlpha);
    reader.Seek(kSecondRecord);
    while (!host.ended) reader.Read();
    EXPECT_EQ(host.text, Letters("Alpha.\rCharlie.\rDelta", true));
}

// The note serves the call that follows the stop, and only it: a call that
// started elsewhere clears it, so coming back later without the saved state
// reads from there as from the start of a record ('B', 'r' as its length).
TEST(OpenRecord, TheNoteServesTheNextCallOnly) {
    FakeHostFile file(kTwoRecords);
    TextHost host;
    Reader reader(file, host);
    reader.Open();
    reader.Read();
    reader.Seek(kSecondRecord);
    reader.Read();  // "Charlie." and a stop at the end of its paragraph
    host.text.clear();
    reader.Seek(kAfterAlpha);
    reader.Read();
    EXPECT_EQ(host.text, Letters("avo.\r", false));
}

// Puts `state` and `position` back and gives the text of the next read
// call, or of every call to the end of the data with `toEnd`.
Text ReadFrom(Reader &reader, TextHost &host, const Reader::State &state, uint32_t position,
              bool toEnd) {
    host.text.clear();
    host.ended = false;
    reader.Restore(state);
    reader.Seek(position);
    reader.Read();
    while (toEnd && !host.ended) reader.Read();
    return host.text;
}

// A saved state restored later, in the same record or a fresh one, brings
// its note along; one saved before any stop brings none.
TEST(OpenRecord, AnEarlierSavedStateGoesOnWhereItWasSaved) {
    FakeHostFile file(kTwoRecords);
    TextHost host;
    Reader first(file, host);
    first.Open();
    Reader::State atStart = first.Save();
    first.Read();
    Reader::State afterAlpha = first.Save();
    while (!host.ended) first.Read();
    ASSERT_EQ(host.text, Letters("Alpha.\rBravo.\rCharlie.\rDelta", true));

    const Text rest = Letters("Bravo.\rCharlie.\rDelta", true);
    EXPECT_EQ(ReadFrom(first, host, afterAlpha, kAfterAlpha, true), rest);
    Reader fresh(file, host);
    EXPECT_EQ(ReadFrom(fresh, host, afterAlpha, kAfterAlpha, true), rest);
    // The bytes at the position are read as a record length.
    EXPECT_EQ(ReadFrom(fresh, host, atStart, kAfterAlpha, false), Letters("avo.\r", false));
}

}  // namespace
}  // namespace wordmarc::test
