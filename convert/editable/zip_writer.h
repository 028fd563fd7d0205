// SPDX-License-Identifier: MIT
// A zip file written front to back: entries are deflated as their bytes
// arrive (with ISA-L's igzip, a streaming deflate made for speed) and
// followed by a data descriptor with their CRC and sizes, so that nothing
// is held and the output need not be seekable.
#ifndef WORDMARC_CONVERT_EDITABLE_ZIP_WRITER_H
#define WORDMARC_CONVERT_EDITABLE_ZIP_WRITER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "convert/editable/editable_job.h"

struct isal_zstream;  // <isa-l/igzip_lib.h>

namespace wordmarc::convert {

// igzip's deflate level, chosen by measurement on the members of the
// packages of 16 MiB generated documents of the bench's four kinds
// (docs/benchmarks.md): its highest level took 14-29% of the time of
// zlib's level 5, the deflate used before, for 6-25% more bytes; its lower
// levels saved little more time for up to 55% more bytes, and zlib's
// levels 1 to 3 still took 51-90% of level 5's time.
constexpr int kDeflateLevel = 3;

class ZipWriter : public PackageWriter {
public:
    // Writes into `out`; every entry carries `time` (seconds since 1970,
    // written as the UTC date and time).
    ZipWriter(ByteSink &out, int64_t time);
    ~ZipWriter() override;

    void AddStored(const char *name, const std::string &data) override;
    void BeginEntry(const char *name) override;
    void Take(const char *data, size_t size) override;
    void EndEntry() override;
    void Finish() override;

private:
    struct Entry {
        std::string name;
        uint16_t flags;
        uint16_t method;
        uint32_t crc;
        uint32_t compressed;
        uint32_t size;
        uint32_t offset;
    };
    void Emit(const void *data, size_t size);
    void PutEntryFields(std::string &header, const Entry &entry) const;
    void LocalHeader(const Entry &entry);
    void Deflate(bool last);

    ByteSink &out_;
    uint16_t dosTime_ = 0, dosDate_ = 0;
    uint64_t written_ = 0;
    std::vector<Entry> entries_;
    // igzip's state (some 80 KiB with its window) and the work space its
    // level needs, made once and reused by every entry.
    std::unique_ptr<isal_zstream> zip_;
    std::vector<uint8_t> levelBuffer_;
    uint64_t in_ = 0, outBytes_ = 0;
    uint32_t crc_ = 0;
    std::vector<unsigned char> buffer_;
};

}  // namespace wordmarc::convert

#endif
