// SPDX-License-Identifier: MIT
// The zip writer's packages read back by libzip, which inflates them and,
// opened with ZIP_CHECKCONS, checks that the local headers agree with the
// central directory; each member's CRC is checked against zlib's.  The members are
// chosen to reach the deflate's edges: nothing at all, a few bytes, a long
// compressible text handed over in uneven pieces (some larger than the
// writer's buffer), and random bytes, which come out larger than they
// went in.
#include <zip.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "editable/zip_writer.h"

namespace wordmarc::host {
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

// Each member of the package in `bytes`, as libzip reads it: its name, its
// method and its inflated bytes.  Fails the test on any error libzip meets.
void ExpectMembers(const std::string &bytes, const std::vector<Member> &members) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    ASSERT_NE(source, nullptr);
    zip_t *archive = zip_open_from_source(source, ZIP_CHECKCONS | ZIP_RDONLY, &error);
    ASSERT_NE(archive, nullptr) << zip_error_strerror(&error);
    ASSERT_EQ(zip_get_num_entries(archive, 0), static_cast<zip_int64_t>(members.size()));
    for (size_t i = 0; i < members.size(); ++i) {
        const Member &m = members[i];
        zip_stat_t st;
        ASSERT_EQ(zip_stat_index(archive, i, 0, &st), 0);
        EXPECT_EQ(st.name, m.name);
        EXPECT_EQ(st.comp_method, m.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE) << m.name;
        ASSERT_EQ(st.size, m.data.size()) << m.name;
        EXPECT_EQ(st.crc, crc32(0, reinterpret_cast<const Bytef *>(m.data.data()),
                                static_cast<uInt>(m.data.size())))
            << m.name << ": the CRC is wrong";
        zip_file_t *file = zip_fopen_index(archive, i, 0);
        ASSERT_NE(file, nullptr) << m.name << ": " << zip_strerror(archive);
        // One byte more than the member holds, to see that it ends there.
        std::string read(m.data.size() + 1, '\0');
        zip_int64_t got = zip_fread(file, read.data(), read.size());
        EXPECT_EQ(got, static_cast<zip_int64_t>(m.data.size()))
            << m.name << ": " << zip_error_strerror(zip_file_get_error(file));
        read.resize(got < 0 ? 0 : static_cast<size_t>(got));
        EXPECT_TRUE(read == m.data) << m.name << " does not hold what was written";
        EXPECT_EQ(zip_fclose(file), 0) << m.name;
    }
    zip_discard(archive);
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
}  // namespace wordmarc::host
