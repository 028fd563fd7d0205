// SPDX-License-Identifier: MIT
// Writing runs of codes most of whose glyphs are their own single bytes
// (printable ASCII, in every character set that extends it): sixteen, then
// eight, codes at a time are tested and copied as bytes in one step, the
// others go through the glyph table.  The text and HTML writers share it;
// they differ only in which bytes they may copy as they are.
#ifndef WORDMARC_CONVERT_RENDER_GLYPH_BLOCKS_H
#define WORDMARC_CONVERT_RENDER_GLYPH_BLOCKS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/render/encoding.h"

namespace wordmarc::convert {

// The printable ASCII codes.
constexpr uint8_t kFirstPrintable = 32;
constexpr uint8_t kPastPrintable = 127;

// Whether each printable ASCII code, leaving out the `exceptCount` codes at
// `except`, is its own one-byte glyph in `glyphs`.
inline bool AsciiIsItself(const Glyph *glyphs, const char *except = nullptr,
                          size_t exceptCount = 0) {
    for (uint16_t code = kFirstPrintable; code < kPastPrintable; ++code) {
        if (exceptCount != 0 && std::memchr(except, code, exceptCount) != nullptr) continue;
        if (glyphs[code].size != 1 || glyphs[code].text[0] != static_cast<char>(code)) return false;
    }
    return true;
}

#if defined(__SSE2__)
// Sixteen codes as bytes; codes of 256 and more saturate to 255, which is
// not printable ASCII.
inline __m128i LoadBlock(const uint8_t *codes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(codes));
}
inline __m128i LoadBlock(const uint16_t *codes) {
    return _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(codes)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i *>(codes + 8)));
}
// Eight codes as the low eight bytes.
inline __m128i LoadHalfBlock(const uint8_t *codes) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(codes));
}
inline __m128i LoadHalfBlock(const uint16_t *codes) {
    return _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(codes)),
                            _mm_setzero_si128());
}

#endif

// The test of a block that copies its printable ASCII bytes as they are:
// 0xFF in each byte that is.
struct PrintableAscii {
#if defined(__SSE2__)
    __m128i operator()(__m128i bytes) const {
        // Signed compares: bytes of 128 and more count as negative.
        return _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(kFirstPrintable - 1)),
                             _mm_cmplt_epi8(bytes,
                                            _mm_set1_epi8(static_cast<char>(kPastPrintable))));
    }
#endif
};

// Writes the glyphs of `count` codes at `out` and returns the end, adding
// the glyphs of undefined bytes to `*undefined`.  `plain(bytes)` (a test
// such as PrintableAscii) marks with 0xFF each byte of a block that is its
// own glyph; a block marked whole is copied as it is.  `out` needs room for
// 8 bytes per code.
template <typename Code, typename Plain>
inline char *PutBlocksOrGlyphs(char *out, const Glyph *table, const Code *codes, size_t count,
                               uint32_t *undefined, Plain plain) {
#if defined(__SSE2__)
    constexpr size_t kBlock = 16;
    constexpr int kWholeBlock = 0xFFFF;
    while (count >= kBlock) {
        __m128i bytes = LoadBlock(codes);
        if (_mm_movemask_epi8(plain(bytes)) == kWholeBlock) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), bytes);
            out += kBlock;
        } else {
            out = PutGlyphs(out, table, codes, kBlock, undefined);
        }
        codes += kBlock;
        count -= kBlock;
    }
    // Runs are often short (a word, a cell): eight more in one step.
    constexpr size_t kHalfBlock = 8;
    constexpr int kLowEight = 0xFF;
    if (count >= kHalfBlock) {
        __m128i bytes = LoadHalfBlock(codes);
        if ((_mm_movemask_epi8(plain(bytes)) & kLowEight) == kLowEight) {
            _mm_storel_epi64(reinterpret_cast<__m128i *>(out), bytes);
            out += kHalfBlock;
        } else {
            out = PutGlyphs(out, table, codes, kHalfBlock, undefined);
        }
        codes += kHalfBlock;
        count -= kHalfBlock;
    }
#else
    (void)plain;
#endif
    return PutGlyphs(out, table, codes, count, undefined);
}

}  // namespace wordmarc::convert

#endif
