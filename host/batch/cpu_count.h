// SPDX-License-Identifier: MIT
// How many documents a batch converts at a time when not told: one per
// CPU this process may run on, as the scheduler and the cgroup's quota
// allow, not one per CPU of the machine, so that a job given a few CPUs of
// a large node does not start a thread for every core of it.
#ifndef WORDMARC_HOST_BATCH_CPU_COUNT_H
#define WORDMARC_HOST_BATCH_CPU_COUNT_H

#include <string>

namespace wordmarc::host {

// The CPUs a cgroup v2 `cpu.max` line ("QUOTA PERIOD" or "max PERIOD")
// allows, rounded up; 0 for no limit or a line that cannot be read.
unsigned CpusOfQuota(const std::string &cpuMax);

// The cgroup v2 path of this process from the text of /proc/self/cgroup
// (its "0::/PATH" line); "" when there is none.
std::string CgroupPathOf(const std::string &procSelfCgroup);

// The CPUs this process may use: those of its affinity mask, cut to the
// tightest cpu.max quota of its cgroup and the cgroups above it.  At
// least 1.
unsigned UsableCpus();

}  // namespace wordmarc::host

#endif
