// SPDX-License-Identifier: MIT
// What lets many batches share a tree of outputs: temporary file names that
// say who made them, the CPUs a batch may use, runs of items per directory,
// and the directories made once each.
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/batch/batch_runs.h"
#include "host/batch/cpu_count.h"
#include "host/batch/output_dirs.h"
#include "convert/common/error.h"
#include "host/files/temp_name.h"

namespace wordmarc::host {
namespace {

// The name is ".wordmarc-", host, PID and six letters or digits, joined by hyphens. The host may
// hold hyphens itself, so the fields are settled from the right: "rack-2-node-17-9-Zz9aa0" ends in
// the random part, then PID 9, and the rest is the host. A near miss must be refused, since it
// would name an owner that never made the file.
TEST(TempName, OnlyTheExactPatternNamesAnOwner) {
    struct Case {
        const char *name;
        bool parsed;
        const char *host;
        pid_t pid;
    } cases[] = {
        {".wordmarc-node1-4242-aB3xYz", true, "node1", 4242},
        {".wordmarc-rack-2-node-17-9-Zz9aa0", true, "rack-2-node-17", 9},
        {".wordmarc-aB3xYz", false, "", 0},            // no host or PID
        {".wordmarc-node1-4242-aB3xY", false, "", 0},  // five random bytes
        {".wordmarc-node1-4242-aB3xYz.txt", false, "", 0},
        {".wordmarc-node1-04242-aB3xYz", false, "", 0},  // not a PID as written
        {".wordmarc-node1-1234567890-aB3xYz", false, "", 0},
        {".wordmarc--4242-aB3xYz", false, "", 0},  // empty host
        {".wordmarc-no.de-4242-aB3xYz", false, "", 0},
        {".wordmarc-node1-42a2-aB3xYz", false, "", 0},
        {"wordmarc-node1-4242-aB3xYz", false, "", 0},
        {".wordmarc-node1-4242-aB3x/z", false, "", 0},
    };
    for (const Case &c : cases) {
        TempOwner owner;
        ASSERT_EQ(ParseTempName(c.name, owner), c.parsed) << c.name;
        // On a refusal the owner has no meaning and is not compared.
        if (!c.parsed) continue;
        EXPECT_EQ(owner.host, c.host) << c.name;
        EXPECT_EQ(owner.pid, c.pid) << c.name;
    }
}

TEST(TempName, TheTemplateNamesThisProcessAndParsesBack) {
    std::string templ = TempFileTemplate("dir/");
    ASSERT_EQ(templ.compare(0, 4, "dir/"), 0);
    // The parser takes a bare file name, so the four characters of "dir/" come off first.
    std::string name = templ.substr(4);
    // Puts letters and digits where the template leaves six places to be filled, as mkstemp would.
    name.replace(name.size() - 6, 6, "q1W2e3");
    TempOwner owner;
    ASSERT_TRUE(ParseTempName(name, owner)) << name;
    EXPECT_EQ(owner.host, TempHostName());
    EXPECT_EQ(owner.pid, getpid());
}

// The split is at the last hyphen, and the host is brought to the form used in file names: cut at
// the first dot, with a character such as a space turned into "_". That is why ".x-12" is refused,
// as nothing is left of its host. PID 0 is refused too.
TEST(TempName, AWriterNamedGoneIsHostAndPid) {
    struct Case {
        const char *text;
        bool parsed;
        const char *host;
        pid_t pid;
    } cases[] = {
        {"node7-4242", true, "node7", 4242},
        {"node7.cluster.example-4242", true, "node7", 4242},  // as the file names carry it
        {"rack-2-9", true, "rack-2", 9},
        {"no de-12", true, "no_de", 12},
        {"node7", false, "", 0},
        {"-4242", false, "", 0},
        {"node7-", false, "", 0},
        {"node7-0", false, "", 0},
        {"node7-12x", false, "", 0},
        {".x-12", false, "", 0},
    };
    for (const Case &c : cases) {
        TempOwner owner;
        ASSERT_EQ(ParseTempOwner(c.text, owner), c.parsed) << c.text;
        if (!c.parsed) continue;
        EXPECT_EQ(owner.host, c.host) << c.text;
        EXPECT_EQ(owner.pid, c.pid) << c.text;
    }
}

// The text is a quota and a period, as in a cgroup's cpu.max. 150000 / 100000 is 1.5 and gives 2,
// and half a CPU gives 1, so a real quota does not round down to 0, which stands for no limit.
// "max", an empty text, a zero period and a quota of zero or less all give 0.
TEST(CpuCount, QuotasRoundUpAndNoLimitIsZero) {
    struct Case {
        const char *cpuMax;
        unsigned cpus;
    } cases[] = {
        {"max 100000\n", 0}, {"200000 100000\n", 2}, {"150000 100000", 2},
        {"50000 100000", 1}, {"100000 0", 0},        {"", 0},
        {"-5 100000", 0},    {"0 100000", 0},        {"300000 100000 7", 3},
    };
    for (const Case &c : cases) EXPECT_EQ(CpusOfQuota(c.cpuMax), c.cpus) << c.cpuMax;
}

// The unified hierarchy is the line starting with "0::". Lines of the older hierarchies, with
// their controllers named, are passed over, and without a "0::" line the path is empty.
TEST(CpuCount, TheUnifiedHierarchyLineGivesThePath) {
    EXPECT_EQ(CgroupPathOf("0::/system.slice/slurmstepd.scope/job_7\n"),
              "/system.slice/slurmstepd.scope/job_7");
    EXPECT_EQ(CgroupPathOf("12:cpu,cpuacct:/a\n0::/b\n"), "/b");
    EXPECT_EQ(CgroupPathOf("12:cpu,cpuacct:/a\n"), "");
}

TEST(CpuCount, TheAffinityMaskBoundsTheCount) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    int first = -1;
    // Takes a CPU from the current mask instead of CPU 0, which a container or job may not be
    // allowed to use; setting a mask without any permitted CPU fails.
    for (int cpu = 0; cpu < CPU_SETSIZE && first < 0; ++cpu)
        if (CPU_ISSET(cpu, &all)) first = cpu;
    ASSERT_GE(first, 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    unsigned cpus = UsableCpus();
    // The old mask is restored before the check, so that the tests after this one do not stay
    // confined to one CPU.
    sched_setaffinity(0, sizeof all, &all);
    EXPECT_EQ(cpus, 1u);
}

// Only the outputs are filled in, since the directory of the output is what these cases vary.
BatchPlan PlanOf(const std::vector<std::string> &outputs) {
    BatchPlan plan;
    for (const std::string &o : outputs) {
        BatchItem item;
        item.output = o;
        plan.items.push_back(item);
    }
    return plan;
}

// Writes each run as "begin-end". The end is exclusive: "0-2" followed by "2-3" covers items 0, 1
// and 2.
std::vector<std::string> Shape(const std::vector<ItemRun> &runs) {
    std::vector<std::string> shape;
    for (const ItemRun &r : runs)
        shape.push_back(std::to_string(r.begin) + "-" + std::to_string(r.end));
    return shape;
}

// Runs cover the items in order and do not cross a directory. Their largest size in these cases
// fits four runs per job: 16 items for 2 jobs give 16 / (2 × 4) = 2 items a run, and 3 items for 2
// jobs fall to the minimum of 1. With 8 items and 1 job the limit is 2, so a directory of three is
// split into 2 and 1.
TEST(BatchRuns, ARunHoldsOneDirectoryAndALargeOneIsSharedOut) {
    struct Case {
        std::vector<std::string> outputs;
        unsigned jobs;
        std::vector<std::string> runs;
    } cases[] = {
        {{}, 4, {}},
        // Fewer items than the workers want: one item a run.
        {{"o/a/1", "o/a/2", "o/b/1"}, 2, {"0-1", "1-2", "2-3"}},
        // Enough items: a run per directory ...
        {{"o/a/1", "o/a/2", "o/a/3", "o/b/1", "o/b/2", "o/c/1", "o/c/2", "o/c/3"},
         1,
         {"0-2", "2-3", "3-5", "5-7", "7-8"}},
        {{"o/a/1", "o/a/2", "o/b/1", "o/b/2", "", "", "o/b/3", "o/b/4"},
         2,
         {"0-1", "1-2", "2-3", "3-4", "4-5", "5-6", "6-7", "7-8"}},
        // ... and one directory cut into pieces for the workers.
        {std::vector<std::string>(16, "o/a/x"),
         2,
         {"0-2", "2-4", "4-6", "6-8", "8-10", "10-12", "12-14", "14-16"}},
        {{"o/a/1", "o/a/2", "o/a/3", "o/a/4", "o/b/1", "o/b/2", "o/b/3", "o/b/4"},
         1,
         {"0-2", "2-4", "4-6", "6-8"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Shape(RunsByDirectory(PlanOf(c.outputs), c.jobs)), c.runs)
            << c.outputs.size() << " items, " << c.jobs << " jobs";
}

TEST(OutputDirectories, MakesTheTreeOnceAndRefusesAFileOrALinkInTheWay) {
    char templ[] = "/tmp/wordmarc-dirs-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    const std::string root = templ;
    ASSERT_EQ(mkdir((root + "/out").c_str(), 0777), 0);
    ASSERT_EQ(mkdir((root + "/elsewhere").c_str(), 0777), 0);
    {
        // Scoped so that the object is gone before the tree is taken down below.
        OutputDirectories dirs(root + "/out");
        {
            // The inner scope gives the place up before its directory is removed further on.
            HeldPlace place = dirs.Place(root + "/out/a/b/c/x.txt");
            EXPECT_EQ(place.place().name, "x.txt");
            EXPECT_TRUE(place.place().beneath);
        }
        struct stat st;
        ASSERT_EQ(stat((root + "/out/a/b/c").c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        // Known now: removed behind its back, it is not looked at again.
        ASSERT_EQ(rmdir((root + "/out/a/b/c").c_str()), 0);
        dirs.Place(root + "/out/a/b/c/y.txt");
        // The directory is still missing, which shows that the second call relied on what it
        // remembered and did not create it again.
        EXPECT_NE(stat((root + "/out/a/b/c").c_str(), &st), 0);
        { std::ofstream file(root + "/out/a/file"); }
        EXPECT_THROW(dirs.Place(root + "/out/a/file/x.txt"), HostError);
        // The file stands in the way as an earlier component here, and as the last directory in
        // the line before.
        EXPECT_THROW(dirs.Place(root + "/out/a/file/d/x.txt"), HostError);
        // A link, to a directory or leading out of the tree, is not followed.
        ASSERT_EQ(symlink("../../elsewhere", (root + "/out/a/link").c_str()), 0);
        ASSERT_EQ(symlink("b", (root + "/out/a/inside").c_str()), 0);
        // The link "inside" leads to a directory of the same tree and is refused all the same: the
        // rule is about links, not about where they end.
        for (const char *place :
             {"/out/a/link/x.txt", "/out/a/link/d/x.txt", "/out/a/inside/x.txt"})
            EXPECT_THROW(dirs.Place(root + place), HostError) << place;
        // The refusal must come before anything is made: no "d" may have appeared on the far side
        // of the link.
        EXPECT_NE(stat((root + "/elsewhere/d").c_str(), &st), 0);
        // A path that does not lie below the root given to the constructor is refused even though
        // its directory exists.
        EXPECT_THROW(dirs.Place(root + "/elsewhere/x.txt"), HostError);
    }
    // Links and files go first and directories from the inside out, because rmdir removes only
    // empty ones. unlink takes away the link itself and leaves its target alone.
    unlink((root + "/out/a/link").c_str());
    unlink((root + "/out/a/inside").c_str());
    unlink((root + "/out/a/file").c_str());
    rmdir((root + "/out/a/b").c_str());
    rmdir((root + "/out/a").c_str());
    rmdir((root + "/out").c_str());
    rmdir((root + "/elsewhere").c_str());
    rmdir(root.c_str());
}

}  // namespace
}  // namespace wordmarc::host
