// SPDX-License-Identifier: MIT
#include "convert/charset/single_byte_charset.h"

#include <iconv.h>

#include <cerrno>

namespace wordmarc::convert {

namespace {

constexpr uint32_t kControlPictures = 0x2400;  // U+2400 + c pictures C0 control c
constexpr uint32_t kDeletePicture = 0x2421;
constexpr uint32_t kFirstPrintable = 0x20;
constexpr uint32_t kDelete = 0x7F;
constexpr uint32_t kFirstC1 = 0x80;
constexpr uint32_t kPastC1 = 0xA0;

// The default set, in which every byte stands for the code point of its own
// value.  Its table is built without iconv: opening a conversion loads
// iconv's module for the set, which costs more than the rest of a small
// document's conversion.
constexpr const char *kLatin1 = "ISO-8859-1";

// The first code point of a UTF-8 string, and how many there are.
uint32_t FirstCodePoint(const std::string &s, int *count) {
    *count = 0;
    uint32_t first = 0;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (*count == 0) {
            uint32_t cp = len == 1 ? c : len == 2 ? c & 0x1Fu : len == 3 ? c & 0x0Fu : c & 0x07u;
            for (size_t k = 1; k < len && i + k < s.size(); ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
            first = cp;
        }
        ++*count;
        i += len;
    }
    return first;
}

// Whether `utf8` is one control picture.
bool IsControlPicture(const std::string &utf8) {
    int count = 0;
    uint32_t cp = FirstCodePoint(utf8, &count);
    return count == 1 && cp >= kControlPictures && cp <= kDeletePicture;
}

// What one character shows as: a control as its picture, a C1 control as
// U+FFFD, every other as itself.
uint32_t VisibleCodePoint(uint32_t cp) {
    if (cp < kFirstPrintable) return kControlPictures + cp;
    if (cp == kDelete) return kDeletePicture;
    if (cp >= kFirstC1 && cp < kPastC1) return kReplacement;
    return cp;
}

std::string Visible(const std::string &utf8) {
    int count = 0;
    uint32_t cp = FirstCodePoint(utf8, &count);
    if (count != 1) return utf8;
    const uint32_t shown = VisibleCodePoint(cp);
    if (shown == cp) return utf8;
    std::string out;
    AppendUtf8(out, shown);
    return out;
}

}  // namespace

void AppendUtf8(std::string &out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

TableResult BuildUtf8Table(const std::string &name, std::array<std::string, kByteValues> &table,
                           std::array<bool, kByteValues> *shown) {
    // iconv takes "" for the locale's own set, which would make the result
    // depend on the environment rather than on the name asked for.
    if (name.empty()) return TableResult::Unknown;
    std::string rep;
    AppendUtf8(rep, kReplacement);
    if (name == kLatin1) {
        // Each byte is its own code point, shown as itself exactly when it
        // is no control.
        for (size_t b = 0; b < kByteValues; ++b) {
            const auto cp = static_cast<uint32_t>(b);
            const uint32_t visible = VisibleCodePoint(cp);
            table[b].clear();
            AppendUtf8(table[b], visible);
            if (shown) (*shown)[b] = visible == cp;
        }
        return TableResult::Ok;
    }
    iconv_t cd = iconv_open("UTF-8", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return TableResult::Unknown;
    TableResult result = TableResult::Ok;
    for (size_t b = 0; b < kByteValues && result == TableResult::Ok; ++b) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);  // initial shift state
        char in[1] = {static_cast<char>(b)};
        char out[32];
        char *inp = in;
        size_t inLeft = 1;
        char *outp = out;
        size_t outLeft = sizeof out;
        size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        int err = errno;
        if (r != static_cast<size_t>(-1))
            iconv(cd, nullptr, nullptr, &outp, &outLeft);  // any closing shift
        std::string utf8(out, static_cast<size_t>(outp - out));
        if (r == static_cast<size_t>(-1)) {
            if (err == EINVAL) result = TableResult::MultiByte;  // starts a longer sequence
            utf8 = rep;  // EILSEQ: the set leaves the byte undefined
        } else if (utf8.empty()) {
            result = TableResult::MultiByte;  // a byte that only shifts state
        }
        table[b] = Visible(utf8);
        if (shown) (*shown)[b] = table[b] != rep && !IsControlPicture(table[b]);
    }
    iconv_close(cd);
    return result;
}

}  // namespace wordmarc::convert
