#include "commands/probe.h"

#include <cstdio>

#include "commands/convert.h"
#include "common/error.h"
#include "common/escape.h"
#include "driver/document.h"
#include "driver/filter_library.h"
#include "driver/host_file.h"
#include "driver/null_sink.h"
#include "files/output.h"

namespace wmhost {

int RunProbe(const std::vector<std::string> &files, const std::string &filterPath) {
    FilterLibrary filter(filterPath);
    Output out("");
    Status worst = Status::Ok;
    for (const std::string &path : files) {
        std::string verdict;
        try {
            HostFileObject file(path);
            WarnIfTruncated(file);
            NullSink quiet;
            Document document(filter, file, quiet);
            if (document.Open() == 0) {
                verdict = "WordMARC";
            } else {
                verdict = "not WordMARC";
                if (worst == Status::Ok) worst = Status::NotWordMarc;
            }
        } catch (const HostError &e) {
            if (e.status() == Status::FilterProblem) throw;
            std::fprintf(stderr, "wordmarc: %s\n", EscapeControls(e.what()).c_str());
            verdict = "unreadable";
            worst = Status::CannotRead;
        }
        out.Write(EscapeControls(path) + ": " + verdict + "\n");
    }
    out.Commit();
    return static_cast<int>(worst);
}

}  // namespace wmhost
