// SPDX-License-Identifier: MIT
// Document bytes per second through the filter's exported entry points, and
// through the two baselines in the same binary, for four kinds of document
// at sizes from 64 KiB to 64 MiB, with a host that stops only at the end of
// the data and, for attributes and tables, also with one that stops at every
// break (the rulers kind always stops at every break).  Each iteration times
// one whole conversion by the filter and one read of the same document by
// each baseline, in an order that turns round from one iteration to the
// next, so that all three meet the same machine; the benchmark's time is the
// filter's, and its counters give the baselines' speeds and the ratios.
//
// After the usual table it prints the ratio filter / tight baseline for every
// variant and size and checks the targets: plain text at most 1.1 times the
// tight baseline's time, every other kind at most 1.6 times, and the ratio
// at 64 MiB no more than 10% above the ratio at 1 MiB.  With repetitions,
// the figures are the medians of the repetitions.  The summary lines begin
// with "summary" so that scripts/bench can take the best of several
// processes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/baseline.h"
#include "bench/counting_host.h"
#include "bench/documents.h"

using namespace wordmarc::bench;

namespace {

// A kind of document and the host's policy at breaks.
struct Variant {
    DocumentKind kind;
    bool stops;  // the host answers 1 to every break
};

constexpr Variant kVariants[] = {
    {DocumentKind::kPlain, false},     {DocumentKind::kAttributes, false},
    {DocumentKind::kAttributes, true}, {DocumentKind::kAttributeRuns, false},
    {DocumentKind::kTables, false},    {DocumentKind::kTables, true},
    {DocumentKind::kRulers, true},
};
constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * 1024;
constexpr std::size_t kSizes[] = {64 * kKiB, 256 * kKiB, kMiB, 4 * kMiB, 16 * kMiB, 64 * kMiB};
constexpr std::size_t kLinearFrom = kMiB;
constexpr std::size_t kLinearTo = 64 * kMiB;
constexpr double kLinearSlack = 1.10;

double TargetRatio(const Variant &variant) {
    return variant.kind == DocumentKind::kPlain ? 1.1 : 1.6;
}

std::string VariantName(const Variant &variant) {
    std::string name = KindName(variant.kind);
    if (variant.stops && !StopsAtEveryBreak(variant.kind)) name += "-stops";
    return name;
}

std::string SizeName(std::size_t size) {
    return size >= kMiB ? std::to_string(size / kMiB) + "MiB" : std::to_string(size / kKiB) + "KiB";
}

std::string Name(const Variant &variant, std::size_t size) {
    return VariantName(variant) + "/" + SizeName(size);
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

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

void ConversionBenchmark(benchmark::State &state, Variant variant, std::size_t size) {
    const std::vector<uint8_t> &document = Document(variant.kind, size);
    RoutineTable table;
    InstallCountingRoutines(&table);
    RoutineTable *escaped = &table;
    benchmark::DoNotOptimize(escaped);
    MemoryFile file;

    auto filter = [&] {
        OpenMemoryFile(&file, document.data(), document.size());
        Clock::time_point start = Clock::now();
        bool opened = ConvertDocument(&file, variant.stops);
        double seconds = Seconds(start, Clock::now());
        return opened ? seconds : -1.0;
    };
    auto baseline = [&](void (*read)(MemoryFile *, const RoutineTable *)) {
        OpenMemoryFile(&file, document.data(), document.size());
        Clock::time_point start = Clock::now();
        read(&file, escaped);
        return Seconds(start, Clock::now());
    };

    double filterSeconds = 0;
    double tightSeconds = 0;
    double reloadingSeconds = 0;
    int turn = 0;
    for (auto _ : state) {
        double f = 0;
        double t = 0;
        double r = 0;
        for (int step = 0; step < 3; ++step) {
            switch ((turn + step) % 3) {
            case 0: f = filter(); break;
            case 1: t = baseline(&TightBaselineRead); break;
            default: r = baseline(&ReloadingBaselineRead); break;
            }
        }
        turn = (turn + 1) % 3;
        if (f < 0) {
            state.SkipWithError("the document did not open");
            return;
        }
        filterSeconds += f;
        tightSeconds += t;
        reloadingSeconds += r;
        state.SetIterationTime(f);
    }
    double bytes = static_cast<double>(state.iterations()) * static_cast<double>(document.size());
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["base_MiB/s"] = bytes / kMiB / tightSeconds;
    state.counters["reload_MiB/s"] = bytes / kMiB / reloadingSeconds;
    state.counters["ratio"] = filterSeconds / tightSeconds;
    state.counters["ratio_reload"] = filterSeconds / reloadingSeconds;

    // What the host sees of one conversion.
    gCounts = Counts{};
    OpenMemoryFile(&file, document.data(), document.size());
    ConvertDocument(&file, variant.stops);
    state.counters["chars"] = static_cast<double>(gCounts.chars);
    state.counters["reads"] = static_cast<double>(file.reads);
    state.counters["seeks"] = static_cast<double>(file.seeks);
}

struct Figures {
    double filterMiBs = 0;
    double baseMiBs = 0;
    double reloadMiBs = 0;
    double ratio = 0;
};

// Passes everything on to the console and keeps the figures of each
// benchmark: the medians when there are repetitions, else the one run's.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred) continue;
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            const std::string &name = run.run_name.function_name;
            if (!median && medians_.count(name)) continue;
            Figures figures;
            auto counter = [&](const char *key) {
                auto found = run.counters.find(key);
                return found == run.counters.end() ? 0.0 : found->second.value;
            };
            figures.filterMiBs = counter("bytes_per_second") / kMiB;
            figures.baseMiBs = counter("base_MiB/s");
            figures.reloadMiBs = counter("reload_MiB/s");
            figures.ratio = counter("ratio");
            (median ? medians_ : single_)[name] = figures;
        }
    }

    bool Get(const std::string &name, Figures *figures) const {
        for (const auto *map : {&medians_, &single_}) {
            auto found = map->find(name);
            if (found != map->end()) {
                *figures = found->second;
                return true;
            }
        }
        return false;
    }

private:
    std::map<std::string, Figures> medians_;
    std::map<std::string, Figures> single_;
};

// Prints the ratio table and the targets; returns the number missed.
int PrintSummary(const SummaryReporter &reporter) {
    int missed = 0;
    std::printf("\nfilter / tight baseline (time per document byte; lower is better)\n");
    std::printf("summary %-16s %6s %12s %10s %10s %7s %7s\n", "variant", "size", "filter MiB/s",
                "base MiB/s", "reload", "ratio", "target");
    for (const Variant &variant : kVariants) {
        std::map<std::size_t, double> ratios;
        for (std::size_t size : kSizes) {
            Figures figures;
            if (!reporter.Get(Name(variant, size), &figures)) continue;
            ratios[size] = figures.ratio;
            bool met = figures.ratio <= TargetRatio(variant);
            if (!met) ++missed;
            std::printf("summary %-16s %6s %12.0f %10.0f %10.0f %7.3f %6.2fx %s\n",
                        VariantName(variant).c_str(), SizeName(size).c_str(), figures.filterMiBs,
                        figures.baseMiBs, figures.reloadMiBs, figures.ratio, TargetRatio(variant),
                        met ? "met" : "MISSED");
        }
        if (ratios.count(kLinearFrom) && ratios.count(kLinearTo)) {
            double growth = ratios[kLinearTo] / ratios[kLinearFrom];
            bool met = growth <= kLinearSlack;
            if (!met) ++missed;
            std::printf("%-16s ratio at %s / ratio at %s = %.3f (target <= %.2f) %s\n",
                        VariantName(variant).c_str(), SizeName(kLinearTo).c_str(),
                        SizeName(kLinearFrom).c_str(), growth, kLinearSlack,
                        met ? "met" : "MISSED");
        }
    }
    std::printf("targets missed: %d\n", missed);
    return missed;
}

}  // namespace

int main(int argc, char **argv) {
    for (const Variant &variant : kVariants) {
        for (std::size_t size : kSizes) {
            benchmark::RegisterBenchmark(Name(variant, size).c_str(), ConversionBenchmark, variant,
                                         size)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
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
