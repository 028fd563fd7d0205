// SPDX-License-Identifier: MIT
// Bytes judged a block at a time: 16 bytes with one vector compare where
// the processor has SSE2 (every x86-64 has), else 8 bytes in a 64-bit word.
// A block's test marks the bytes that lie below kFirstUnmarkedByte and the
// escape byte: every control byte of the text is among them, and in running
// text nearly no other byte is, so a block without marks can be taken whole.
#ifndef WORDMARC_INPUT_BYTE_BLOCKS_H
#define WORDMARC_INPUT_BYTE_BLOCKS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "src/input/records.h"

namespace wordmarc {

constexpr int kFirstUnmarkedByte = 14;

#if defined(__SSE2__)
constexpr std::ptrdiff_t kBlock = 16;
using Marks = unsigned;
constexpr int kMarkBits = 1;  // bits of the marks for each byte

// The marks of the block at `block`: one bit a byte, the first byte's
// lowest; 0 when no byte is marked.
inline Marks BlockMarks(const uint8_t *block) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block));
    // Unsigned: a byte is at most kFirstUnmarkedByte - 1 when the minimum of
    // the two is the byte itself.
    __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(kFirstUnmarkedByte - 1)), bytes);
    __m128i escape = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(kTokenEscape));
    return static_cast<Marks>(_mm_movemask_epi8(_mm_or_si128(low, escape)));
}

// The index in the block of the first marked byte; `marks` is not 0.
inline int FirstMarked(const uint8_t *, Marks marks) { return __builtin_ctz(marks); }
#else
constexpr std::ptrdiff_t kBlock = 8;
using Marks = uint64_t;
constexpr int kMarkBits = 8;

constexpr uint64_t kEveryByte = 0x0101010101010101;
constexpr uint64_t kEveryHighBit = 0x8080808080808080;

// The high bit of each marked byte of the word.  A borrow may also mark a
// byte above one that is marked, never one below, so the lowest mark is
// always a true one and every marked byte has its mark; a reader looks at
// the byte a mark stands on.
inline Marks BlockMarks(const uint8_t *block) {
    uint64_t word;
    std::memcpy(&word, block, sizeof word);
    uint64_t low = (word - kEveryByte * kFirstUnmarkedByte) & ~word & kEveryHighBit;
    uint64_t escapes = word ^ (kEveryByte * kTokenEscape);
    uint64_t escape = (escapes - kEveryByte) & ~escapes & kEveryHighBit;
    return low | escape;
}

inline int FirstMarked(const uint8_t *block, Marks marks) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The lowest mark is the first byte where the first byte is the lowest.
    (void)block;
    return __builtin_ctzll(marks) / 8;
#else
    (void)marks;
    int i = 0;
    while (block[i] >= kFirstUnmarkedByte && block[i] != kTokenEscape) ++i;
    return i;
#endif
}
#endif

// Whether the marks lie in the bytes' order, so that they can be shifted
// and taken one after another (on a big-endian word they do not).
#if defined(__SSE2__) || (defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
constexpr bool kMarksInOrder = true;
#else
constexpr bool kMarksInOrder = false;
#endif

// The marks with the first of them taken off.
inline Marks AfterFirstMark(Marks marks) { return marks & (marks - 1); }

// The marks of the bytes from `next` up to `end`, fewer than a block: those
// of the block that ends at `end`, less the bytes before `next`.  For a
// reader that knows the bytes of that block before `next` are the buffer's
// own (read already) and may judge a last part block so, at once; only
// where kMarksInOrder.
inline Marks PartBlockMarks(const uint8_t *next, const uint8_t *end) {
    return BlockMarks(end - kBlock) >> ((kBlock - (end - next)) * kMarkBits);
}

}  // namespace wordmarc

#endif
