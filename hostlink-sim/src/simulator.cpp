// hostlink-sim: the device root with its adapters. Each adapter (AdapterImpl) serves its own
// folder; this keeps the names, makes and removes the folders, and keeps unplugged adapters
// inspectable.
#include "hostlinksim/simulator.h"

#include "adapterimpl.h"
#include "platform.h"

#include <map>
#include <mutex>
#include <stdexcept>

namespace hostlinksim {

namespace {

constexpr int kMaxChannels = 2;

} // namespace

// The first variable that is not empty decides. With only XDG_RUNTIME_DIR=/run/user/1000 the root
// is /run/user/1000/hostlink; with neither, user 1000 gets /tmp/hostlink-1000.
std::string defaultDeviceRoot()
{
    std::string root = platform::environment("HOSTLINK_DEVICE_ROOT");
    if (!root.empty()) return root;
    const std::string runtime = platform::environment("XDG_RUNTIME_DIR");
    if (!runtime.empty()) return runtime + "/hostlink";
    return "/tmp/hostlink-" + std::to_string(platform::userId());
}

struct Simulator::Impl
{
    std::string root;
    bool createdRoot = false; // removed again when empty after the last adapter
    std::mutex m;
    // Keyed by name and guarded by m. An unplugged adapter stays here until its name is plugged
    // again.
    std::map<std::string, std::unique_ptr<AdapterImpl>> adapters;
    // Adapters replaced by a new plug of the same name stay alive so references stay valid.
    std::vector<std::unique_ptr<AdapterImpl>> retired;
};

Simulator::Simulator(std::string deviceRoot) : d(std::make_unique<Impl>())
{
    d->root = std::move(deviceRoot);
}

Simulator::~Simulator()
{
    unplugAll();
}

const std::string &Simulator::deviceRoot() const
{
    return d->root;
}

Adapter &Simulator::plug(const AdapterConfig &config)
{
    // The name becomes one folder below the class folder, so anything that would lead elsewhere in
    // the tree is refused.
    if (config.name.empty() || config.name == "." || config.name == ".." ||
        config.name.find('/') != std::string::npos)
        throw std::invalid_argument("hostlink-sim: bad adapter name \"" + config.name + "\"");
    if (config.serialNumber.size() > 12 || config.hardwareType.size() > 12)
        throw std::invalid_argument("hostlink-sim: serial number and hardware type are at most 12 bytes");
    if (config.channelCount < 1 || config.channelCount > kMaxChannels)
        throw std::invalid_argument("hostlink-sim: an adapter has 1 or 2 channels");

    std::lock_guard<std::mutex> lk(d->m);
    auto it = d->adapters.find(config.name);
    if (it != d->adapters.end()) {
        if (it->second->plugged())
            throw std::runtime_error("hostlink-sim: adapter \"" + config.name + "\" is already plugged");
        d->retired.push_back(std::move(it->second));
        d->adapters.erase(it);
    }

    bool created = false;
    std::string error = platform::makeFolder(d->root, 0700, &created);
    // Only the first plug may find the root missing; later ones get created as false and must not
    // erase that memory.
    d->createdRoot = d->createdRoot || created;
    const std::string classFolder = d->root + "/" + kInterfaceClass;
    const std::string folder = classFolder + "/" + config.name;
    // Each step runs only while error is empty, so the first failure is the one reported.
    if (error.empty()) error = platform::makeFolder(classFolder, 0700);
    if (error.empty()) error = platform::makeFolder(folder, 0700);
    if (!error.empty()) throw std::runtime_error("hostlink-sim: " + error);

    auto adapter = std::make_unique<AdapterImpl>(config, folder);
    // Taken before the move, which leaves the local pointer null; the adapter itself stays at the
    // same address.
    Adapter &ref = *adapter;
    d->adapters[config.name] = std::move(adapter);
    return ref;
}

void Simulator::unplug(const std::string &name)
{
    std::lock_guard<std::mutex> lk(d->m);
    auto it = d->adapters.find(name);
    // The entry is kept, so adapter() still finds it and plug can reuse the name. An unknown name
    // is no error.
    if (it != d->adapters.end()) it->second->unplugNow();
    // Removal fails while the folder still holds anything, so adapters that remain keep it.
    platform::removeFolder(d->root + "/" + kInterfaceClass);
}

void Simulator::unplugAll()
{
    std::lock_guard<std::mutex> lk(d->m);
    for (auto &entry : d->adapters)
        entry.second->unplugNow();
    for (auto &adapter : d->retired)
        adapter->unplugNow();
    // The class folder goes with the last adapter; another provider's adapters keep it.
    platform::removeFolder(d->root + "/" + kInterfaceClass);
    // Comes after the class folder, since only an empty folder can be removed. A root that was
    // there before the first plug is left alone.
    if (d->createdRoot) platform::removeFolder(d->root);
}

Adapter *Simulator::adapter(const std::string &name)
{
    std::lock_guard<std::mutex> lk(d->m);
    auto it = d->adapters.find(name);
    // Unplugged adapters are returned too. The pointer stays good until the simulator is
    // destroyed, as a replaced adapter moves to retired.
    return it == d->adapters.end() ? nullptr : it->second.get();
}

} // namespace hostlinksim
