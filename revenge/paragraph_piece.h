// SPDX-License-Identifier: MIT
// What a held paragraph is made of, in order: runs of text that share
// their attributes, and the spaces, tabs and line breaks between them.
#ifndef WORDMARC_REVENGE_PARAGRAPH_PIECE_H
#define WORDMARC_REVENGE_PARAGRAPH_PIECE_H

#include <cstdint>
#include <string>

namespace wordmarc::revenge {

enum class PieceKind : uint8_t { Text, Space, Tab, LineBreak };

struct Piece {
    PieceKind kind;
    uint8_t attrs;       // the attributes in force, one bit each
    std::string text;    // UTF-8, for Text
    uint16_t count = 1;  // how many spaces, for Space
};

}  // namespace wordmarc::revenge

#endif
