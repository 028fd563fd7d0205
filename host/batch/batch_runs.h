// SPDX-License-Identifier: MIT
// How a batch's items are handed to its workers: in runs of items whose
// outputs go to the same directory, so that workers rarely create and
// rename files in one directory at the same time, where they would wait
// for each other on its lock.
#ifndef WORDMARC_HOST_BATCH_BATCH_RUNS_H
#define WORDMARC_HOST_BATCH_BATCH_RUNS_H

#include <cstddef>
#include <vector>

#include "host/batch/batch_plan.h"

namespace wordmarc::host {

// Items [begin, end) of a plan, done one after another by one worker.
struct ItemRun {
    size_t begin = 0;
    size_t end = 0;
};

// The plan cut into runs, in its order: a new run starts where the output
// directory changes, and a run is cut after enough items that `jobs`
// workers each get several runs, so that a directory much larger than the
// others is still shared out and no worker is left with a long tail.
std::vector<ItemRun> RunsByDirectory(const BatchPlan &plan, unsigned jobs);

}  // namespace wordmarc::host

#endif
