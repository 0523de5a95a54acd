// The real device chain for tests and benchmarks: BusGate, hostlink and the emulator
// in this process, under a device root of its own.
#ifndef SIMFIXTURE_H
#define SIMFIXTURE_H

#include "devcan.h"
#include <hostlinksim/simulator.h>
#include <memory>
#include <QTemporaryDir>

class SimDevice
{
public:
    // One two-channel adapter, both channels on one bus, under a fresh device root.
    // Without bus timing unless asked: most tests are not about the bus.
    static hostlinksim::AdapterConfig untimed()
    {
        hostlinksim::AdapterConfig c;
        c.unlimited = true;
        return c;
    }
    explicit SimDevice(const hostlinksim::AdapterConfig &config = untimed())
    {
        qputenv("HOSTLINK_DEVICE_ROOT", m_root.path().toLocal8Bit());
        m_sim = std::make_unique<hostlinksim::Simulator>(m_root.path().toStdString());
        m_adapter = &m_sim->plug(config);
    }

    hostlinksim::Simulator &sim() { return *m_sim; }
    hostlinksim::Adapter &adapter() { return *m_adapter; }
    bool rootReady() const { return m_root.isValid(); }

    static VCI_INIT_CONFIG config(uint8_t btr0 = 0x00, uint8_t btr1 = 0x14)
    {
        VCI_INIT_CONFIG c{};
        c.AccCode = 0;
        c.MaskCode = 0xFFFFFFFF;
        c.Filter = 1;
        c.BTR0 = btr0;
        c.BTR1 = btr1;
        c.Mode = 0;
        return c;
    }

    // Opens device type 4, index 0, and initialises and starts both channels.
    static bool openAndStart(uint8_t btr0 = 0x00, uint8_t btr1 = 0x14)
    {
        DevCan &dev = DevCan::instance();
        if (dev.openDevice(VCI_DEV_USB2, 0, 0) != 1) return false;
        for (unsigned long ch = 0; ch < 2; ++ch) {
            VCI_INIT_CONFIG c = config(btr0, btr1);
            if (dev.initCAN(ch, &c) != 1 || dev.StartCAN(ch) != 1) return false;
        }
        return true;
    }

private:
    QTemporaryDir m_root;
    std::unique_ptr<hostlinksim::Simulator> m_sim;
    hostlinksim::Adapter *m_adapter = nullptr;
};

#endif
