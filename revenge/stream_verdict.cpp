// SPDX-License-Identifier: MIT
#include "revenge/stream_verdict.h"

#include <cerrno>
#include <cstring>

#include "convert/detect/judge_file.h"

namespace wordmarc::revenge {

bool JudgeStreamIn(librevenge::RVNGInputStream &input, const wordmarc::convert::Printable &charset,
                   wordmarc::convert::Verdict *verdict) {
    if (input.seek(0, librevenge::RVNG_SEEK_END) != 0) return false;
    long end = input.tell();
    if (end < 0) return false;
    auto readAt = [&input](uint8_t *buffer, size_t size, uint64_t offset) -> long {
        if (input.seek(static_cast<long>(offset), librevenge::RVNG_SEEK_SET) != 0) {
            errno = EIO;
            return -1;
        }
        unsigned long got = 0;
        const unsigned char *bytes = input.read(size, got);
        if (bytes == nullptr || got == 0) return 0;
        if (got > size) got = size;  // a stream that claims more than asked is not trusted
        std::memcpy(buffer, bytes, got);
        return static_cast<long>(got);
    };
    return wordmarc::convert::JudgeReader(readAt, static_cast<uint64_t>(end), charset, verdict);
}

wordmarc::convert::Level JudgeStream(librevenge::RVNGInputStream &input) {
    wordmarc::convert::Verdict verdict;
    if (!JudgeStreamIn(input, wordmarc::convert::Printable::Latin1(), &verdict))
        return wordmarc::convert::Level::No;
    return verdict.level;
}

}  // namespace wordmarc::revenge
