// SPDX-License-Identifier: MIT
#include "host/batch/source_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "host/files/file_attributes.h"
#include "host/files/output.h"

namespace wordmarc::host {

namespace {

// A record is a few short lines; anything longer is not one of ours.
constexpr size_t kMaxRecord = 4096;

const char *SpecialsName(SpecialChars specials) {
    return specials == SpecialChars::Searchable ? "searchable" : "unicode";
}

const char *SpacingName(LineSpacing spacing) {
    return spacing == LineSpacing::Ignored ? "ignored" : "kept";
}

}  // namespace

std::string SourceMaker(const FilterLibrary &filter, const RenderOptions &render,
                        const std::string &encoding) {
    const char *filterVersion = filter.version();
    std::string maker = "wordmarc " WORDMARC_VERSION_STRING "\n";
    maker += std::string("filter ") + (filterVersion ? filterVersion : "unknown") + "\n";
    maker += std::string("command ") + CommandOf(render.format) + "\n";
    maker += "encoding " + encoding + "\n";
    // Only what the command reads: a width given to html changes nothing.
    switch (render.format) {
    case Format::Text:
        maker += "width " + std::to_string(render.width) + "\n";
        maker += std::string("specials ") + SpecialsName(render.specials) + "\n";
        maker += std::string("spacing ") + SpacingName(render.spacing) + "\n";
        break;
    case Format::Html: maker += "lang " + render.lang + "\n"; break;
    case Format::Odt:
    case Format::Epub:
        maker += std::string("page ") + (render.page == PageSize::A4 ? "a4" : "letter") + "\n";
        maker += "lang " + render.lang + "\n";
        break;
    case Format::Json:
        maker += std::string("shape ") + (render.json == JsonShape::Own ? "own" : "tika") + "\n";
        break;
    }
    return maker;
}

std::string SourceRecordHead(const std::string &maker, const std::string &inputSha256) {
    return maker + "input " + inputSha256 + "\n";
}

bool SourceMatches(const std::string &record, const std::string &head, unsigned long long size) {
    return !record.empty() && record == SourceRecordWithSize(head, size);
}

std::string ReadSourceRecord(int dirFd, const std::string &name, unsigned long long *size) {
    // Looked at without opening it for reading: it may be anything.
    int fd = openat(dirFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return "";
    std::string record;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        *size = static_cast<unsigned long long>(st.st_size);
        std::vector<char> value(kMaxRecord);
        // A descriptor opened with O_PATH is asked through its /proc entry.
        const std::string proc = "/proc/self/fd/" + std::to_string(fd);
        ssize_t n = getxattr(proc.c_str(), kSourceAttribute, value.data(), value.size());
        if (n > 0) record.assign(value.data(), static_cast<size_t>(n));
    }
    close(fd);
    return record;
}

}  // namespace wordmarc::host
