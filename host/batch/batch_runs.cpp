// SPDX-License-Identifier: MIT
#include "host/batch/batch_runs.h"

#include "host/batch/output_tree.h"

namespace wordmarc::host {

namespace {

// Runs per worker when one directory holds the whole batch: enough that
// the workers finish close together.
constexpr size_t kRunsPerWorker = 4;

}  // namespace

std::vector<ItemRun> RunsByDirectory(const BatchPlan &plan, unsigned jobs) {
    std::vector<ItemRun> runs;
    const size_t total = plan.items.size();
    if (total == 0) return runs;
    const size_t workers = jobs ? jobs : 1;
    const size_t pieces = workers * kRunsPerWorker;
    const size_t longest = total / pieces > 0 ? (total + pieces - 1) / pieces : 1;
    std::string runDir = DirectoryOf(plan.items[0].output);
    ItemRun run;
    for (size_t i = 1; i < total; ++i) {
        std::string dir = DirectoryOf(plan.items[i].output);
        if (dir != runDir || i - run.begin >= longest) {
            run.end = i;
            runs.push_back(run);
            run.begin = i;
            runDir.swap(dir);
        }
    }
    run.end = total;
    runs.push_back(run);
    return runs;
}

}  // namespace wordmarc::host
