// SPDX-License-Identifier: MIT
#include "editable/zip_package.h"

#include <zip.h>

#include <memory>
#include <utility>

#include "common/error.h"

namespace wmhost {

namespace {

// Collects named entries in memory and turns them into one zip through libzip. Add only stores
// them; Bytes builds an archive over a memory buffer, closes it, which is when libzip compresses
// and writes, and then reads the buffer back. Errors are thrown as HostError, by Fail where a
// zip_error_t is at hand and by Bytes itself where the archive holds the message.
[[noreturn]] void Fail(const std::string &what, zip_error_t *error) {
    std::string reason = error ? zip_error_strerror(error) : "unknown error";
    throw HostError(Status::CannotWrite, "cannot make the zip package: " + what + ": " + reason);
}

struct SourceFree {
    void operator()(zip_source_t *s) const { zip_source_free(s); }
};
using Source = std::unique_ptr<zip_source_t, SourceFree>;

}  // namespace

void ZipPackage::Add(const std::string &name, std::string data, Storage storage) {
    entries_.push_back(Entry{name, std::move(data), storage});
}

std::string ZipPackage::Bytes() const {
    zip_error_t error;
    zip_error_init(&error);
    // The archive is written into a buffer source, which outlives the
    // archive so that its bytes can be read back.
    Source buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer) Fail("buffer", &error);
    zip_t *archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
    if (!archive) Fail("open", &error);
    // Closing or discarding the archive drops one reference to the source. This extra one keeps
    // the buffer alive for reading back, and Source releases it.
    zip_source_keep(buffer.get());
    for (const Entry &e : entries_) {
        // The final 0 leaves the data owned by entries_: libzip reads it in place, as late as
        // zip_close.
        zip_source_t *data = zip_source_buffer(archive, e.data.data(), e.data.size(), 0);
        zip_int64_t index = data ? zip_file_add(archive, e.name.c_str(), data, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // The archive takes over the source only when the add succeeds, so after a failure it
            // is freed here. The message is copied before zip_discard destroys the archive that
            // holds it.
            if (data) zip_source_free(data);
            std::string reason = zip_strerror(archive);
            zip_discard(archive);
            throw HostError(Status::CannotWrite, "cannot make the zip package: " + e.name + ": " + reason);
        }
        zip_int32_t method = e.storage == Storage::Stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), method, 0);
    }
    // A failed close leaves the archive allocated, so it still needs zip_discard.
    if (zip_close(archive) != 0) {
        std::string reason = zip_strerror(archive);
        zip_discard(archive);
        throw HostError(Status::CannotWrite, "cannot make the zip package: " + reason);
    }

    std::string bytes;
    if (zip_source_open(buffer.get()) != 0) Fail("read back", zip_source_error(buffer.get()));
    char block[1 << 16];
    for (;;) {
        zip_int64_t got = zip_source_read(buffer.get(), block, sizeof block);
        if (got < 0) {
            zip_source_close(buffer.get());
            Fail("read back", zip_source_error(buffer.get()));
        }
        if (got == 0) break;
        bytes.append(block, static_cast<size_t>(got));
    }
    zip_source_close(buffer.get());
    return bytes;
}

}  // namespace wmhost
