#include "commands/batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include "common/error.h"
#include "common/paths.h"

namespace wmhost {

namespace {

// Shared by the workers and the progress display.
struct Progress {
    std::mutex mutex;
    std::condition_variable changed;
    size_t done = 0;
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

void DrawBar(Progress &p, size_t total, unsigned long long totalBytes, double seconds) {
    const int width = 30;
    int filled = total ? static_cast<int>(static_cast<double>(p.done) * width /
                                          static_cast<double>(total))
                       : width;
    char bar[width + 1];
    for (int i = 0; i < width; ++i) bar[i] = i < filled ? '#' : '-';
    bar[width] = '\0';
    double rate = seconds > 0 ? static_cast<double>(p.bytesDone) / seconds : 0;
    double left = rate > 0 ? static_cast<double>(totalBytes - p.bytesDone) / rate : 0;
    std::fprintf(stderr, "\r\033[K[%s] %zu/%zu files  %.1f MB/s  %d:%02d left", bar, p.done,
                 total, rate / 1e6, static_cast<int>(left) / 60, static_cast<int>(left) % 60);
    std::fflush(stderr);
    p.barShown = true;
}

}  // namespace

std::string OutputPathFor(const std::string &dir, const std::string &input, Format format) {
    std::string name = BaseName(input);
    std::string::size_type dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    std::string prefix = dir.empty() ? std::string(".") : dir;
    if (prefix.back() != '/') prefix += '/';
    return prefix + name + ExtensionOf(format);
}

int RunBatch(const FilterLibrary &filter, const CharTable &chars,
             const std::vector<std::string> &inputs, const BatchOptions &options) {
    if (mkdir(options.outputDir.c_str(), 0777) != 0 && errno != EEXIST) {
        int err = errno;
        throw HostError(Status::CannotWrite,
                        options.outputDir + ": cannot make the output directory: " +
                            ErrnoText(err));
    }
    struct stat st;
    if (stat(options.outputDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw HostError(Status::CannotWrite, options.outputDir + ": not a directory");

    // Output names are settled before any work starts, so that a clash is
    // reported the same way whatever order the workers run in.
    std::vector<std::string> outputs(inputs.size());
    std::vector<std::string> clash(inputs.size());
    std::map<std::string, size_t> taken;
    unsigned long long totalBytes = 0;
    std::vector<unsigned long long> sizes(inputs.size(), 0);
    for (size_t i = 0; i < inputs.size(); ++i) {
        outputs[i] = OutputPathFor(options.outputDir, inputs[i], options.render.format);
        auto it = taken.emplace(outputs[i], i);
        if (!it.second)
            clash[i] = inputs[i] + ": output " + outputs[i] + " would overwrite that of " +
                       inputs[it.first->second] + "; not converted";
        struct stat fs;
        if (stat(inputs[i].c_str(), &fs) == 0 && S_ISREG(fs.st_mode))
            sizes[i] = static_cast<unsigned long long>(fs.st_size);
        totalBytes += sizes[i];
    }

    Progress progress;
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (;;) {
            size_t i = next.fetch_add(1);
            if (i >= inputs.size()) return;
            std::string error = clash[i];
            if (error.empty()) {
                try {
                    ConvertFile(filter, chars, options.render, inputs[i], outputs[i]);
                } catch (const HostError &e) {
                    error = e.what();
                } catch (const std::exception &e) {
                    error = inputs[i] + ": " + e.what();
                }
            }
            std::lock_guard<std::mutex> lock(progress.mutex);
            ++progress.done;
            progress.bytesDone += sizes[i];
            if (!error.empty()) {
                ++progress.failed;
                ClearBar(progress);
                std::fprintf(stderr, "wordmarc: %s\n", error.c_str());
            }
            progress.changed.notify_all();
        }
    };

    unsigned jobs = options.jobs ? options.jobs : 1;
    if (jobs > inputs.size()) jobs = static_cast<unsigned>(inputs.size());
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (unsigned j = 0; j < jobs; ++j) threads.emplace_back(worker);
    {
        // The bar is drawn at most ten times a second.
        auto lastDraw = start - std::chrono::seconds(1);
        std::unique_lock<std::mutex> lock(progress.mutex);
        while (progress.done < inputs.size()) {
            progress.changed.wait_for(lock, std::chrono::milliseconds(100));
            auto now = std::chrono::steady_clock::now();
            if (options.progress && now - lastDraw >= std::chrono::milliseconds(100)) {
                std::chrono::duration<double> elapsed = now - start;
                DrawBar(progress, inputs.size(), totalBytes, elapsed.count());
                lastDraw = now;
            }
        }
        ClearBar(progress);
    }
    for (std::thread &t : threads) t.join();

    std::fprintf(stderr, "wordmarc: %zu of %zu files converted, %zu failed\n",
                 inputs.size() - progress.failed, inputs.size(), progress.failed);
    return progress.failed ? static_cast<int>(Status::NotWordMarc) : 0;
}

}  // namespace wmhost
