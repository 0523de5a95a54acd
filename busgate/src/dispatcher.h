// BusGate's per-process state: the device types its configuration declares, the kernel module
// serving each loaded type as one table of the fourteen functions, and the pending error.
#ifndef BUSGATE_DISPATCHER_H
#define BUSGATE_DISPATCHER_H

#include "vci.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace busgate {

// The fourteen functions of one kernel module, resolved all or nothing.
struct VciTable
{
#define BUSGATE_TABLE_ENTRY(name) PFN_VCI_##name name = nullptr;
    VCI_FUNCTION_LIST(BUSGATE_TABLE_ENTRY)
#undef BUSGATE_TABLE_ENTRY
};

struct ModuleSlot
{
    VciTable fn;
    void *handle = nullptr;
};

class Dispatcher
{
public:
    static constexpr std::size_t kCountChars = 9;   // COUNT is read into 10 characters
    static constexpr std::size_t kModuleChars = 259; // a module name has at most 259

    Dispatcher();
    ~Dispatcher(); // unloads every loaded module
    Dispatcher(const Dispatcher &) = delete;
    Dispatcher &operator=(const Dispatcher &) = delete;

    // The slot of device type n when it is in range and loaded; otherwise null, with the
    // pending error set to 0x1000 (out of range) or 0x2000 (not loaded).
    const VciTable *loadedModule(uint32_t type)
    {
        if (!inRange(type)) {
            pending_.store(VCI_ERR_DEVICE_TYPE, std::memory_order_relaxed);
            return nullptr;
        }
        const ModuleSlot *slot = slotOf(type);
        if (slot == nullptr) {
            pending_.store(VCI_ERR_NOT_LOADED, std::memory_order_relaxed);
            return nullptr;
        }
        return &slot->fn;
    }

    bool inRange(uint32_t type) const { return type != 0 && type <= count_; }
    bool isLoaded(uint32_t type) const { return inRange(type) && slotOf(type) != nullptr; }

    // Loads the module of an in-range type on its first open; false (pending 0x2000) when the
    // type has no entry, the module cannot be loaded or lacks one of the fourteen functions.
    bool load(uint32_t type);

    void clearPending() { pending_.store(0, std::memory_order_relaxed); }
    void setPending(uint32_t code) { pending_.store(code, std::memory_order_relaxed); }
    uint32_t takePending() { return pending_.exchange(0, std::memory_order_relaxed); }

    // The loader's text for the last module that failed to load, for a debugger's eyes.
    const std::string &lastLoadError() const { return lastLoadError_; }

private:
    // COUNT may be huge while a process loads a handful of types: the slots live in pages of
    // kPageSlots, a page made when a type in it is first loaded, a slot when its type is.
    static constexpr uint32_t kPageSlots = 1024;
    struct Page
    {
        std::atomic<ModuleSlot *> slots[kPageSlots];
    };

    const ModuleSlot *slotOf(uint32_t type) const
    {
        const Page *page = pages_[(type - 1) / kPageSlots].load(std::memory_order_acquire);
        return page ? page->slots[(type - 1) % kPageSlots].load(std::memory_order_acquire) : nullptr;
    }
    std::string configPath() const;

    std::string folder_;
    uint32_t count_ = 0;
    std::unique_ptr<std::atomic<Page *>[]> pages_;
    std::atomic<uint32_t> pending_{0};
    std::string lastLoadError_;
};

} // namespace busgate

#endif
