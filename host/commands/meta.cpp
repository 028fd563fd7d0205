// SPDX-License-Identifier: MIT
#include "host/commands/meta.h"

#include <cstdio>

#include "convert/common/error.h"
#include "convert/common/escape.h"
#include "convert/driver/filter_library.h"
#include "convert/metadata/metadata.h"
#include "convert/render/encoding.h"
#include "host/files/clash.h"
#include "host/files/open_input.h"
#include "host/files/output.h"

namespace wordmarc::host {

using namespace wordmarc::convert;

int RunMeta(const MetaArgs &args, const std::string &filterPath) {
    // Metadata appended to one of the files it is about.
    RefuseStandardOutputClashes(args.files);
    FilterLibrary filter(filterPath);
    CharTable chars(args.encoding);
    Output out("");
    Status worst = Status::Ok;
    for (const std::string &path : args.files) {
        try {
            DocumentMetadata meta = ReadMetadata(filter, chars, *OpenInput(path), path);
            out.Write("{" + MetadataMembers(meta) + "}\n");
            if (!meta.read && worst == Status::Ok) worst = Status::NotWordMarc;
        } catch (const HostError &e) {
            if (e.status() == Status::FilterProblem || e.status() == Status::Usage) throw;
            std::fprintf(stderr, "wordmarc: %s\n", EscapeControls(e.what()).c_str());
            worst = Status::CannotRead;
        }
    }
    out.Commit();
    return static_cast<int>(worst);
}

}  // namespace wordmarc::host
