// SPDX-License-Identifier: MIT
// A zip file written front to back with zlib: entries are deflated as
// their bytes arrive and followed by a data descriptor with their CRC and
// sizes, so that nothing is held and the output need not be seekable.
#ifndef WORDMARC_HOST_EDITABLE_ZIP_WRITER_H
#define WORDMARC_HOST_EDITABLE_ZIP_WRITER_H

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editable/editable_job.h"

namespace wordmarc::host {

// The deflate level, chosen by measurement on the content.xml of 16 MiB
// generated documents (plain, attributes, tables): level 5 took 30-50% of
// level 6's time for 2-22% more bytes, and level 9 took 1.3-2.9 times
// level 6's for 1-2% fewer.
constexpr int kDeflateLevel = 5;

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
    void Deflate(int flush);

    ByteSink &out_;
    uint16_t dosTime_ = 0, dosDate_ = 0;
    uint64_t written_ = 0;
    std::vector<Entry> entries_;
    z_stream zip_{};
    bool zipReady_ = false;
    uint64_t in_ = 0, outBytes_ = 0;
    uint32_t crc_ = 0;
    std::vector<unsigned char> buffer_;
};

}  // namespace wordmarc::host

#endif
