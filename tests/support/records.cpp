// SPDX-License-Identifier: MIT
#include "tests/support/records.h"

#include <cstdio>
#include <cstdlib>

namespace wordmarc::test {

Bytes Record(const Bytes &data, uint8_t trailer1, uint8_t trailer2) {
    if (data.size() > 1531) {
        std::fprintf(stderr, "Record: %zu data bytes do not fit one record\n", data.size());
        std::abort();
    }
    std::size_t length = data.size() + 4;
    Bytes record;
    record.reserve(length);
    record.push_back(static_cast<uint8_t>(length >> 8));
    record.push_back(static_cast<uint8_t>(length & 0xFF));
    record.insert(record.end(), data.begin(), data.end());
    record.push_back(trailer1);
    record.push_back(trailer2);
    return record;
}

Bytes Document(std::initializer_list<Bytes> records) {
    Bytes document;
    for (const Bytes &data : records) {
        Bytes record = Record(data);
        document.insert(document.end(), record.begin(), record.end());
    }
    return document;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes joined;
    for (const Bytes &part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

Bytes Repeat(uint8_t byte, std::size_t n) { return Bytes(n, byte); }

Bytes Escape(uint8_t count, uint8_t code, const Bytes &parameters) {
    return Cat({Bytes{27, count, code}, parameters});
}

}  // namespace wordmarc::test
