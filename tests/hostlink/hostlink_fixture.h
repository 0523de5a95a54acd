// Shared fixture: a fresh device root per test with the emulator presenting adapters in it,
// and the VCI functions of BusGate (which loads hostlink) to drive them.
#ifndef TST_HOSTLINK_FIXTURE_H
#define TST_HOSTLINK_FIXTURE_H

#include "hostlinksim/simulator.h"
#include "../vcitestutil.h"
#include "vci.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

inline constexpr uint32_t kUsb2 = VCI_DEV_USB2;
inline constexpr uint32_t kUsb1 = VCI_DEV_USB1;

class HostlinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/hostlink-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        setenv("HOSTLINK_DEVICE_ROOT", root_.c_str(), 1);
        sim_ = std::make_unique<hostlinksim::Simulator>(root_);
        // Error words belong to the module and outlive a test; start from none.
        VCI_ERR_INFO info;
        for (uint32_t i = 0; i < 8; ++i)
            for (uint32_t ch : {0u, 1u, VCI_DEVICE_CHANNEL})
                VCI_ReadErrInfo(kUsb2, i, ch, &info);
    }

    void TearDown() override
    {
        for (uint32_t i = 0; i < 8; ++i) {
            // Queues outlive a close; leave none behind for the next test.
            VCI_ClearBuffer(kUsb2, i, 0);
            VCI_ClearBuffer(kUsb2, i, 1);
            VCI_CloseDevice(kUsb2, i);
        }
        sim_.reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    hostlinksim::Adapter &plug(const std::string &name = "adapter0", uint16_t firmware = 0x0102)
    {
        hostlinksim::AdapterConfig cfg;
        cfg.name = name;
        cfg.firmwareVersion = firmware;
        cfg.unlimited = true; // bus timing is not the point here
        return sim_->plug(cfg);
    }

    // Opens the index, empties its queues, initialises both channels to accept everything at
    // 1 Mbit/s and starts them.
    void openStarted(uint32_t index = 0, uint32_t type = kUsb2)
    {
        ASSERT_EQ(VCI_OpenDevice(type, index, 0), 1u);
        VCI_INIT_CONFIG cfg{};
        cfg.AccCode = 0;
        cfg.MaskCode = 0xFFFFFFFF;
        cfg.Filter = 1;
        cfg.BTR0 = 0x00;
        cfg.BTR1 = 0x14;
        const uint32_t channels = type == kUsb1 ? 1 : 2;
        for (uint32_t ch = 0; ch < channels; ++ch) {
            VCI_ClearBuffer(type, index, ch);
            ASSERT_EQ(VCI_InitCAN(type, index, ch, &cfg), 1u);
            ASSERT_EQ(VCI_StartCAN(type, index, ch), 1u);
        }
    }

    // Collects frames until n have arrived or timeoutMs passed.
    std::vector<VCI_CAN_OBJ> receiveN(uint32_t index, uint32_t ch, std::size_t n, int timeoutMs = 3000)
    {
        std::vector<VCI_CAN_OBJ> got;
        VCI_CAN_OBJ buf[100];
        const auto start = Clock::now();
        while (got.size() < n && msSince(start) < timeoutMs) {
            const uint32_t k = VCI_Receive(kUsb2, index, ch, buf, 100, 20);
            got.insert(got.end(), buf, buf + k);
        }
        return got;
    }

    static uint32_t errorOf(uint32_t index, uint32_t ch, uint32_t type = kUsb2)
    {
        VCI_ERR_INFO info{};
        EXPECT_EQ(VCI_ReadErrInfo(type, index, ch, &info), 1u);
        return info.ErrCode;
    }

    // Commands the adapter received with the given code, in order.
    static std::vector<Bytes> commandsWithCode(const hostlinksim::Adapter &a, uint8_t code)
    {
        std::vector<Bytes> out;
        for (auto &c : a.commands())
            if (c.size() > 1 && c[1] == code) out.push_back(c);
        return out;
    }

    std::string root_;
    std::unique_ptr<hostlinksim::Simulator> sim_;
};

#endif
