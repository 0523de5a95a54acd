// For the send tab's tests: a two-channel adapter emulated in-process whose channels share one
// bus, in a fresh device root, opened and started through the real device path.
#ifndef SENDTABFIXTURE_H
#define SENDTABFIXTURE_H

#include "devcan.h"
#include "hostlinksim/simulator.h"
#include "vci.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class SendTabBus
{
public:
    static constexpr unsigned long kType = VCI_DEV_USB2;

    // Plugs the adapter and opens the device; channels are initialised, not started.
    bool open()
    {
        if (!m_root.isValid()) return false;
        qputenv("HOSTLINK_DEVICE_ROOT", m_root.path().toUtf8());
        m_sim = std::make_unique<hostlinksim::Simulator>(m_root.path().toStdString());
        hostlinksim::AdapterConfig untimed;
        untimed.unlimited = true; // the send tab's tests are not about bus timing
        m_adapter = &m_sim->plug(untimed);
        DevCan &dev = DevCan::instance();
        if (dev.openDevice(kType, 0, 0) != 1) return false;
        VCI_INIT_CONFIG config{};
        config.MaskCode = 0xFFFFFFFF;
        config.Filter = 1;
        config.BTR0 = 0x00;
        config.BTR1 = 0x1C;
        return dev.initCAN(0, &config) == 1 && dev.initCAN(1, &config) == 1;
    }

    // Starts both channels with nothing left over from an earlier test in channel 1's queue.
    bool start()
    {
        DevCan &dev = DevCan::instance();
        const bool started = dev.StartCAN(0) == 1 && dev.StartCAN(1) == 1;
        dev.clearBuffer(1);
        received();
        return started;
    }

    void close()
    {
        DevCan &dev = DevCan::instance();
        dev.ResetCAN(0);
        dev.ResetCAN(1);
        dev.clearBuffer(0);
        dev.clearBuffer(1);
        dev.closeDevice();
        m_sim.reset();
        m_adapter = nullptr;
    }

    hostlinksim::Adapter &adapter() { return *m_adapter; }

    // Takes whatever channel 1 has received since the last call.
    QList<VCI_CAN_OBJ> received()
    {
        QList<VCI_CAN_OBJ> frames;
        VCI_CAN_OBJ buffer[100];
        DevCan &dev = DevCan::instance();
        while (dev.getReceiveNum(1) > 0) {
            const unsigned long n = dev.Receive(1, buffer, 100, 0);
            if (n == 0 || n > 100) break;
            for (unsigned long i = 0; i < n; ++i)
                frames << buffer[i];
        }
        return frames;
    }

private:
    QTemporaryDir m_root;
    std::unique_ptr<hostlinksim::Simulator> m_sim;
    hostlinksim::Adapter *m_adapter = nullptr;
};

#endif
