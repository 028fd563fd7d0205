// SPDX-License-Identifier: MIT
#include "host/commands/raw.h"

#include <vector>

#include "convert/common/error.h"
#include "convert/driver/document.h"
#include "convert/driver/filter_library.h"
#include "host/files/output.h"
#include "host/files/output_guard.h"
#include "convert/render/raw_trace.h"
#include "host/files/open_input.h"

namespace wordmarc::host {

using namespace wordmarc::convert;

int RunRaw(const RawArgs &args, const std::string &filterPath) {
    std::vector<uint16_t> answers = ParseAnswers(args.answers);
    FilterLibrary filter(filterPath);
    std::unique_ptr<HostFileObject> opened = OpenInput(args.file);
    HostFileObject &file = *opened;
    // A trace appended to the document it reads (raw x.wmc >> x.wmc) is
    // refused when standard output is taken, by the input's identity.
    GuardSingleInput(args.file, file.identity());
    file.setReadLimit(args.readLimit);
    Output out("");
    RawTrace trace(out, answers);
    if (args.io) file.setObserver(&trace);
    DriveOptions options;
    options.resume = args.resume;
    // Breaks answered with anything but 1 do not end a read call, so the
    // count of calls stays bounded by the size as for the other commands.
    options.maxReadCalls = wordmarc::convert::MaxReadCalls(static_cast<uint64_t>(file.size()));
    bool ok;
    {
        Document document(filter, file, trace);
        ok = document.Convert(options);
    }
    out.Commit();
    if (!ok) throw HostError(Status::NotWordMarc, file.path() + ": not a WordMARC document");
    return 0;
}

}  // namespace wordmarc::host
