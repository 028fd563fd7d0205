// SPDX-License-Identifier: MIT
// A stream over a fake host file, with a record for the token layer, and a
// check that every block is released and every handle was valid.
#ifndef WORDMARC_TESTS_INPUT_STREAM_FIXTURE_H
#define WORDMARC_TESTS_INPUT_STREAM_FIXTURE_H

#include <gtest/gtest.h>

#include <vector>

#include "src/input/local_stream.h"
#include "tests/support/fake_host_file.h"
#include "tests/support/memory_seam.h"

namespace wordmarc::test {

class StreamFixture {
protected:
    StreamFixture() {
        ResetMemoryStats();
        proc = XfAllocProc();
    }

    ~StreamFixture() {
        HostFile *returned = nullptr;
        if (stream != nullptr) XfLocalDown(stream, &returned);
        XfFreeProc(proc);
        MemoryStats stats = GetMemoryStats();
        EXPECT_EQ(stats.live, 0) << "a block was not released";
        EXPECT_EQ(stats.badHandles, 0) << "a memory call got a handle that is not a live block";
    }

    // Wraps the fake file, which holds `data`, in a new stream.
    void Open(const Bytes &data) {
        file.SetData(data);
        XfLocalUp(file.host(), &stream, proc);
        ASSERT_NE(stream, nullptr);
    }

    // The next n reads, EndOfData included.
    std::vector<uint16_t> Read(std::size_t n) {
        std::vector<uint16_t> bytes;
        for (std::size_t i = 0; i < n; ++i) bytes.push_back(ReadStreamByte(stream));
        return bytes;
    }

    FakeHostFile file;
    FilterProc *proc = nullptr;
    LocalStream *stream = nullptr;
};

// A file of n bytes whose byte at offset i is i mod 251, so that a byte
// from the wrong offset shows.
inline Bytes Numbered(std::size_t n) {
    Bytes data(n);
    for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i % 251);
    return data;
}

inline std::vector<uint16_t> Widen(const Bytes &bytes) {
    return std::vector<uint16_t>(bytes.begin(), bytes.end());
}

inline std::vector<uint16_t> EndsOfData(std::size_t n) {
    return std::vector<uint16_t>(n, kEndOfData);
}

using Lines = std::vector<std::string>;

}  // namespace wordmarc::test

#endif
