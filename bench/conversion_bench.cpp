// Document bytes per second through the filter's exported entry points, next
// to the baseline in the same binary, for four kinds of document at sizes
// from 64 KiB to 64 MiB.  After the usual benchmark table it prints the ratio
// filter / baseline for every kind and size and checks the targets:
//   plain text at most 1.25 times the baseline's time, every other kind at
//   most 2 times, and the ratio at 64 MiB no more than 10% above the ratio
//   at 1 MiB.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "baseline.h"
#include "counting_host.h"
#include "documents.h"

using namespace wordmarc_bench;

namespace {

constexpr DocumentKind kKinds[] = {DocumentKind::kPlain, DocumentKind::kAttributes,
                                   DocumentKind::kTables, DocumentKind::kRulers};
constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * 1024;
constexpr std::size_t kSizes[] = {64 * kKiB, 256 * kKiB, kMiB, 4 * kMiB, 16 * kMiB, 64 * kMiB};
constexpr std::size_t kLinearFrom = kMiB;
constexpr std::size_t kLinearTo = 64 * kMiB;
constexpr double kLinearSlack = 1.10;

double TargetRatio(DocumentKind kind) { return kind == DocumentKind::kPlain ? 1.25 : 2.0; }

std::string SizeName(std::size_t size) {
    return size >= kMiB ? std::to_string(size / kMiB) + "MiB" : std::to_string(size / kKiB) + "KiB";
}

// Each document is made once and kept for the run: generating 64 MiB takes
// longer than reading it.
const std::vector<uint8_t> &Document(DocumentKind kind, std::size_t size) {
    static std::map<std::pair<DocumentKind, std::size_t>, std::vector<uint8_t>> cache;
    auto key = std::make_pair(kind, size);
    auto found = cache.find(key);
    if (found == cache.end()) found = cache.emplace(key, MakeDocument(kind, size)).first;
    return found->second;
}

void FilterBenchmark(benchmark::State &state, DocumentKind kind, std::size_t size) {
    const std::vector<uint8_t> &document = Document(kind, size);
    MemoryFile file;
    bool stops = StopsAtEveryBreak(kind);
    for (auto _ : state) {
        OpenMemoryFile(&file, document.data(), document.size());
        if (!ConvertDocument(&file, stops)) {
            state.SkipWithError("the document did not open");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
    // Host calls per document, to show what the host sees.
    gCounts = Counts{};
    OpenMemoryFile(&file, document.data(), document.size());
    ConvertDocument(&file, stops);
    state.counters["chars"] = static_cast<double>(gCounts.chars);
    state.counters["reads"] = static_cast<double>(file.reads);
    state.counters["seeks"] = static_cast<double>(file.seeks);
}

void BaselineBenchmark(benchmark::State &state, DocumentKind kind, std::size_t size) {
    const std::vector<uint8_t> &document = Document(kind, size);
    RoutineTable table;
    InstallCountingRoutines(&table);
    RoutineTable *escaped = &table;
    benchmark::DoNotOptimize(escaped);
    MemoryFile file;
    for (auto _ : state) {
        OpenMemoryFile(&file, document.data(), document.size());
        BaselineRead(&file, escaped);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
}

std::string Name(const char *what, DocumentKind kind, std::size_t size) {
    return std::string(what) + "/" + KindName(kind) + "/" + SizeName(size);
}

// Passes everything on to the console and keeps the time per iteration of
// each benchmark: the fastest repetition ("min", the figure least disturbed
// by whatever else the machine runs) when there are repetitions, else the
// one run.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred) continue;
            std::string name = run.run_name.str();
            double seconds = run.GetAdjustedCPUTime();
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "min") fastestRepetition_[name] = seconds;
            } else {
                auto found = fastest_.find(name);
                if (found == fastest_.end() || seconds < found->second) fastest_[name] = seconds;
            }
        }
    }

    bool Time(const std::string &name, double *seconds) const {
        auto repetition = fastestRepetition_.find(name);
        if (repetition != fastestRepetition_.end()) {
            *seconds = repetition->second;
            return true;
        }
        auto fastest = fastest_.find(name);
        if (fastest == fastest_.end()) return false;
        *seconds = fastest->second;
        return true;
    }

private:
    std::map<std::string, double> fastestRepetition_;
    std::map<std::string, double> fastest_;
};

double MiBPerSecond(std::size_t bytes, double timePerIteration) {
    // The reporter's times are in the benchmark's unit, milliseconds here.
    return static_cast<double>(bytes) / kMiB / (timePerIteration / 1e3);
}

// Prints the ratio table and the targets; returns the number missed.
int PrintSummary(const SummaryReporter &reporter) {
    int missed = 0;
    std::printf("\nfilter / baseline (time per document byte; lower is better)\n");
    std::printf("%-11s %8s %12s %12s %7s %7s\n", "kind", "size", "filter MiB/s",
                "base MiB/s", "ratio", "target");
    for (DocumentKind kind : kKinds) {
        std::map<std::size_t, double> ratios;
        for (std::size_t size : kSizes) {
            double filter = 0;
            double base = 0;
            if (!reporter.Time(Name("filter", kind, size), &filter) ||
                !reporter.Time(Name("baseline", kind, size), &base))
                continue;
            std::size_t bytes = Document(kind, size).size();
            double ratio = filter / base;
            ratios[size] = ratio;
            bool met = ratio <= TargetRatio(kind);
            if (!met) ++missed;
            std::printf("%-11s %8s %12.0f %12.0f %7.3f %6.2fx %s\n", KindName(kind),
                        SizeName(size).c_str(), MiBPerSecond(bytes, filter),
                        MiBPerSecond(bytes, base), ratio, TargetRatio(kind),
                        met ? "met" : "MISSED");
        }
        if (ratios.count(kLinearFrom) && ratios.count(kLinearTo)) {
            double growth = ratios[kLinearTo] / ratios[kLinearFrom];
            bool met = growth <= kLinearSlack;
            if (!met) ++missed;
            std::printf("%-11s ratio at %s / ratio at %s = %.3f (target <= %.2f) %s\n",
                        KindName(kind), SizeName(kLinearTo).c_str(),
                        SizeName(kLinearFrom).c_str(), growth, kLinearSlack,
                        met ? "met" : "MISSED");
        }
    }
    std::printf("targets missed: %d\n", missed);
    return missed;
}

double Fastest(const std::vector<double> &times) {
    return times.empty() ? 0.0 : *std::min_element(times.begin(), times.end());
}

}  // namespace

int main(int argc, char **argv) {
    for (DocumentKind kind : kKinds) {
        for (std::size_t size : kSizes) {
            benchmark::RegisterBenchmark(Name("baseline", kind, size).c_str(), BaselineBenchmark,
                                         kind, size)
                ->Unit(benchmark::kMillisecond)
                ->ComputeStatistics("min", Fastest);
            benchmark::RegisterBenchmark(Name("filter", kind, size).c_str(), FilterBenchmark,
                                         kind, size)
                ->Unit(benchmark::kMillisecond)
                ->ComputeStatistics("min", Fastest);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintSummary(reporter);
    return 0;
}
