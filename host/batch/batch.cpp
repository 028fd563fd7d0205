// SPDX-License-Identifier: MIT
#include "host/batch/batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <thread>

#include "host/batch/batch_report.h"
#include "host/batch/batch_runs.h"
#include "host/batch/output_dirs.h"
#include "host/batch/output_tree.h"
#include "host/batch/progress_bar.h"
#include "host/batch/source_record.h"
#include "convert/metadata/metadata.h"
#include "convert/common/error.h"
#include "convert/common/escape.h"
#include "host/files/clash.h"
#include "host/files/convert_file.h"
#include "host/files/interrupt.h"
#include "host/files/open_input.h"
#include "host/files/output_guard.h"
#include "host/files/warnings.h"

namespace wordmarc::host {

using namespace wordmarc::convert;

namespace {

using Clock = std::chrono::steady_clock;

// The bar is redrawn at most this often.
constexpr std::chrono::milliseconds kRedrawInterval(100);

constexpr char kReasonNotWordMarc[] = "not a WordMARC document";
constexpr char kReasonSameFile[] = "same file as ";
constexpr char kReasonTimedOut[] = "timed out";

// The bytes of one worker's place in the --in-flight file: the name of the
// input in hand and its output's path beneath the output directory, each
// ended by a NUL byte, padded with NUL bytes; or NUL bytes alone between
// inputs.  Each name fits in half of it: longer ones cannot be opened
// (PATH_MAX).
constexpr size_t kInFlightSlot = 8192;
// Places read back from an earlier run's file, at most: more than any
// run has workers (-j and those that replace workers given up on).
constexpr size_t kMaxInFlightSlots = 65536;

// --in-flight FILE: the name of each input in hand, written where a crash
// of the process cannot take it back.  Each worker has a place of its own
// in the file, rewritten whole by one pwrite(2) as it starts and ends an
// input, so that the file names exactly the inputs in hand at any moment.
// A temporary file exists only while its input is in hand, so what an
// earlier run that was killed left in the file also says where its
// temporaries can be: the directories of those outputs.
class InFlight {
public:
    explicit InFlight(const std::string &path) {
        if (path.empty()) return;
        constexpr mode_t kMode = 0666;
        fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, kMode);
        struct stat st;
        if (fd_ < 0 || fstat(fd_, &st) != 0) {
            int err = errno;
            throw HostError(Status::CannotWrite, path + ": cannot create: " + ErrnoText(err));
        }
        if (!S_ISREG(st.st_mode))
            throw HostError(Status::CannotWrite, path + ": not a regular file");
        char bytes[kInFlightSlot];
        for (size_t slot = 0; slot < kMaxInFlightSlots; ++slot) {
            const ssize_t got = pread(fd_, bytes, sizeof bytes,
                                      static_cast<off_t>(slot * sizeof bytes));
            if (got <= 0) break;
            const char *end = bytes + got;
            const char *input = bytes;
            const char *inputEnd = std::find(input, end, '\0');
            if (inputEnd == input || inputEnd == end) continue;
            const char *output = inputEnd + 1;
            const char *outputEnd = std::find(output, end, '\0');
            if (outputEnd == output || outputEnd == end) continue;
            left_.emplace_back(output, outputEnd);
        }
    }
    ~InFlight() {
        if (fd_ >= 0) close(fd_);
    }
    InFlight(const InFlight &) = delete;
    InFlight &operator=(const InFlight &) = delete;
    // The outputs (beneath the output directory) that the file named when
    // this run opened it: in hand when an earlier run ended.
    const std::vector<std::string> &Left() const { return left_; }
    // Empties the file, once what it named is dealt with.
    void Clear() const {
        if (fd_ >= 0 && ftruncate(fd_, 0) != 0) {
            int err = errno;
            throw HostError(Status::CannotWrite, "--in-flight: cannot empty: " + ErrnoText(err));
        }
    }
    // Names `input` and its output `output` in the place of worker `slot`,
    // or clears it ("").
    void Set(size_t slot, const std::string &input, const std::string &output = "") const {
        if (fd_ < 0) return;
        char bytes[kInFlightSlot] = {};
        constexpr size_t kHalf = sizeof bytes / 2;
        if (!input.empty() && input.size() < kHalf && !output.empty() && output.size() < kHalf) {
            input.copy(bytes, input.size());
            output.copy(bytes + input.size() + 1, output.size());
        }
        // A place that cannot be written only loses the name for a crash.
        (void)!pwrite(fd_, bytes, sizeof bytes, static_cast<off_t>(slot * sizeof bytes));
    }

private:
    int fd_ = -1;
    std::vector<std::string> left_;
};

// One worker's document in hand, watched for --timeout.
struct WorkerSlot {
    static constexpr int kIdle = 0;
    static constexpr int kBusy = 1;
    static constexpr int kAbandoned = 2;  // timed out: its thread is left to itself
    std::atomic<int> state{kIdle};
    std::atomic<bool> abandoned{false};  // the same, for the temporary files' lock
    std::atomic<size_t> item{0};
    std::atomic<size_t> run{0};
    std::atomic<Clock::rep> since{0};  // when the item was taken
    size_t index = 0;                  // its place in the --in-flight file
};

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
            entry.document = MetadataMembers(ReadMetadata(filter, chars, *OpenInput(item.input),
                                                          item.input),
                                             nullptr);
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

// Whether a failure is the run's rather than the document's: the output's
// file system is full, read-only or failing, which a later attempt (with
// room, on another node) may not meet.  An output that is a directory or
// a link out of the tree fails the same at every attempt: not these.
bool FailedForTheRun(const HostError &e) {
    if (e.status() != Status::CannotWrite) return false;
    const std::string message = e.what();
    for (int err : {ENOSPC, EDQUOT, EROFS, EIO})
        if (message.find(": " + ErrnoText(err)) != std::string::npos) return true;
    return false;
}

// A conversion the filter refused, with --not-wordmarc-ok: a skip.
bool SkipsAsNotWordMarc(const BatchOptions &options, const HostError &e, ReportEntry &entry) {
    if (!options.notWordMarcOk || e.status() != Status::NotWordMarc) return false;
    entry.status = "skipped";
    entry.reason = kReasonNotWordMarc;
    return true;
}

// Converts one item of the plan; fills in what the report says of it, and
// sets `outputFailed` when it failed on the output's side (the disk is
// full or read-only, a write failed), which is the run's fault rather than
// the document's.
// `maker` is what the batch's outputs record of their making
// (SourceMaker), for --skip-existing.
void Carry(const FilterLibrary &filter, const CharTable &chars, const BatchOptions &options,
           const std::string &maker, OutputDirectories &dirs, const BatchItem &item,
           ReportEntry &entry, bool reported, bool &outputFailed) {
    entry.input = item.input;
    entry.output = item.output;
    entry.bytesIn = item.inputBytes;
    switch (item.action) {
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
        UndefinedTally tally;
        if (options.skipExisting) {
            // The input's checksum decides, from the file opened once for
            // it and its conversion; the output's record says what made it.
            std::unique_ptr<HostFileObject> opened = OpenInput(item.input);
            HostFileObject &file = *opened;
            const std::string head = SourceRecordHead(maker, InputChecksum(file));
            unsigned long long size = 0;
            const std::string record = ReadSourceRecord(place.place().dirFd, place.place().name,
                                                        &size);
            if (SourceMatches(record, head, size)) {
                entry.status = "skipped";
                entry.reason = kReasonUpToDate;
                DescribeKeptOutput(dirs, item, entry);
                return;
            }
            if (file.hostFile()->seek(file.hostFile(), 0, 0) != 0)
                throw HostError(Status::CannotRead, item.input + ": cannot seek to 0");
            OutputPlace recorded = place.place();
            recorded.sourceRecord = head;
            tally = ConvertFile(filter, chars, options.render, file, item.input, recorded, &facts);
        } else {
            tally = ConvertFile(filter, chars, options.render, item.input, place.place(), &facts);
        }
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
        outputFailed = FailedForTheRun(e);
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
    RefuseClashes(pairs, options.reportPath);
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
    // A batch that names its inputs in flight sweeps only where an earlier
    // run's were; any other, each directory it meets.
    OutputDirectories dirs(options.outputDir, options.goneWriters, options.inFlightPath.empty());
    const InFlight inFlight(options.inFlightPath);
    std::set<std::string> swept;
    for (const std::string &output : inFlight.Left()) {
        const std::string dir = DirectoryOf(output);
        if (swept.insert(dir).second) dirs.Sweep(dir);
    }
    inFlight.Clear();
    const std::string maker = SourceMaker(filter, options.render, chars.name());
    Progress progress;
    std::atomic<size_t> nextRun{0};
    std::atomic<bool> outputsFailed{false};
    // Counts an item done and says why it failed; with progress.mutex held.
    auto count = [&](const BatchItem &item, const ReportEntry &entry) {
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
    // Returns false when the batch gave up on the item meanwhile (its
    // thread is to stop: another goes on with its run).
    auto doItem = [&](WorkerSlot &slot, size_t i) {
        const BatchItem &item = plan.items[i];
        ReportEntry entry;
        slot.item = i;
        slot.since = Clock::now().time_since_epoch().count();
        slot.state = WorkerSlot::kBusy;
        inFlight.Set(slot.index, item.input, dirs.Relative(item.output));
        // An output placed is reported even when an interrupt comes
        // meanwhile: the interrupt waits for its line (interrupt.h).
        BeginSettling();
        bool outputFailed = false;
        Carry(filter, chars, options, maker, dirs, item, entry, report != nullptr, outputFailed);
        // The input stays named in flight until its line is written: a
        // crash in between leaves it a suspect, never an input without a
        // line and without a name.
        int busy = WorkerSlot::kBusy;
        if (!slot.state.compare_exchange_strong(busy, WorkerSlot::kIdle)) {
            // Timed out: its line says so already.  An output that was
            // placed all the same is reported as it is, after that line.
            const bool placed = std::strcmp(entry.status, "converted") == 0;
            if (placed && report) report->Add(entry);
            inFlight.Set(slot.index, "");
            EndSettling();
            std::lock_guard<std::mutex> lock(progress.mutex);
            if (placed) --progress.failed;
            return false;
        }
        if (outputFailed) outputsFailed = true;
        if (report) report->Add(entry);
        inFlight.Set(slot.index, "");
        EndSettling();
        std::lock_guard<std::mutex> lock(progress.mutex);
        count(item, entry);
        return true;
    };
    // Each worker takes a whole run of items bound for one directory;
    // one that takes over from a worker given up on starts part-way
    // through that worker's run.
    auto worker = [&](WorkerSlot *slot, size_t r, size_t from) {
        SetAbandonFlag(&slot->abandoned);
        for (;;) {
            if (r >= runs.size()) {
                r = nextRun.fetch_add(1);
                if (r >= runs.size()) return;
                from = runs[r].begin;
            }
            slot->run = r;
            for (size_t i = from; i < runs[r].end; ++i) {
                // An interrupt ends the run as soon as the files in hand
                // are settled: no new one is started meanwhile.
                if (Interrupted()) return;
                if (!doItem(*slot, i)) return;
            }
            r = runs.size();
        }
    };
    // With --timeout: a document in hand too long fails as timed out; its
    // worker is left to itself and another takes its run on.  With
    // progress.mutex held.
    std::deque<WorkerSlot> slots;
    std::vector<std::thread> threads;
    bool gaveUp = false;
    auto giveUpLate = [&](Clock::time_point now) {
        const auto limit = std::chrono::seconds(options.timeoutSeconds);
        for (size_t k = 0; k < slots.size(); ++k) {
            WorkerSlot &slot = slots[k];
            const auto since = Clock::time_point(Clock::duration(slot.since.load()));
            if (slot.state != WorkerSlot::kBusy || now - since < limit) continue;
            int busy = WorkerSlot::kBusy;
            if (!slot.state.compare_exchange_strong(busy, WorkerSlot::kAbandoned)) continue;
            slot.abandoned = true;
            const BatchItem &item = plan.items[slot.item];
            ReportEntry entry;
            entry.input = item.input;
            entry.output = item.output;
            entry.bytesIn = item.inputBytes;
            entry.status = "failed";
            entry.error = item.input + ": " + kReasonTimedOut;
            entry.seconds = std::chrono::duration<double>(now - since).count();
            if (report) report->Add(entry);
            count(item, entry);
            threads[k].detach();
            gaveUp = true;
            slots.emplace_back();
            slots.back().index = slots.size() - 1;
            threads.emplace_back(worker, &slots.back(), slot.run.load(), slot.item + 1);
        }
    };

    auto start = Clock::now();
    for (unsigned j = 0; j < jobs; ++j) {
        slots.emplace_back();
        slots.back().index = j;
        threads.emplace_back(worker, &slots.back(), runs.size(), 0);
    }
    {
        auto lastDraw = start - std::chrono::seconds(1);
        std::unique_lock<std::mutex> lock(progress.mutex);
        while (progress.done < total) {
            progress.changed.wait_for(lock, kRedrawInterval);
            auto now = Clock::now();
            if (options.timeoutSeconds) giveUpLate(now);
            if (options.progress && now - lastDraw >= kRedrawInterval) {
                DrawBar(progress, plan, std::chrono::duration<double>(now - start).count());
                lastDraw = now;
            }
        }
        ClearBar(progress);
    }
    for (std::thread &t : threads)
        if (t.joinable()) t.join();

    const size_t converted = total - progress.failed - progress.skipped;
    if (!options.quiet)
        std::fprintf(stderr, "wordmarc: %s\n",
                     SummaryLine(total, converted, progress.skipped, progress.failed).c_str());
    // A failure of the output side fails the run, so that a scheduler
    // retries it once the disk has room; a document that fails is only
    // reported.
    int status = outputsFailed     ? static_cast<int>(Status::CannotWrite)
                 : progress.failed ? static_cast<int>(Status::NotWordMarc)
                                   : 0;
    if (report) {
        try {
            report->Finish();
        } catch (const HostError &e) {
            std::fprintf(stderr, "wordmarc: %s\n", e.what());
            status = static_cast<int>(e.status());
        }
    }
    if (gaveUp) {
        // Threads given up on may still be in a read that never returns:
        // their temporary files go, and the process ends without waiting
        // for them (or running anything that they might still be using).
        RemoveTempFilesForGood();
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(status);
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
