// SPDX-License-Identifier: MIT
// Generated documents for the reliability tests.
#ifndef WORDMARC_TESTS_RELIABILITY_DOCUMENTS_H
#define WORDMARC_TESTS_RELIABILITY_DOCUMENTS_H

#include <cstddef>

#include "tests/support/records.h"

namespace wordmarc::test {

// A format block with a three-stop ruler (columns 10, 20, 30), alignment
// characters '.' and ',' and one-and-a-half spacing.
inline Bytes RulerFormatBlock() {
    return {27, 22, 2, 0, 0, 1, 3, 0, 10, 0, 20, 0, 30, 7, 2, 0, 46, 0, 44, 8, 0, 0, 3};
}

// A document of about `paragraphs` * 60 bytes spread over many windows:
// text, tabs of both kinds, attributes, numbers, indents, paragraph modes,
// armed soft breaks, line ends inside and at the end of records, and a ruler
// every so often.
inline Bytes MixedDocument(int paragraphs) {
    Bytes doc = Record(RulerFormatBlock());
    for (int p = 0; p < paragraphs; ++p) {
        uint8_t letter = static_cast<uint8_t>('A' + p % 26);
        Bytes text = {letter, 8, 49, 46, 53, 9, letter, 27, 2, 4, 0, 66, 27, 2, 5, 0, 8, 50};
        Bytes more = {27,
                      3,
                      7,
                      0x60,
                      letter,
                      27,
                      4,
                      10,
                      static_cast<uint8_t>(p >> 8),
                      static_cast<uint8_t>(p),
                      0,
                      27,
                      3,
                      15,
                      0,
                      static_cast<uint8_t>(p % 7)};
        if (p % 5 == 0) more.insert(more.end(), {27, 3, 14, 0, 0});
        if (p % 7 == 0) more.insert(more.end(), {27, 3, 3, 0, 0, 8, 67});
        more.push_back(13);
        doc = Cat({doc, Record(text), Record(more)});
        if (p % 9 == 4) doc = Cat({doc, Record({27, 1, 11}), Record({68, 4, 69})});
        if (p % 13 == 6) doc = Cat({doc, Record(RulerFormatBlock())});
    }
    return doc;
}

// `records` records of `length` bytes each (a format block first) holding
// text with attributes, numbers and indents, padded with letters, but
// nothing that looks ahead or breaks: no tab 8, no byte 13, no byte 4.
inline Bytes TextDocument(int records, size_t length) {
    auto padded = [length](Bytes data) {
        while (data.size() + 4 < length)
            data.push_back(static_cast<uint8_t>('a' + data.size() % 26));
        return Record(data);
    };
    // The format block steps over its padding as one sized sub-block.
    const size_t pad = length - 4 - 12;
    Bytes format = {
        27, 3, 2, 0, 0, 10, 0, 0, 0, 0, static_cast<uint8_t>(pad >> 8), static_cast<uint8_t>(pad)};
    format.resize(length - 4, 0);
    Bytes doc = Record(format);
    for (int p = 0; p < records; ++p) {
        uint8_t letter = static_cast<uint8_t>('A' + p % 26);
        doc = Cat({doc, padded({letter,
                                9,
                                letter,
                                27,
                                2,
                                4,
                                0,
                                66,
                                27,
                                2,
                                5,
                                0,
                                67,
                                5,
                                6,
                                7,
                                27,
                                3,
                                7,
                                0x60,
                                letter,
                                27,
                                4,
                                10,
                                static_cast<uint8_t>(p >> 8),
                                static_cast<uint8_t>(p),
                                0,
                                27,
                                3,
                                15,
                                0,
                                static_cast<uint8_t>(p % 7),
                                11,
                                0})});
    }
    return doc;
}

}  // namespace wordmarc::test

#endif
