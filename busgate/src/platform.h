// The operating-system calls BusGate needs, behind one small interface so that another
// platform's implementation can sit beside the POSIX one. Nothing else in BusGate includes an
// OS header. None of these entries takes a lock; BusGate takes none.
#ifndef BUSGATE_PLATFORM_H
#define BUSGATE_PLATFORM_H

#include <cstddef>
#include <optional>
#include <string>

namespace busgate::platform {

// Called once, at library load. Returns the folder that holds this library, with a trailing
// separator, or an empty string when the system cannot tell.
std::string libraryFolder();

// Called at load (for COUNT) and on each module load (for the key). Returns the first value of
// `key` in `section` of the INI file at `path` (names compared without regard to case), cut to
// at most `maxChars` characters; nothing when the file, the section or the key is missing.
std::optional<std::string> readIniValue(const std::string &path, const char *section, const char *key,
                                        std::size_t maxChars);

// Called from VCI_OpenDevice only. Loads a module by path (or by plain name through the
// system's search); returns its handle, or null with the loader's error text in `error`.
void *loadModule(const std::string &pathOrName, std::string &error);

// Called right after loadModule. Returns the address of an exported function, or null.
void *findSymbol(void *module, const char *name);

// Called when a module is refused and at library unload.
void unloadModule(void *module);

} // namespace busgate::platform

#endif
