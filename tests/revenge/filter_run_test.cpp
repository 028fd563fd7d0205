// SPDX-License-Identifier: MIT
// The library's own reading takes plain characters in runs, where the
// filter offers them, and must make the document that one call a character
// makes: the same librevenge calls in the same order, the same verdict and
// the same byte values marked as seen, over documents of every kind, cut
// short and overwritten ones among them.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bench/documents.h"
#include "revenge/filter_run.h"
#include "tests/detect/generated_documents.h"
#include "tests/support/revenge_recorder.h"

namespace wordmarc::test {
namespace {

using revenge::CharacterCalls;

struct Sample {
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<Sample> Samples() {
    std::vector<Sample> samples;
    for (const char *name : {"letter", "report", "table"}) {
        std::ifstream in(std::string(WORDMARC_EXAMPLES_DIR) + "/" + name + ".wmc",
                         std::ios::binary);
        samples.push_back({name, std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})});
    }
    using wordmarc::bench::DocumentKind;
    for (DocumentKind kind : {DocumentKind::kPlain, DocumentKind::kAttributes,
                              DocumentKind::kTables, DocumentKind::kOneParagraph})
        samples.push_back(
            {wordmarc::bench::KindName(kind), wordmarc::bench::MakeDocument(kind, 96 * 1024, 3)});
    std::mt19937 rng(32);
    for (uint32_t seed = 0; seed < 9; ++seed) {
        Bytes document = GeneratedDocument(seed);
        samples.push_back({"generated " + std::to_string(seed), document});
        samples.push_back({"cut " + std::to_string(seed), CutShort(document, rng)});
        samples.push_back({"overwritten " + std::to_string(seed), BytesOverwritten(document, rng)});
    }
    return samples;
}

struct Made {
    revenge::RunResult result;
    std::vector<std::string> lines;
    convert::ByteSet seen{};
};

Made Read(const std::vector<uint8_t> &bytes, CharacterCalls calls) {
    revenge::CharSet chars;
    EXPECT_TRUE(chars.Build("ISO-8859-1"));
    RevengeRecorder recorder;
    revenge::TextCollector collector(recorder, chars, PageSize::Letter);
    librevenge::RVNGStringStream input(bytes.data(), static_cast<unsigned>(bytes.size()));
    Made made;
    made.result = revenge::RunDocument(input, collector, &made.seen, calls);
    made.lines = recorder.lines();
    return made;
}

TEST(FilterRun, RunsMakeWhatOneCallACharacterMakes) {
    for (const Sample &sample : Samples()) {
        ASSERT_FALSE(sample.bytes.empty()) << sample.name << " is missing";
        const Made one = Read(sample.bytes, CharacterCalls::OneByOne);
        const Made runs = Read(sample.bytes, CharacterCalls::Runs);
        // The examples and the generated kinds are WordMARC with text in
        // them; a damaged one may end anywhere.
        if (sample.name.find(' ') == std::string::npos) {
            ASSERT_EQ(one.result, revenge::RunResult::Ended) << sample.name;
            std::size_t made = 0;
            for (const std::string &line : one.lines) made += line.size();
            ASSERT_GT(made, 500u) << sample.name << " made nearly nothing";
        }
        EXPECT_EQ(runs.result, one.result) << sample.name;
        EXPECT_EQ(runs.lines, one.lines) << sample.name;
        EXPECT_EQ(runs.seen, one.seen) << sample.name;
    }
}

}  // namespace
}  // namespace wordmarc::test
