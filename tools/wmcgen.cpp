// SPDX-License-Identifier: MIT
// wmcgen: writes a WordMARC document from a readable description.
//
//   wmcgen SOURCE OUTPUT
//
// The description is a text file of lines:
//
//   # a comment                     ignored, as are empty lines
//   format ITEM...                  a format block, in a record of its own
//       lines=N                     line spacing in whole lines
//       half-lines=N                line spacing in half-lines
//       ruler=C,C,...               tab stops at these columns
//       align=XYZ                   alignment characters of stops 0, 1, 2...
//   p TEXT                          a paragraph: TEXT and a paragraph end
//   record-size N                   data bytes per record from here on (1 to 1531)
//
// TEXT is UTF-8; characters must lie in ISO-8859-1, which is what the
// document holds.  Braces mark what is not plain text:
//
//   {b} {/b}        bold on, off              {u:X} {i:X} {ui:X}  X underlined / italic / both
//   {o:X}           X overstruck              {sup:TEXT} {sub:TEXT}  raised / lowered run
//   {n:NUMBER}      a number, 0 to 32767      {indent:N}  indent of N columns (1 to 256)
//   {mode}          paragraph mode            {nl}  new line in the paragraph
//   {tab} {atab}    plain tab, aligned tab    {nbsp} {nbhy} {shy}  the three special characters
//   {byte:N}        the byte N as it is       {armed-break}  a break that a byte 4 makes
//   {{              a brace
//
// A paragraph ends its record, so every read call starts on a record.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Generator {
    Bytes file;
    Bytes record;  // data of the record being filled
    size_t recordSize = 1531;
    int line = 0;

    [[noreturn]] void Fail(const std::string &what) const {
        throw std::runtime_error("line " + std::to_string(line) + ": " + what);
    }

    void EndRecord() {
        if (record.empty()) return;
        size_t length = record.size() + 4;
        file.push_back(static_cast<uint8_t>(length >> 8));
        file.push_back(static_cast<uint8_t>(length & 0xFF));
        file.insert(file.end(), record.begin(), record.end());
        file.push_back(0);  // trailer
        file.push_back(0);
        record.clear();
    }

    // Adds one unit (a byte or a whole escape sequence) to the record.
    void Unit(const Bytes &unit) {
        if (record.size() + unit.size() > recordSize) EndRecord();
        record.insert(record.end(), unit.begin(), unit.end());
    }

    static long Number(const std::string &s, long lo, long hi, const Generator &g) {
        size_t used = 0;
        long v = 0;
        try {
            v = std::stol(s, &used);
        } catch (...) {
            g.Fail("'" + s + "' is not a number");
        }
        if (used != s.size() || v < lo || v > hi)
            g.Fail("'" + s + "' is not a number from " + std::to_string(lo) + " to " +
                   std::to_string(hi));
        return v;
    }

    // UTF-8 text to ISO-8859-1 bytes.
    Bytes Latin1(const std::string &s) const {
        Bytes out;
        for (size_t i = 0; i < s.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            if (c < 0x80) {
                out.push_back(c);
            } else if ((c == 0xC2 || c == 0xC3) && i + 1 < s.size()) {
                out.push_back(static_cast<uint8_t>(((c & 0x03) << 6) |
                                                   (static_cast<unsigned char>(s[i + 1]) & 0x3F)));
                ++i;
            } else {
                Fail("a character outside ISO-8859-1");
            }
        }
        return out;
    }

    void Markup(const std::string &tag) {
        std::string name = tag, arg;
        std::string::size_type colon = tag.find(':');
        if (colon != std::string::npos) {
            name = tag.substr(0, colon);
            arg = tag.substr(colon + 1);
        }
        auto one = [&]() -> uint8_t {
            Bytes b = Latin1(arg);
            if (b.size() != 1) Fail("{" + name + ":X} takes one character");
            return b[0];
        };
        if (name == "b")
            Unit({27, 1, 4});
        else if (name == "/b")
            Unit({27, 1, 5});
        else if (name == "u")
            Unit({27, 3, 7, 0x40, one()});
        else if (name == "i")
            Unit({27, 3, 7, 0x20, one()});
        else if (name == "ui")
            Unit({27, 3, 7, 0x60, one()});
        else if (name == "o")
            Unit({27, 3, 6, 1, one()});
        else if (name == "sup" || name == "sub") {
            Bytes text = Latin1(arg);
            if (text.size() > 250) Fail("a run of at most 250 characters");
            Bytes u{27, static_cast<uint8_t>(text.size() + 2), 8,
                    static_cast<uint8_t>(name == "sup" ? 9 : 3)};
            u.insert(u.end(), text.begin(), text.end());
            Unit(u);
        } else if (name == "n") {
            long v = Number(arg, 0, 32767, *this);
            Unit({27, 3, 10, static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v & 0xFF)});
        } else if (name == "indent") {
            long v = Number(arg, 1, 256, *this);
            Unit({27, 3, 15, 0, static_cast<uint8_t>(v - 1)});
        } else if (name == "mode")
            Unit({27, 3, 14, 0, 0});
        else if (name == "nl")
            Unit({27, 1, 3});
        else if (name == "tab")
            Unit({9});
        else if (name == "atab")
            Unit({8});
        else if (name == "nbsp")
            Unit({7});
        else if (name == "nbhy")
            Unit({6});
        else if (name == "shy")
            Unit({5});
        else if (name == "byte") {
            long v = Number(arg, 0, 255, *this);
            Unit({static_cast<uint8_t>(v)});
        } else if (name == "armed-break") {
            // Code 11 arms the break and drops the rest of its record.  The
            // byte 4 ends its record too, so that a host stopping at the
            // break resumes on a record boundary.
            Unit({27, 1, 11});
            EndRecord();
            Unit({4});
            EndRecord();
        } else {
            Fail("unknown markup {" + tag + "}");
        }
    }

    void Paragraph(const std::string &text) {
        for (size_t i = 0; i < text.size();) {
            if (text[i] == '{') {
                if (i + 1 < text.size() && text[i + 1] == '{') {
                    Unit({'{'});
                    i += 2;
                    continue;
                }
                std::string::size_type close = text.find('}', i);
                if (close == std::string::npos) Fail("'{' without '}'");
                Markup(text.substr(i + 1, close - i - 1));
                i = close + 1;
            } else {
                size_t len = 1;
                unsigned char c = static_cast<unsigned char>(text[i]);
                if (c >= 0xC0) len = 2;
                for (uint8_t b : Latin1(text.substr(i, len))) Unit({b});
                i += len;
            }
        }
        Unit({13});
        EndRecord();
    }

    void Format(std::istringstream &items) {
        EndRecord();
        Bytes block{27, 0, 2, 0, 0};
        std::string item;
        while (items >> item) {
            std::string::size_type eq = item.find('=');
            if (eq == std::string::npos) Fail("format item '" + item + "' has no '='");
            std::string key = item.substr(0, eq), value = item.substr(eq + 1);
            if (key == "lines") {
                block.insert(block.end(),
                             {3, 0, 0, static_cast<uint8_t>(Number(value, 0, 255, *this))});
            } else if (key == "half-lines") {
                block.insert(block.end(),
                             {8, 0, 0, static_cast<uint8_t>(Number(value, 0, 255, *this))});
            } else if (key == "ruler") {
                std::vector<long> cols;
                std::istringstream list(value);
                std::string c;
                while (std::getline(list, c, ',')) cols.push_back(Number(c, 0, 65535, *this));
                if (cols.size() > 255) Fail("at most 255 stops");
                block.push_back(1);
                block.push_back(static_cast<uint8_t>(cols.size()));
                for (long col : cols) {
                    block.push_back(static_cast<uint8_t>(col >> 8));
                    block.push_back(static_cast<uint8_t>(col & 0xFF));
                }
            } else if (key == "align") {
                Bytes chars = Latin1(value);
                if (chars.size() > 255) Fail("at most 255 alignment characters");
                block.push_back(7);
                block.push_back(static_cast<uint8_t>(chars.size()));
                for (uint8_t ch : chars) {
                    block.push_back(0);
                    block.push_back(ch);
                }
            } else {
                Fail("unknown format item '" + key + "'");
            }
        }
        // The count covers the code and what follows it, as far as a byte can.
        size_t count = block.size() - 2;
        block[1] = static_cast<uint8_t>(count > 255 ? 255 : count);
        if (block.size() > 1531) Fail("format block too long for one record");
        record = block;
        EndRecord();
    }

    void Line(const std::string &text) {
        ++line;
        if (text.empty() || text[0] == '#') return;
        std::istringstream in(text);
        std::string word;
        in >> word;
        if (word == "format") {
            Format(in);
        } else if (word == "p") {
            Paragraph(text.size() > 2 ? text.substr(2) : std::string());
        } else if (word == "record-size") {
            std::string n;
            in >> n;
            recordSize = static_cast<size_t>(Number(n, 1, 1531, *this));
        } else {
            Fail("unknown directive '" + word + "'");
        }
    }
};

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: wmcgen SOURCE OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "wmcgen: cannot read %s\n", argv[1]);
        return 1;
    }
    Generator g;
    try {
        std::string text;
        while (std::getline(in, text)) g.Line(text);
        g.EndRecord();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "wmcgen: %s: %s\n", argv[1], e.what());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char *>(g.file.data()),
              static_cast<std::streamsize>(g.file.size()));
    if (!out) {
        std::fprintf(stderr, "wmcgen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
