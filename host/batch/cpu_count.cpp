// SPDX-License-Identifier: MIT
#include "host/batch/cpu_count.h"

#include <sched.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace wordmarc::host {

namespace {

constexpr char kCgroupRoot[] = "/sys/fs/cgroup";
constexpr char kUnlimited[] = "max";

std::string ReadSmallFile(const std::string &path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

unsigned AffinityCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    // A mask too large for cpu_set_t, or none at all.
    return std::thread::hardware_concurrency();
}

}  // namespace

unsigned CpusOfQuota(const std::string &cpuMax) {
    std::istringstream in(cpuMax);
    std::string quota;
    unsigned long long period = 0;
    if (!(in >> quota >> period) || quota == kUnlimited || period == 0) return 0;
    unsigned long long q = 0;
    for (char c : quota) {
        if (c < '0' || c > '9') return 0;
        q = q * 10 + static_cast<unsigned>(c - '0');
        if (q > (1ULL << 48)) return 0;  // no quota this large means anything
    }
    if (q == 0) return 0;
    return static_cast<unsigned>((q + period - 1) / period);
}

std::string CgroupPathOf(const std::string &procSelfCgroup) {
    std::istringstream in(procSelfCgroup);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 3, "0::") == 0) return line.substr(3);
    return std::string();
}

unsigned UsableCpus() {
    unsigned cpus = AffinityCpus();
    std::string path = CgroupPathOf(ReadSmallFile("/proc/self/cgroup"));
    // A limit anywhere above the process's own cgroup binds it too.
    while (!path.empty() && path[0] == '/' && path.find("..") == std::string::npos) {
        unsigned quota = CpusOfQuota(ReadSmallFile(kCgroupRoot + path + "/cpu.max"));
        if (quota != 0 && quota < cpus) cpus = quota;
        if (path == "/") break;
        std::string::size_type slash = path.rfind('/');
        path = slash == 0 ? std::string("/") : path.substr(0, slash);
    }
    return cpus ? cpus : 1;
}

}  // namespace wordmarc::host
