#include "commands/probe.h"

#include <cstdio>

#include "common/error.h"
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
            std::fprintf(stderr, "wordmarc: %s\n", e.what());
            verdict = "unreadable";
            worst = Status::CannotRead;
        }
        out.Write(path + ": " + verdict + "\n");
    }
    out.Commit();
    return static_cast<int>(worst);
}

}  // namespace wmhost
