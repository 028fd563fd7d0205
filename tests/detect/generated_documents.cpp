// SPDX-License-Identifier: MIT
#include "tests/detect/generated_documents.h"

#include <algorithm>
#include <vector>

#include "tests/support/records.h"

namespace wordmarc::test {

namespace {

constexpr uint8_t kEscape = 27;
constexpr size_t kMaxRecordData = 1531;

// mt19937's output is fixed by the standard, the distributions are not:
// numbers are drawn with a plain modulo so that every library agrees.
uint32_t Pick(std::mt19937 &rng, uint32_t lo, uint32_t hi) {
    return lo + static_cast<uint32_t>(rng() % (hi - lo + 1));
}

bool Chance(std::mt19937 &rng, uint32_t percent) { return Pick(rng, 1, 100) <= percent; }

// A size between lo and hi, spread evenly over the powers of two between.
uint32_t SpreadSize(std::mt19937 &rng, uint32_t lo, uint32_t hi) {
    uint32_t bits = Pick(rng, 0, 16);
    uint32_t top = std::min<uint32_t>(hi, lo + (1u << bits));
    return Pick(rng, lo, std::max(lo, top));
}

uint8_t Letter(std::mt19937 &rng) {
    if (Chance(rng, 4)) return static_cast<uint8_t>(Pick(rng, 0xA0, 0xFF));  // accented, signs
    if (Chance(rng, 15)) return ' ';
    if (Chance(rng, 5)) return static_cast<uint8_t>(Pick(rng, '!', '@'));
    return static_cast<uint8_t>(Pick(rng, 0, 1) ? Pick(rng, 'a', 'z') : Pick(rng, 'A', 'Z'));
}

class Writer {
public:
    explicit Writer(std::mt19937 &rng) : rng_(rng) {
        recordSize_ = SpreadSize(rng_, 1, kMaxRecordData);
        zeroTrailers_ = Chance(rng_, 50);
    }

    // Adds one unit (a byte or a whole escape sequence) to the record.
    void Unit(const Bytes &unit) {
        if (!record_.empty() && record_.size() + unit.size() > recordSize_) EndRecord();
        record_.insert(record_.end(), unit.begin(), unit.end());
    }
    // A unit that throws away the rest of its record ends it.
    void LastUnit(const Bytes &unit) {
        Unit(unit);
        EndRecord();
    }
    void EndRecord() {
        if (record_.empty()) return;
        uint8_t t1 = zeroTrailers_ ? 0 : static_cast<uint8_t>(rng_());
        uint8_t t2 = zeroTrailers_ ? 0 : static_cast<uint8_t>(rng_());
        Bytes framed = Record(record_, t1, t2);
        file_.insert(file_.end(), framed.begin(), framed.end());
        record_.clear();
    }
    Bytes Take() {
        EndRecord();
        return file_;
    }

private:
    std::mt19937 &rng_;
    Bytes file_;
    Bytes record_;
    size_t recordSize_;
    bool zeroTrailers_;
};

// A format block of random sub-blocks, in a record of its own.
Bytes FormatBlock(std::mt19937 &rng) {
    Bytes body = {0, 0};  // the two unused bytes
    uint32_t subBlocks = Pick(rng, 0, 5);
    for (uint32_t i = 0; i < subBlocks; ++i) {
        switch (Pick(rng, 0, 7)) {
        case 0: {  // ruler: ascending columns
            uint32_t stops = Pick(rng, 1, 30);
            body.insert(body.end(), {1, static_cast<uint8_t>(stops)});
            uint32_t column = 0;
            for (uint32_t s = 0; s < stops; ++s) {
                column += Pick(rng, 1, 12);
                body.insert(body.end(),
                            {static_cast<uint8_t>(column >> 8), static_cast<uint8_t>(column)});
            }
            break;
        }
        case 1: {  // alignment characters
            uint32_t n = Pick(rng, 1, 6);
            body.insert(body.end(), {7, static_cast<uint8_t>(n)});
            for (uint32_t s = 0; s < n; ++s)
                body.insert(body.end(), {0, static_cast<uint8_t>(Pick(rng, 0, 1) ? '.' : ',')});
            break;
        }
        case 2: body.insert(body.end(), {3, 0, 0, static_cast<uint8_t>(Pick(rng, 1, 3))}); break;
        case 3: body.insert(body.end(), {8, 0, 0, static_cast<uint8_t>(Pick(rng, 1, 6))}); break;
        case 4: {  // values read and dropped
            uint32_t n = Pick(rng, 0, 8);
            body.insert(body.end(), {2, static_cast<uint8_t>(n)});
            for (uint32_t s = 0; s < 2 * n; ++s) body.push_back(static_cast<uint8_t>(rng()));
            break;
        }
        case 5: body.insert(body.end(), {5, 0, 0, 0}); break;
        case 6: body.insert(body.end(), {9, 0, 0, 0, 0, 0}); break;
        case 7: {  // a sized body of any bytes
            uint32_t m = Pick(rng, 0, 60);
            body.insert(body.end(), {10, 0, 0, 0, 0, 0, static_cast<uint8_t>(m)});
            for (uint32_t s = 0; s < m; ++s) body.push_back(static_cast<uint8_t>(rng()));
            break;
        }
        }
    }
    // The count of a format block is not read; writers put the sequence's
    // length there when it fits, something else otherwise.
    size_t exact = body.size() + 1;
    uint8_t count = exact <= 255 && Chance(rng, 70) ? static_cast<uint8_t>(exact)
                                                    : static_cast<uint8_t>(Pick(rng, 3, 255));
    Bytes block = {kEscape, count, 2};
    block.insert(block.end(), body.begin(), body.end());
    return block;
}

// One escape sequence of a code other than 2, laid out as its handler reads it.
void Escape(Writer &w, std::mt19937 &rng) {
    auto ch = [&rng] { return Letter(rng); };
    switch (Pick(rng, 0, 15)) {
    case 0: w.Unit(Chance(rng, 50) ? Bytes{kEscape, 1, 4} : Bytes{kEscape, 2, 4, 0}); break;
    case 1: w.Unit(Chance(rng, 50) ? Bytes{kEscape, 1, 5} : Bytes{kEscape, 2, 5, 0}); break;
    case 2: w.Unit({kEscape, 3, 6, 1, ch()}); break;
    case 3: w.Unit({kEscape, 3, 7, static_cast<uint8_t>(Pick(rng, 0, 3) << 5), ch()}); break;
    case 4: {  // a run under a level
        uint32_t n = Pick(rng, 0, 12);
        Bytes unit = {kEscape, static_cast<uint8_t>(n + 2), 8,
                      static_cast<uint8_t>(Pick(rng, 0, 1) ? 3 : 9)};
        for (uint32_t i = 0; i < n; ++i) unit.push_back(ch());
        w.Unit(unit);
        break;
    }
    case 5: {
        uint32_t number = Pick(rng, 0, 32767);
        w.Unit({kEscape, 3, 10, static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number)});
        break;
    }
    case 6: w.Unit({kEscape, 3, 14, 0, 0}); break;
    case 7: w.Unit({kEscape, 3, 15, 0, static_cast<uint8_t>(Pick(rng, 0, 20))}); break;
    case 8: w.Unit({kEscape, 2, 16, ch()}); break;
    case 9:
        w.Unit({kEscape, static_cast<uint8_t>(Pick(rng, 0, 1)), 3});
        break;  // 0 or 1: nothing follows
    case 10: w.Unit({kEscape, 1, 12}); break;
    case 11: {  // codes that skip what their count says
        static const uint8_t skipping[] = {1, 9, 13, 18, 20, 21, 22, 23, 24, 26, 28};
        uint32_t n = Pick(rng, 0, 6);
        Bytes unit = {kEscape, static_cast<uint8_t>(n + 1), skipping[Pick(rng, 0, 10)]};
        for (uint32_t i = 0; i < n; ++i) unit.push_back(static_cast<uint8_t>(rng()));
        w.Unit(unit);
        break;
    }
    case 12: {  // codes that throw the rest of the record away
        static const uint8_t rest[] = {17, 19, 25, 27};
        w.LastUnit({kEscape, 1, rest[Pick(rng, 0, 3)]});
        break;
    }
    default:  // a break armed for the next byte 4
        w.LastUnit({kEscape, 1, 11});
        w.Unit({4});
        break;
    }
}

}  // namespace

Bytes GeneratedDocument(uint32_t seed) {
    std::mt19937 rng(seed);
    Writer w(rng);
    // Some writers put a title or a heading before the layout.
    if (Chance(rng, 10)) {
        uint32_t lead = Pick(rng, 1, 3);
        for (uint32_t r = 0; r < lead; ++r) {
            for (uint32_t i = Pick(rng, 1, 40); i > 0; --i) w.Unit({Letter(rng)});
            w.Unit({13});
            w.EndRecord();
        }
    }
    w.LastUnit(FormatBlock(rng));
    uint32_t units = Chance(rng, 3) ? 0 : SpreadSize(rng, 1, 150000);
    for (uint32_t i = 0; i < units; ++i) {
        uint32_t roll = Pick(rng, 1, 1000);
        if (roll <= 880) {
            w.Unit({Letter(rng)});
        } else if (roll <= 920) {
            w.Unit({13});
            if (Chance(rng, 40)) w.EndRecord();  // many writers end a record with each paragraph
        } else if (roll <= 935) {
            static const uint8_t controls[] = {9, 8, 5, 6, 7, 11, 0};
            w.Unit({controls[Pick(rng, 0, 6)]});
        } else if (roll <= 998) {
            Escape(w, rng);
        } else {
            w.LastUnit(FormatBlock(rng));
        }
    }
    return w.Take();
}

Bytes CutShort(const Bytes &document, std::mt19937 &rng) {
    Bytes cut = document;
    cut.resize(Pick(rng, 1, static_cast<uint32_t>(std::max<size_t>(document.size(), 2) - 1)));
    return cut;
}

Bytes BytesOverwritten(const Bytes &document, std::mt19937 &rng) {
    Bytes damaged = document;
    for (uint32_t n = Pick(rng, 1, 8); n > 0 && !damaged.empty(); --n)
        damaged[Pick(rng, 0, static_cast<uint32_t>(damaged.size() - 1))] = static_cast<uint8_t>(
            rng());
    return damaged;
}

}  // namespace wordmarc::test
