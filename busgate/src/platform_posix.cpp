/*
 * Wraps dladdr and the dl* loader functions, and reads an INI file whole on each call before
 * handing its text to profileValue.
 */
#include "platform.h"
#include "profile.h"

#include <dlfcn.h>
#include <fstream>
#include <iterator>

namespace busgate::platform {

std::string libraryFolder()
{
    Dl_info info{};
    // The address asked about lies in this code, so dladdr names this library and not the host
    // program.
    if (dladdr(reinterpret_cast<void *>(&libraryFolder), &info) == 0 || info.dli_fname == nullptr) return {};
    std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return "./";
    return path.substr(0, slash + 1);
}

std::optional<std::string> readIniValue(const std::string &path, const char *section, const char *key,
                                        std::size_t maxChars)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto value = profileValue(text, section, key);
    if (value && value->size() > maxChars) value->resize(maxChars);
    return value;
}

void *loadModule(const std::string &pathOrName, std::string &error)
{
    // RTLD_NOW makes an unresolved function fail here, not at its first call; RTLD_LOCAL keeps one
    // module's symbols from resolving another's.
    void *handle = dlopen(pathOrName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // dlerror clears the message as it returns it, so it is read once.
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
