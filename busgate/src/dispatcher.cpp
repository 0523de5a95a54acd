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
    // for the page index the library behaves as if no device type were declared.
    const uint32_t pages = (n - 1) / kPageSlots + 1;
    pages_.reset(new (std::nothrow) std::atomic<Page *>[pages]);
    if (!pages_) return;
    for (uint32_t i = 0; i < pages; ++i) pages_[i].store(nullptr, std::memory_order_relaxed);
    count_ = n;
}

Dispatcher::~Dispatcher()
{
    const uint32_t pages = count_ == 0 ? 0 : (count_ - 1) / kPageSlots + 1;
    for (uint32_t p = 0; p < pages; ++p) {
        Page *page = pages_[p].load(std::memory_order_acquire);
        if (page == nullptr) continue;
        for (auto &entry : page->slots) {
            if (ModuleSlot *slot = entry.load(std::memory_order_acquire)) {
                platform::unloadModule(slot->handle);
                delete slot;
            }
        }
        delete page;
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

    // Published last, so a concurrent call sees either no module or a complete table.
    auto &pageEntry = pages_[(type - 1) / kPageSlots];
    Page *page = pageEntry.load(std::memory_order_acquire);
    ModuleSlot *slot = new (std::nothrow) ModuleSlot{table, handle};
    if (page == nullptr && slot != nullptr) {
        page = new (std::nothrow) Page;
        if (page != nullptr) {
            for (auto &entry : page->slots) entry.store(nullptr, std::memory_order_relaxed);
            pageEntry.store(page, std::memory_order_release);
        }
    }
    if (page == nullptr || slot == nullptr) {
        delete slot;
        platform::unloadModule(handle);
        lastLoadError_ = "out of memory";
        setPending(VCI_ERR_NOT_LOADED);
        return false;
    }
    page->slots[(type - 1) % kPageSlots].store(slot, std::memory_order_release);
    return true;
}

} // namespace busgate
