// SPDX-License-Identifier: MIT
// The zip writer's packages read back by a reader of the test's own, with
// zlib's inflate: the end record, each central header, the local header it
// points to, the member's bytes inflated (or taken, when stored) with
// nothing left over, and the data descriptor behind a deflated one, whose
// CRC and sizes must agree with the central header's and with zlib's CRC
// of what the member should hold.  The members are chosen to reach the
// deflate's edges: nothing at all, a few bytes, a long compressible text
// handed over in uneven pieces (some larger than the writer's buffer),
// and random bytes, which come out larger than they went in.
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "convert/editable/zip_writer.h"

namespace wordmarc::convert {
namespace {

class StringSink : public ByteSink {
public:
    void Take(const char *data, size_t size) override { bytes.append(data, size); }
    std::string bytes;
};

struct Member {
    std::string name;
    bool stored;
    std::string data;
    std::vector<size_t> pieces;  // the sizes it is handed over in, repeated
};

std::string Markup(size_t size) {
    std::string s;
    for (unsigned i = 0; s.size() < size; ++i)
        s += "<text:p text:style-name=\"P" + std::to_string(i % 37) + "\">paragraph " +
             std::to_string(i) + " of the document</text:p>";
    s.resize(size);
    return s;
}

std::string Random(size_t size) {
    std::mt19937 rng(7);
    std::string s(size, '\0');
    for (char &c : s) c = static_cast<char>(rng() & 0xFF);
    return s;
}

std::string Write(const std::vector<Member> &members) {
    StringSink sink;
    ZipWriter zip(sink, 1700000000);
    for (const Member &m : members) {
        if (m.stored) {
            zip.AddStored(m.name.c_str(), m.data);
            continue;
        }
        zip.BeginEntry(m.name.c_str());
        size_t at = 0;
        for (size_t i = 0; at < m.data.size(); ++i) {
            size_t n = std::min(m.pieces[i % m.pieces.size()], m.data.size() - at);
            zip.Take(m.data.data() + at, n);
            at += n;
        }
        zip.EndEntry();
    }
    zip.Finish();
    return sink.bytes;
}

uint32_t Get16(const std::string &b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b.at(at)) |
                                 static_cast<unsigned char>(b.at(at + 1)) << 8);
}
uint32_t Get32(const std::string &b, size_t at) { return Get16(b, at) | Get16(b, at + 2) << 16; }

constexpr uint32_t kEndOfCentral = 0x06054b50;
constexpr uint32_t kCentralHeader = 0x02014b50;
constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr uint32_t kDataDescriptor = 0x08074b50;
constexpr uint32_t kDeflated = 8;
constexpr uint32_t kFlagDescriptor = 1 << 3;

// `size` bytes of raw deflate at `at`, inflated; fails unless the stream
// ends exactly there.
std::string Inflate(const std::string &b, size_t at, size_t size) {
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    std::string out;
    std::vector<unsigned char> buffer(1 << 16);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(b.data() + at));
    z.avail_in = static_cast<uInt>(size);
    int r = Z_OK;
    while (r == Z_OK) {
        z.next_out = buffer.data();
        z.avail_out = static_cast<uInt>(buffer.size());
        r = inflate(&z, Z_NO_FLUSH);
        out.append(reinterpret_cast<const char *>(buffer.data()), buffer.size() - z.avail_out);
    }
    EXPECT_EQ(r, Z_STREAM_END) << (z.msg ? z.msg : "the stream is cut short");
    EXPECT_EQ(z.avail_in, 0u) << "bytes after the end of the deflate stream";
    inflateEnd(&z);
    return out;
}

void ExpectMembers(const std::string &bytes, const std::vector<Member> &members) {
    ASSERT_GE(bytes.size(), 22u);
    const size_t end = bytes.size() - 22;  // no archive comment
    ASSERT_EQ(Get32(bytes, end), kEndOfCentral);
    ASSERT_EQ(Get16(bytes, end + 8), members.size());
    ASSERT_EQ(Get16(bytes, end + 10), members.size());
    size_t central = Get32(bytes, end + 16);
    ASSERT_EQ(central + Get32(bytes, end + 12), end) << "the central directory's size";
    for (const Member &m : members) {
        SCOPED_TRACE(m.name);
        ASSERT_EQ(Get32(bytes, central), kCentralHeader);
        const uint32_t flags = Get16(bytes, central + 8), method = Get16(bytes, central + 10);
        const uint32_t crc = Get32(bytes, central + 16), packed = Get32(bytes, central + 20);
        const uint32_t size = Get32(bytes, central + 24), nameSize = Get16(bytes, central + 28);
        const size_t extra = Get16(bytes, central + 30) + Get16(bytes, central + 32);
        const size_t local = Get32(bytes, central + 42);
        EXPECT_EQ(bytes.substr(central + 46, nameSize), m.name);
        EXPECT_EQ(method, m.stored ? 0 : kDeflated);
        EXPECT_EQ(size, m.data.size());
        EXPECT_EQ(crc, crc32(0, reinterpret_cast<const Bytef *>(m.data.data()),
                             static_cast<uInt>(m.data.size())))
            << "the CRC is wrong";
        central += 46 + nameSize + extra;

        ASSERT_EQ(Get32(bytes, local), kLocalHeader);
        EXPECT_EQ(Get16(bytes, local + 6), flags);
        EXPECT_EQ(Get16(bytes, local + 8), method);
        ASSERT_EQ(Get16(bytes, local + 26), nameSize);
        EXPECT_EQ(bytes.substr(local + 30, nameSize), m.name);
        const size_t data = local + 30 + nameSize + Get16(bytes, local + 28);
        ASSERT_LE(data + packed, central) << "the member runs past the central directory";
        if (m.stored) {
            EXPECT_EQ(packed, size);
            EXPECT_TRUE(bytes.compare(data, packed, m.data) == 0)
                << "does not hold what was written";
            continue;
        }
        EXPECT_TRUE(Inflate(bytes, data, packed) == m.data)
            << "does not inflate to what was written";
        ASSERT_TRUE(flags & kFlagDescriptor);
        const size_t descriptor = data + packed;
        EXPECT_EQ(Get32(bytes, descriptor), kDataDescriptor);
        EXPECT_EQ(Get32(bytes, descriptor + 4), crc);
        EXPECT_EQ(Get32(bytes, descriptor + 8), packed);
        EXPECT_EQ(Get32(bytes, descriptor + 12), size);
    }
    EXPECT_EQ(central, end) << "the central directory holds more than the members";
}

TEST(ZipWriter, MembersReadBackAsWritten) {
    const std::vector<Member> members = {
        {"mimetype", true, "application/vnd.oasis.opendocument.text", {}},
        {"empty.xml", false, "", {1}},
        {"small.xml", false, "<a/>", {1}},
        {"content.xml", false, Markup(5 << 20), {1, 7, 64 * 1024 + 1, 300 * 1024}},
        {"random.bin", false, Random(1 << 20), {200 * 1024}},
        {"after.xml", false, Markup(100 * 1024), {100 * 1024}},
    };
    ExpectMembers(Write(members), members);
}

// The compressible text deflates: a writer that stored it, or wrote it
// twice, would still read back.
TEST(ZipWriter, TextIsCompressed) {
    const std::vector<Member> members = {{"content.xml", false, Markup(1 << 20), {4096}}};
    std::string bytes = Write(members);
    ExpectMembers(bytes, members);
    EXPECT_LT(bytes.size(), members[0].data.size() / 4);
}

}  // namespace
}  // namespace wordmarc::convert
