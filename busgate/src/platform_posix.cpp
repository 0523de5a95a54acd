#include "platform.h"

#include <dlfcn.h>
#include <ini.h>
#include <strings.h>

namespace busgate::platform {

std::string libraryFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&libraryFolder), &info) == 0 || info.dli_fname == nullptr) return {};
    std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return "./";
    return path.substr(0, slash + 1);
}

namespace {
struct IniQuery
{
    const char *section;
    const char *key;
    std::optional<std::string> value;
};

int onIniEntry(void *user, const char *section, const char *name, const char *value)
{
    auto *q = static_cast<IniQuery *>(user);
    // Like the private-profile readers, the first occurrence of a key wins.
    if (!q->value && strcasecmp(section, q->section) == 0 && strcasecmp(name, q->key) == 0) q->value = value;
    return 1;
}
} // namespace

std::optional<std::string> readIniValue(const std::string &path, const char *section, const char *key,
                                        std::size_t maxChars)
{
    IniQuery q{section, key, std::nullopt};
    // A line that does not parse is skipped by the reader; what parsed still counts.
    if (ini_parse(path.c_str(), onIniEntry, &q) < 0) return std::nullopt;
    if (q.value && q.value->size() > maxChars) q.value->resize(maxChars);
    return q.value;
}

void *loadModule(const std::string &pathOrName, std::string &error)
{
    void *handle = dlopen(pathOrName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char *text = dlerror();
        error = text != nullptr ? text : "unknown loader error";
    }
    return handle;
}

void *findSymbol(void *module, const char *name) { return dlsym(module, name); }

void unloadModule(void *module)
{
    if (module != nullptr) dlclose(module);
}

} // namespace busgate::platform
