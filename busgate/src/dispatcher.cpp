#include "dispatcher.h"

#include "platform.h"

#include <cstdlib>
#include <new>

namespace busgate {

namespace {
constexpr const char *kSection = "KERNELDLL";

// COUNT as the private-profile integer readers take it: leading digits, anything else 0.
uint32_t parseCount(const std::string &text)
{
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return value > 0 ? static_cast<uint32_t>(value) : 0;
}
} // namespace

Dispatcher::Dispatcher() : folder_(platform::libraryFolder())
{
    const auto countText = platform::readIniValue(configPath(), kSection, "COUNT", kCountChars);
    const uint32_t n = countText ? parseCount(*countText) : 0;
    if (n == 0) return;
    // A loader on this platform cannot refuse a library from its constructor; without memory
    // for the tables the library behaves as if no device type were declared.
    slots_.reset(new (std::nothrow) ModuleSlot[n]);
    if (slots_) count_ = n;
}

Dispatcher::~Dispatcher()
{
    for (uint32_t i = 0; i < count_; ++i) {
        if (slots_[i].loaded) {
            platform::unloadModule(slots_[i].handle);
            slots_[i] = ModuleSlot{};
        }
    }
}

std::string Dispatcher::configPath() const { return folder_ + "kerneldlls/kerneldll.ini"; }

bool Dispatcher::load(uint32_t type)
{
    const std::string key = std::to_string(type);
    const auto name = platform::readIniValue(configPath(), kSection, key.c_str(), kModuleChars);
    if (!name || name->empty()) {
        lastLoadError_ = "no module configured for device type " + key;
        setPending(VCI_ERR_NOT_LOADED);
        return false;
    }

    // The module beside BusGate wins over one of the same name elsewhere on the search path.
    std::string error;
    void *handle = platform::loadModule(folder_ + "kerneldlls/" + *name, error);
    if (handle == nullptr) handle = platform::loadModule(*name, error);
    if (handle == nullptr) {
        lastLoadError_ = error;
        setPending(VCI_ERR_NOT_LOADED);
        return false;
    }

    VciTable table;
    bool complete = true;
#define BUSGATE_RESOLVE(fname)                                                                          \
    table.fname = reinterpret_cast<PFN_VCI_##fname>(platform::findSymbol(handle, "VCI_" #fname));           \
    if (table.fname == nullptr) {                                                                       \
        complete = false;                                                                               \
        lastLoadError_ = *name + ": missing VCI_" #fname;                                               \
    }
    VCI_FUNCTION_LIST(BUSGATE_RESOLVE)
#undef BUSGATE_RESOLVE
    if (!complete) {
        // Calling through a missing entry would crash: refuse the module at load instead.
        platform::unloadModule(handle);
        setPending(VCI_ERR_NOT_LOADED);
        return false;
    }

    ModuleSlot &slot = slots_[type - 1];
    slot.fn = table;
    slot.handle = handle;
    slot.loaded = true;
    return true;
}

} // namespace busgate
