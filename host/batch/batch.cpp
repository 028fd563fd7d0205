// SPDX-License-Identifier: MIT
#include "batch/batch.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "batch/batch_report.h"
#include "batch/batch_runs.h"
#include "batch/output_dirs.h"
#include "batch/output_tree.h"
#include "batch/progress_bar.h"
#include "commands/metadata.h"
#include "common/error.h"
#include "common/escape.h"
#include "files/clash.h"
#include "files/interrupt.h"
#include "files/output_guard.h"

namespace wordmarc::host {

namespace {

using Clock = std::chrono::steady_clock;

// The bar is redrawn at most this often.
constexpr std::chrono::milliseconds kRedrawInterval(100);

constexpr char kReasonUpToDate[] = "output is newer than the input";
constexpr char kReasonNotWordMarc[] = "not a WordMARC document";
constexpr char kReasonSameFile[] = "same file as ";

// Shared by the workers and the progress display.
struct Progress {
    std::mutex mutex;
    std::condition_variable changed;
    size_t done = 0;
    size_t skipped = 0;
    size_t failed = 0;
    unsigned long long bytesDone = 0;
    bool barShown = false;
};

void ClearBar(Progress &p) {
    if (p.barShown) {
        std::fputs("\r\033[K", stderr);
        p.barShown = false;
    }
}

void DrawBar(Progress &p, const BatchPlan &plan, double seconds) {
    const int columns = ProgressColumns();
    if (columns == 0) return;
    ProgressFigures figures;
    figures.done = p.done;
    figures.total = plan.items.size();
    figures.bytesPerSecond = seconds > 0 ? static_cast<double>(p.bytesDone) / seconds : 0;
    if (figures.bytesPerSecond > 0 && plan.bytesToConvert > p.bytesDone)
        figures.secondsLeft = static_cast<double>(plan.bytesToConvert - p.bytesDone) /
                              figures.bytesPerSecond;
    std::fprintf(stderr, "\r\033[K%s", ProgressLine(figures, columns).c_str());
    std::fflush(stderr);
    p.barShown = true;
}

// What a report says of a converted or failed input beyond its status: its
// metadata.  (The checksum of what was written comes with the conversion.)
// A file that cannot be read for it has none; its conversion has said why.
void Describe(const FilterLibrary &filter, const CharTable &chars, const BatchItem &item,
              ReportEntry &entry) {
    try {
        // A conversion that went through gave its metadata from its own
        // reading; only a failed one is read again for it.
        if (entry.document.empty())
            entry.document = MetadataMembers(ReadMetadata(filter, chars, item.input), nullptr);
    } catch (const HostError &e) {
        if (e.status() == Status::FilterProblem) throw;
    }
}

// An output left as it was: the report gives its size and checksum, so that
// the reports of all attempts together account for every output.  Only a
// regular file beneath the output directory is read for it.
void DescribeKeptOutput(OutputDirectories &dirs, const BatchItem &item, ReportEntry &entry) {
    try {
        HeldPlace place = dirs.Place(item.output);
        unsigned long long size = 0;
        entry.outputSha256 = Sha256OfKeptFile(place.place().dirFd, place.place().name, &size);
        if (!entry.outputSha256.empty()) entry.bytesOut = size;
    } catch (const HostError &) {
        entry.outputSha256.clear();
    }
}

// A conversion the filter refused, with --not-wordmarc-ok: a skip.
bool SkipsAsNotWordMarc(const BatchOptions &options, const HostError &e, ReportEntry &entry) {
    if (!options.notWordMarcOk || e.status() != Status::NotWordMarc) return false;
    entry.status = "skipped";
    entry.reason = kReasonNotWordMarc;
    return true;
}

// Converts one item of the plan; fills in what the report says of it.
void Carry(const FilterLibrary &filter, const CharTable &chars, const BatchOptions &options,
           OutputDirectories &dirs, const BatchItem &item, ReportEntry &entry, bool reported) {
    entry.input = item.input;
    entry.output = item.output;
    entry.bytesIn = item.inputBytes;
    switch (item.action) {
    case BatchAction::SkipUpToDate:
        entry.status = "skipped";
        entry.reason = kReasonUpToDate;
        DescribeKeptOutput(dirs, item, entry);
        return;
    case BatchAction::SkipNotWordMarc:
        entry.status = "skipped";
        entry.reason = kReasonNotWordMarc;
        return;
    case BatchAction::SkipSameFile:
        entry.status = "skipped";
        entry.reason = kReasonSameFile + item.sameAs;
        return;
    case BatchAction::Fail:
        entry.status = "failed";
        entry.error = item.error;
        return;
    case BatchAction::Convert: break;
    }
    auto start = Clock::now();
    try {
        HeldPlace place = dirs.Place(item.output, reported);
        // The framing is judged from the bytes the conversion read, where
        // it reads them itself (text and HTML); elsewhere the file is
        // opened again for it.
        const bool judge = !item.judged && !options.quiet;
        ConversionFacts facts;
        if (judge) facts.judgeWith = &options.charset;
        facts.describe = reported;
        UndefinedTally tally = ConvertFile(filter, chars, options.render, item.input, place.place(),
                                           &facts);
        if (facts.judged)
            WarnIfWeak(item.input, facts);
        else if (judge)
            WarnIfWeak(item.input, options.charset);
        if (!options.quiet) WarnIfDamaged(item.input, facts);
        WarnIfUndefined(item.input, chars, tally);
        if (facts.described) entry.document = MetadataMembers(facts.document, nullptr);
        entry.bytesOut = facts.bytesOut;
        entry.outputSha256 = facts.outputSha256;
        entry.status = "converted";
    } catch (const HostError &e) {
        if (SkipsAsNotWordMarc(options, e, entry)) {
            entry.seconds = std::chrono::duration<double>(Clock::now() - start).count();
            return;
        }
        entry.error = e.what();
    } catch (const std::bad_alloc &) {
        entry.error = item.input + ": out of memory";
    } catch (const std::exception &e) {
        entry.error = item.input + ": " + e.what();
    }
    if (!entry.error.empty()) entry.status = "failed";
    entry.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (reported) {
        try {
            Describe(filter, chars, item, entry);
        } catch (const HostError &e) {
            entry.status = "failed";
            entry.error = e.what();
        }
    }
}

}  // namespace

void RefuseBatchClashes(const BatchPlan &plan, const BatchOptions &options) {
    // Nothing is written while any output would replace an input, skipped
    // inputs and the list of names included, nor while the report would
    // replace an input or an output.
    std::vector<IoPair> pairs;
    pairs.reserve(plan.items.size() + 1);
    // The inputs as the plan looked at them, not asked of again.
    for (const BatchItem &item : plan.items)
        pairs.push_back({item.input, item.action == BatchAction::Convert ? item.output : "",
                         item.statted ? &item.inputStat : nullptr});
    if (!options.fileList.empty()) pairs.push_back({options.fileList, ""});
    RefuseClashes(pairs);
    if (!options.reportPath.empty()) {
        std::string clash = FindReportClash(pairs, options.reportPath);
        if (!clash.empty()) throw HostError(Status::Usage, clash);
    }
    // And checked again as each output is made and put in place.
    std::vector<std::string> inputs;
    std::vector<const struct stat *> known;
    inputs.reserve(pairs.size());
    known.reserve(pairs.size());
    for (const IoPair &pair : pairs) {
        inputs.push_back(pair.input);
        known.push_back(pair.inputStat);
    }
    GuardInputs(inputs, known);
}

std::string SummaryLine(size_t total, size_t converted, size_t skipped, size_t failed) {
    char line[160];
    if (total == 1) {
        // One file has one outcome; "1 of 1 files" says it twice.
        return failed ? "1 file failed" : skipped ? "1 file skipped" : "1 file converted";
    }
    if (skipped)
        std::snprintf(line, sizeof line, "%zu of %zu files converted, %zu skipped, %zu failed",
                      converted, total, skipped, failed);
    else
        std::snprintf(line, sizeof line, "%zu of %zu files converted, %zu failed", converted, total,
                      failed);
    return line;
}

int ExecuteBatch(const FilterLibrary &filter, const CharTable &chars, const BatchPlan &plan,
                 const BatchOptions &options) {
    MakeDirectories(options.outputDir);
    std::unique_ptr<BatchReport> report;
    if (!options.reportPath.empty()) report.reset(new BatchReport(options.reportPath));

    const size_t total = plan.items.size();
    unsigned jobs = options.jobs ? options.jobs : 1;
    if (jobs > total) jobs = static_cast<unsigned>(total);
    const std::vector<ItemRun> runs = RunsByDirectory(plan, jobs);
    OutputDirectories dirs(options.outputDir, options.goneWriters);
    Progress progress;
    std::atomic<size_t> nextRun{0};
    auto doItem = [&](size_t i) {
        const BatchItem &item = plan.items[i];
        ReportEntry entry;
        Carry(filter, chars, options, dirs, item, entry, report != nullptr);
        if (report) report->Add(entry);
        std::lock_guard<std::mutex> lock(progress.mutex);
        ++progress.done;
        if (item.action == BatchAction::Convert) progress.bytesDone += item.inputBytes;
        if (!entry.error.empty()) {
            ++progress.failed;
            ClearBar(progress);
            std::fprintf(stderr, "wordmarc: %s\n", EscapeControls(entry.error).c_str());
        } else if (item.action != BatchAction::Convert || !entry.reason.empty()) {
            ++progress.skipped;
        }
        // The display wakes by itself to redraw; only the end is worth a
        // wake-up, not every file.
        if (progress.done == total) progress.changed.notify_all();
    };
    // Each worker takes a whole run of items bound for one directory.
    auto worker = [&] {
        for (;;) {
            size_t r = nextRun.fetch_add(1);
            if (r >= runs.size()) return;
            for (size_t i = runs[r].begin; i < runs[r].end; ++i) {
                // An interrupt ends the run as soon as the files in hand
                // are settled: no new one is started meanwhile.
                if (Interrupted()) return;
                doItem(i);
            }
        }
    };

    auto start = Clock::now();
    std::vector<std::thread> threads;
    for (unsigned j = 0; j < jobs; ++j) threads.emplace_back(worker);
    {
        auto lastDraw = start - std::chrono::seconds(1);
        std::unique_lock<std::mutex> lock(progress.mutex);
        while (progress.done < total) {
            progress.changed.wait_for(lock, kRedrawInterval);
            auto now = Clock::now();
            if (options.progress && now - lastDraw >= kRedrawInterval) {
                DrawBar(progress, plan, std::chrono::duration<double>(now - start).count());
                lastDraw = now;
            }
        }
        ClearBar(progress);
    }
    for (std::thread &t : threads) t.join();

    const size_t converted = total - progress.failed - progress.skipped;
    if (!options.quiet)
        std::fprintf(stderr, "wordmarc: %s\n",
                     SummaryLine(total, converted, progress.skipped, progress.failed).c_str());
    int status = progress.failed ? static_cast<int>(Status::NotWordMarc) : 0;
    if (report) {
        try {
            report->Finish();
        } catch (const HostError &e) {
            std::fprintf(stderr, "wordmarc: %s\n", e.what());
            status = static_cast<int>(e.status());
        }
    }
    return status;
}

int RunBatch(const FilterLibrary &filter, const CharTable &chars,
             const std::vector<std::string> &inputs, const BatchOptions &options) {
    BatchPlan plan = PlanBatch(filter, inputs, options);
    RefuseBatchClashes(plan, options);
    return ExecuteBatch(filter, chars, plan, options);
}

}  // namespace wordmarc::host
