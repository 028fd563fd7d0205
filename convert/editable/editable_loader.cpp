// SPDX-License-Identifier: MIT
#include "convert/editable/editable_loader.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "convert/common/error.h"

namespace wordmarc::convert {

namespace {

struct Loaded {
    const EditableModule *module = nullptr;
    std::string error;
};

#ifdef WORDMARC_EDITABLE_BESIDE_LIBRARY
// The module of a shared library lies in <its directory>/
// WORDMARC_EDITABLE_BESIDE_LIBRARY, found from where the library itself
// was loaded: an installed tree and the build tree both hold it there, and
// a program that embeds the library needs no path of its own.  "" with
// `error` set where the library's own file cannot be told.
std::string ModulePath(std::string *error) {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&LoadEditable), &info) || !info.dli_fname ||
        !*info.dli_fname) {
        *error = "cannot find the library's own file, beside which the module lies";
        return std::string();
    }
    char resolved[PATH_MAX];
    if (!realpath(info.dli_fname, resolved)) {
        *error = std::string("cannot find the library's own directory (") + info.dli_fname + ": " +
                 ErrnoText(errno) + ")";
        return std::string();
    }
    std::string path(resolved);
    size_t slash = path.rfind('/');
    return path.substr(0, slash == 0 ? 1 : slash) + "/" WORDMARC_EDITABLE_BESIDE_LIBRARY;
}
#else
constexpr char kSelf[] = "/proc/self/exe";

// The directory of the running executable, from the kernel's link to it;
// "" with `error` set where there is none (no /proc).  Never the current
// directory: a module found relative to it would be whatever lies there.
std::string ExecutableDirectory(std::string *error) {
    char buffer[PATH_MAX];
    ssize_t n = readlink(kSelf, buffer, sizeof buffer - 1);
    if (n <= 0 || buffer[0] != '/') {
        *error = std::string("cannot find the tool's own directory, where the module lies (") +
                 kSelf + ": " + ErrnoText(n < 0 ? errno : ENOENT) + ")";
        return std::string();
    }
    std::string path(buffer, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return path.substr(0, slash == 0 ? 1 : slash);
}

// The module of the tool lies at WORDMARC_EDITABLE_MODULE from its
// directory.
std::string ModulePath(std::string *error) {
    const std::string dir = ExecutableDirectory(error);
    return dir.empty() ? dir : dir + "/" WORDMARC_EDITABLE_MODULE;
}
#endif

Loaded Load() {
    Loaded loaded;
    const std::string path = ModulePath(&loaded.error);
    if (path.empty()) return loaded;
    // RTLD_LOCAL keeps the module's libraries out of the tool's symbol
    // lookups; the module is never unloaded.
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *why = dlerror();
        loaded.error = why ? why : path + ": cannot be loaded";
        return loaded;
    }
    void *symbol = dlsym(handle, kEditableModuleSymbol);
    if (!symbol) {
        loaded.error = path + ": lacks " + kEditableModuleSymbol;
        return loaded;
    }
    loaded.module = reinterpret_cast<EditableModuleEntry>(symbol)();
    return loaded;
}

}  // namespace

const EditableModule &LoadEditable(const std::string &command) {
    // Loaded once, also when a batch's workers ask at the same time.
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] { loaded = Load(); });
    if (!loaded.module)
        throw HostError(Status::FilterProblem,
                        command + ": cannot load the editable formats: " + loaded.error);
    return *loaded.module;
}

}  // namespace wordmarc::convert
