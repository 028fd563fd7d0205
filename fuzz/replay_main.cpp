// SPDX-License-Identifier: MIT
// Runs a fuzz target's entry function over files and directories of inputs,
// without libFuzzer, so that the regression corpus replays in any build.
//   replay [--may-be-empty DIR] PATH...
// Exit status 0 when every input ran; a failed check aborts.  A path that
// does not exist, a directory without inputs (unless it follows
// --may-be-empty) or no input at all fails the replay, so that a corpus
// moved away or left empty cannot pass as replayed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace fs = std::filesystem;

namespace {

constexpr const char *kMayBeEmptyOption = "--may-be-empty";

bool RunFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return true;
}

// The inputs of a directory, in name order; hidden files (.keep) are not inputs.
std::vector<fs::path> DirectoryInputs(const fs::path &dir) {
    std::vector<fs::path> inputs;
    for (const auto &entry : fs::directory_iterator(dir)) {
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') {
            inputs.push_back(entry.path());
        }
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

}  // namespace

int main(int argc, char **argv) {
    int files = 0;
    bool ok = true;
    bool may_be_empty = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], kMayBeEmptyOption) == 0) {
            may_be_empty = true;
            continue;
        }
        fs::path arg(argv[i]);
        std::error_code error;
        if (fs::is_directory(arg, error)) {
            std::vector<fs::path> inputs = DirectoryInputs(arg);
            if (inputs.empty() && !may_be_empty) {
                std::fprintf(stderr, "replay: %s holds no input\n", arg.c_str());
                ok = false;
            }
            for (const fs::path &input : inputs) {
                ok = RunFile(input) && ok;
                ++files;
            }
        } else if (!fs::exists(arg, error)) {
            std::fprintf(stderr, "replay: %s does not exist\n", arg.c_str());
            ok = false;
        } else {
            ok = RunFile(arg) && ok;
            ++files;
        }
        may_be_empty = false;
    }
    if (files == 0) {
        std::fprintf(stderr, "replay: no input given\n");
        ok = false;
    }
    std::printf("replay: %d inputs\n", files);
    return ok ? 0 : 1;
}
