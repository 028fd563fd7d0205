// SPDX-License-Identifier: MIT
#include "convert/editable/zip_writer.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <ctime>
#include <limits>
#include <new>

#include "convert/common/error.h"

namespace wordmarc::convert {

namespace {

constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr uint32_t kDataDescriptor = 0x08074b50;
constexpr uint32_t kCentralHeader = 0x02014b50;
constexpr uint32_t kEndOfCentral = 0x06054b50;
constexpr uint16_t kVersionNeeded = 20;             // deflate, data descriptors
constexpr uint16_t kVersionMadeBy = (3 << 8) | 20;  // Unix, 2.0
constexpr uint16_t kFlagDescriptor = 1 << 3;        // CRC and sizes follow the data
constexpr uint16_t kFlagUtf8 = 1 << 11;             // names are UTF-8
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;
constexpr uint32_t kRegularFileMode = 0100644;
constexpr size_t kBufferSize = 64 * 1024;
// Without the ZIP64 extension, offsets, sizes and counts are 32 and 16 bits.
constexpr uint64_t kLargest = std::numeric_limits<uint32_t>::max();
constexpr size_t kMostEntries = std::numeric_limits<uint16_t>::max();
constexpr int kDosEpochYear = 1980;

void Put16(std::string &b, uint32_t v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string &b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

[[noreturn]] void TooLarge() {
    throw HostError(Status::CannotWrite,
                    "the package would pass 4 GiB, which a zip without ZIP64 cannot hold");
}

}  // namespace

ZipWriter::ZipWriter(ByteSink &out, int64_t time) : out_(out), buffer_(kBufferSize) {
    std::time_t t = static_cast<std::time_t>(time);
    std::tm tm{};
    if (gmtime_r(&t, &tm) && tm.tm_year + 1900 >= kDosEpochYear) {
        dosTime_ = static_cast<uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
        dosDate_ = static_cast<uint16_t>((tm.tm_year + 1900 - kDosEpochYear) << 9 |
                                         (tm.tm_mon + 1) << 5 | tm.tm_mday);
    } else {
        dosDate_ = 1 << 5 | 1;  // 1 January 1980, the earliest a zip can say
    }
}

ZipWriter::~ZipWriter() = default;

void ZipWriter::Emit(const void *data, size_t size) {
    if (written_ + size > kLargest) TooLarge();
    out_.Take(static_cast<const char *>(data), size);
    written_ += size;
}

// The fields the local and the central header share, from the flags to
// the name's length.
void ZipWriter::PutEntryFields(std::string &h, const Entry &e) const {
    Put16(h, e.flags);
    Put16(h, e.method);
    Put16(h, dosTime_);
    Put16(h, dosDate_);
    Put32(h, e.crc);
    Put32(h, e.compressed);
    Put32(h, e.size);
    Put16(h, static_cast<uint32_t>(e.name.size()));
}

void ZipWriter::LocalHeader(const Entry &e) {
    if (entries_.size() >= kMostEntries) TooLarge();
    std::string h;
    Put32(h, kLocalHeader);
    Put16(h, kVersionNeeded);
    PutEntryFields(h, e);
    Put16(h, 0);  // no extra field
    h += e.name;
    Emit(h.data(), h.size());
}

void ZipWriter::AddStored(const char *name, const std::string &data) {
    Entry e{name, kFlagUtf8, kStored, 0, 0, 0, static_cast<uint32_t>(written_)};
    e.crc = crc32_gzip_refl(0, reinterpret_cast<const unsigned char *>(data.data()), data.size());
    e.compressed = e.size = static_cast<uint32_t>(data.size());
    LocalHeader(e);
    Emit(data.data(), data.size());
    entries_.push_back(e);
}

void ZipWriter::BeginEntry(const char *name) {
    if (!zip_) {
        zip_ = std::make_unique<isal_zstream>();
        levelBuffer_.resize(ISAL_DEF_LVL3_DEFAULT);
    }
    // Every entry is a raw deflate stream of its own, with the whole
    // 32 KiB window that zip readers allow.
    isal_deflate_init(zip_.get());
    zip_->level = kDeflateLevel;
    zip_->level_buf = levelBuffer_.data();
    zip_->level_buf_size = static_cast<uint32_t>(levelBuffer_.size());
    zip_->gzip_flag = IGZIP_DEFLATE;
    zip_->flush = NO_FLUSH;
    Entry e{name,
            static_cast<uint16_t>(kFlagUtf8 | kFlagDescriptor),
            kDeflated,
            0,
            0,
            0,
            static_cast<uint32_t>(written_)};
    LocalHeader(e);
    entries_.push_back(e);
    in_ = outBytes_ = 0;
    crc_ = 0;
}

// Runs the deflate over the input it holds, writing what it makes, until
// it has taken all of it; with `last`, until the stream's end is written.
// igzip copies what it keeps of the input into its own window, so the
// caller's bytes need not outlive the call.
void ZipWriter::Deflate(bool last) {
    isal_zstream &z = *zip_;
    z.end_of_stream = last ? 1 : 0;
    for (;;) {
        z.next_out = buffer_.data();
        z.avail_out = static_cast<uint32_t>(buffer_.size());
        if (isal_deflate(&z) != COMP_OK) throw HostError(Status::CannotWrite, "deflate failed");
        size_t made = buffer_.size() - z.avail_out;
        if (made) {
            Emit(buffer_.data(), made);
            outBytes_ += made;
        }
        // A full buffer may have left more to write.
        if (z.avail_out == 0) continue;
        if (last ? z.internal_state.state == ZSTATE_END : z.avail_in == 0) return;
    }
}

void ZipWriter::Take(const char *data, size_t size) {
    while (size > 0) {
        // igzip counts in 32 bits.
        uint32_t piece = size > kBufferSize ? static_cast<uint32_t>(kBufferSize)
                                            : static_cast<uint32_t>(size);
        const auto *bytes = reinterpret_cast<const uint8_t *>(data);
        crc_ = crc32_gzip_refl(crc_, bytes, piece);
        zip_->next_in = const_cast<uint8_t *>(bytes);
        zip_->avail_in = piece;
        Deflate(false);
        in_ += piece;
        if (in_ > kLargest) TooLarge();
        data += piece;
        size -= piece;
    }
}

void ZipWriter::EndEntry() {
    zip_->next_in = nullptr;
    zip_->avail_in = 0;
    Deflate(true);
    Entry &e = entries_.back();
    e.crc = crc_;
    e.compressed = static_cast<uint32_t>(outBytes_);
    e.size = static_cast<uint32_t>(in_);
    std::string d;
    Put32(d, kDataDescriptor);
    Put32(d, e.crc);
    Put32(d, e.compressed);
    Put32(d, e.size);
    Emit(d.data(), d.size());
}

void ZipWriter::Finish() {
    const uint64_t start = written_;
    for (const Entry &e : entries_) {
        std::string c;
        Put32(c, kCentralHeader);
        Put16(c, kVersionMadeBy);
        Put16(c, kVersionNeeded);
        PutEntryFields(c, e);
        Put16(c, 0);  // extra field
        Put16(c, 0);  // comment
        Put16(c, 0);  // disk
        Put16(c, 0);  // internal attributes
        Put32(c, kRegularFileMode << 16);
        Put32(c, e.offset);
        c += e.name;
        Emit(c.data(), c.size());
    }
    std::string end;
    Put32(end, kEndOfCentral);
    Put16(end, 0);
    Put16(end, 0);
    Put16(end, static_cast<uint32_t>(entries_.size()));
    Put16(end, static_cast<uint32_t>(entries_.size()));
    Put32(end, static_cast<uint32_t>(written_ - start));
    Put32(end, static_cast<uint32_t>(start));
    Put16(end, 0);
    Emit(end.data(), end.size());
}

}  // namespace wordmarc::convert
