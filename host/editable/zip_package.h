// SPDX-License-Identifier: MIT
// A zip package built in memory with libzip: the container of both the
// OpenDocument text and the EPUB.
#ifndef WORDMARC_HOST_EDITABLE_ZIP_PACKAGE_H
#define WORDMARC_HOST_EDITABLE_ZIP_PACKAGE_H

#include <string>
#include <vector>

namespace wmhost {

class ZipPackage {
public:
    enum class Storage { Stored, Deflated };

    // Adds an entry; entries keep the order they are added in.
    void Add(const std::string &name, std::string data, Storage storage = Storage::Deflated);
    // The bytes of the zip file.  Throws HostError (CannotWrite) when libzip
    // fails.
    std::string Bytes() const;

private:
    struct Entry {
        std::string name;
        std::string data;
        Storage storage;
    };
    std::vector<Entry> entries_;
};

}  // namespace wmhost

#endif
