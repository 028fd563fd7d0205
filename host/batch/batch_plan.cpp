// SPDX-License-Identifier: MIT
#include "host/batch/batch_plan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "convert/metadata/document_verdict.h"
#include "host/batch/file_list.h"
#include "host/batch/output_tree.h"
#include "convert/common/error.h"
#include "convert/driver/host_file.h"
#include "host/files/open_input.h"
#include "host/files/target.h"

namespace wordmarc::host {

using namespace wordmarc::convert;

namespace {

std::string Join(const std::string &dir, const std::string &name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

void AddFailure(BatchPlan &plan, const std::string &input, const std::string &error) {
    BatchItem item;
    item.input = input;
    item.action = BatchAction::Fail;
    item.error = error;
    plan.items.push_back(item);
}

// The directory outputs go to, when it exists already: a tree that holds
// it is walked without it, so that earlier outputs are not taken as inputs.
struct Excluded {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    bool Is(const struct stat &st) const {
        return exists && st.st_dev == device && st.st_ino == inode;
    }
};

// Adds the regular files of the tree at `dir`, in name order.  Only
// regular files are opened: a FIFO or a device could block or never end.
// Each file's place is its path under the tree, after `place`.
void AddTree(const FilterLibrary &filter, const wordmarc::convert::Printable &charset,
             const std::string &dir, const std::string &place, const Excluded &outputDir,
             BatchPlan &plan) {
    DIR *stream = opendir(dir.c_str());
    if (!stream) {
        int err = errno;
        AddFailure(plan, dir, dir + ": cannot open the directory: " + ErrnoText(err));
        return;
    }
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent *entry = readdir(stream);
        if (!entry) break;
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    int readError = errno;
    closedir(stream);
    if (readError != 0)
        AddFailure(plan, dir, dir + ": cannot read the directory: " + ErrnoText(readError));
    std::sort(names.begin(), names.end());

    for (const std::string &name : names) {
        const std::string path = Join(dir, name);
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) {
            int err = errno;
            AddFailure(plan, path, path + ": cannot look at the file: " + ErrnoText(err));
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            if (!outputDir.Is(st))
                AddTree(filter, charset, path, Join(place, name), outputDir, plan);
            continue;
        }
        // A link is taken when it leads to a regular file; a link to a
        // directory is not followed.
        if (S_ISLNK(st.st_mode) && stat(path.c_str(), &st) != 0) continue;
        if (!S_ISREG(st.st_mode)) continue;
        BatchItem item;
        item.input = path;
        item.place = Join(place, name);
        item.judged = true;
        // What the walk saw of it (through its link) serves the plan's
        // later questions: not asked again.
        item.inputStat = st;
        item.statted = true;
        if (!BelongsInRecursiveBatch(filter, path, charset))
            item.action = BatchAction::SkipNotWordMarc;
        plan.items.push_back(item);
    }
}

// Two inputs that would write the same output: the first keeps it, each
// later one fails, so that no output is silently overwritten.  Every check
// of outputs against each other or against the inputs belongs here, over
// the whole plan, before anything is converted.
// Outputs are compared by the identity of their directory entry, so that two names that reach one
// file through a linked directory inside the output tree count as one.
void MarkNameClashes(BatchPlan &plan) {
    std::map<std::string, size_t> taken;
    // Looked up once a directory.
    std::map<std::string, std::string> canonicalDirs;
    for (size_t i = 0; i < plan.items.size(); ++i) {
        BatchItem &item = plan.items[i];
        if (item.action != BatchAction::Convert) continue;
        const std::string dir = DirectoryPart(item.output);
        auto known = canonicalDirs.find(dir);
        if (known == canonicalDirs.end())
            known = canonicalDirs.emplace(dir, EntryIdentity(dir.empty() ? "./" : dir)).first;
        const std::string key = known->second.empty()
                                    ? item.output
                                    : known->second + item.output.substr(dir.size());
        auto it = taken.emplace(key, i);
        if (it.second) continue;
        item.action = BatchAction::Fail;
        item.error = item.input + ": output " + item.output + " would overwrite that of " +
                     plan.items[it.first->second].input + "; not converted";
    }
}

// A file named twice (by overlapping globs or lists, or by two names of
// one file) is converted once: each later naming is skipped, as cp skips a
// file it was given twice, rather than failing as a clash.
void MarkSameFiles(BatchPlan &plan) {
    std::map<std::pair<dev_t, ino_t>, size_t> seen;
    for (size_t i = 0; i < plan.items.size(); ++i) {
        BatchItem &item = plan.items[i];
        if (item.action == BatchAction::Fail) continue;
        if (!item.statted && stat(item.input.c_str(), &item.inputStat) != 0) continue;
        item.statted = true;
        const struct stat &st = item.inputStat;
        if (!S_ISREG(st.st_mode)) continue;
        auto it = seen.emplace(std::make_pair(st.st_dev, st.st_ino), i);
        if (it.second) continue;
        item.action = BatchAction::SkipSameFile;
        item.sameAs = plan.items[it.first->second].input;
    }
}

}  // namespace

void ReadQuarantine(const std::string &path, std::map<std::string, int> &quarantined) {
    std::vector<std::string> records;
    ReadFileList(path, '\0', records);
    for (const std::string &record : records) {
        const size_t space = record.find(' ');
        int signal = 0;
        bool number = space != std::string::npos && space > 0 && space <= 2;
        for (size_t i = 0; number && i < space; ++i) {
            number = record[i] >= '0' && record[i] <= '9';
            signal = signal * 10 + (record[i] - '0');
        }
        if (!number || signal == 0 || space + 1 == record.size())
            throw HostError(Status::Usage, path + ": not a list of 'SIGNAL NAME' records");
        quarantined[record.substr(space + 1)] = signal;
    }
}

bool BelongsInRecursiveBatch(const FilterLibrary &filter, const std::string &path,
                             const wordmarc::convert::Printable &charset) {
    try {
        return JudgeDocument(filter, *OpenInput(path), charset).wordmarc;
    } catch (const HostError &e) {
        if (e.status() == Status::FilterProblem) throw;
        return true;
    }
}

BatchPlan PlanBatch(const FilterLibrary &filter, const std::vector<std::string> &inputs,
                    const BatchOptions &options) {
    BatchPlan plan;
    Excluded outputDir;
    struct stat dirStat;
    if (options.recursive && stat(options.outputDir.c_str(), &dirStat) == 0) {
        outputDir.exists = true;
        outputDir.device = dirStat.st_dev;
        outputDir.inode = dirStat.st_ino;
    }
    for (const std::string &input : inputs) {
        struct stat st;
        if (options.recursive && stat(input.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            AddTree(filter, options.charset, input, TreeRootPlace(input), outputDir, plan);
            continue;
        }
        BatchItem item;
        item.input = input;
        item.place = NamedFilePlace(input);
        plan.items.push_back(item);
    }
    MarkSameFiles(plan);

    const char *extension = ExtensionOf(options.render.format);
    for (BatchItem &item : plan.items) {
        if (item.action != BatchAction::Convert) continue;
        if (item.input == kStandardInput) {
            // Its output would be DIR/-.txt, named after no file at all.
            item.action = BatchAction::Fail;
            item.error =
                "standard input: has no file name to name an output after in a batch "
                "(convert it alone, with -o)";
            continue;
        }
        item.output = OutputPathAt(options.outputDir, item.place, extension);
        if (item.output.empty()) {
            item.action = BatchAction::Fail;
            item.error = item.input + ": no file name to name an output after";
        }
    }

    MarkNameClashes(plan);

    for (BatchItem &item : plan.items) {
        if (item.action == BatchAction::Fail) continue;
        if (!item.statted) continue;  // its conversion says why
        const struct stat &in = item.inputStat;
        if (S_ISREG(in.st_mode)) item.inputBytes = static_cast<unsigned long long>(in.st_size);
        if (item.action == BatchAction::Convert) {
            auto crashed = options.quarantined.find(item.input);
            if (crashed != options.quarantined.end()) {
                item.action = BatchAction::Fail;
                item.error = item.input + ": crashed the converter (signal " +
                             std::to_string(crashed->second) + ")";
                continue;
            }
        }
        // With --skip-existing, whether an output is up to date is asked
        // of it as its item is carried out, beside the input's checksum.
        if (item.action == BatchAction::Convert) plan.bytesToConvert += item.inputBytes;
    }
    return plan;
}

}  // namespace wordmarc::host
