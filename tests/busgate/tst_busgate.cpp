// BusGate's dispatch rules. BusGate reads COUNT once at load, so every configuration gets its
// own copy of libbusgate.so in a folder of its own, with its own kerneldlls/.
#include "fakemodule.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// A copy of BusGate with a configuration and modules of the test's choosing.
class Gate
{
public:
    // ini: the configuration text, or nothing for no file; modules: file names to place in
    // kerneldlls/ as copies of the fake module (name → source library).
    Gate(std::optional<std::string> ini, std::vector<std::pair<std::string, std::string>> modules = {})
    {
        // mkdtemp writes the folder's final name over the X's, so the template has to be a
        // writable array.
        char tmpl[] = "/tmp/busgate-test-XXXXXX";
        if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
        dir_ = tmpl;
        fs::create_directories(dir_ / "kerneldlls");
        // The copy is a file of its own, so the loader maps it separately and each Gate gets fresh
        // BusGate globals. Configuration and modules must be in place before the dlopen below.
        fs::copy_file(BUSGATE_LIB, dir_ / "libbusgate.so");
        if (ini) std::ofstream(dir_ / "kerneldlls" / "kerneldll.ini") << *ini;
        for (const auto &[name, source] : modules) fs::copy_file(source, dir_ / "kerneldlls" / name);
        // RTLD_LOCAL keeps this copy's VCI_ names out of the global scope; other gates and the
        // fake modules export the same ones.
        handle_ = dlopen((dir_ / "libbusgate.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) throw std::runtime_error(dlerror());
// Fills the member pointers declared by GATE_MEMBER from the same list: OpenDevice, for one, gets
// the address of VCI_OpenDevice in this copy.
#define GATE_RESOLVE(n) n = reinterpret_cast<PFN_VCI_##n>(dlsym(handle_, "VCI_" #n));
        VCI_FUNCTION_LIST(GATE_RESOLVE)
#undef GATE_RESOLVE
    }
    ~Gate()
    {
        // The function pointers of this Gate dangle from here on, so nothing taken from them may
        // outlive it.
        dlclose(handle_);
        fs::remove_all(dir_);
    }

    // The state of a module copy placed in this gate's kerneldlls/.
    FakeState *module(const std::string &name) const
    {
        // RTLD_NOLOAD finds the file only if it is loaded already. A null result therefore means
        // that BusGate does not hold the module, and asking does not load it.
        void *h = dlopen((dir_ / "kerneldlls" / name).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!h) return nullptr;
        auto state = reinterpret_cast<FakeState *(*)()>(dlsym(h, "fake_state"))();
        // Gives back the reference taken above, so that BusGate's own handle decides how long the
        // module lives. The returned state is valid only while the module stays loaded.
        dlclose(h);
        return state;
    }

    // The pending error as the analyser reads it: ErrInfo for an in-range type.
    uint32_t errorFor(uint32_t type)
    {
        // The preset 0xDEAD would show up in the result if ReadErrInfo left the record alone.
        // Reading also uses up a pending error; with none pending and the type loaded, the call
        // reaches the module and is recorded there as fErr.
        VCI_ERR_INFO info{0xDEAD, {1, 2, 3, 4}};
        ReadErrInfo(type, 0, 0, &info);
        return info.ErrCode;
    }

    const fs::path &dir() const { return dir_; }

// Declares one function pointer per listed function under its name without VCI_, which lets tests
// write g.StartCAN(4, 0, 0).
#define GATE_MEMBER(n) PFN_VCI_##n n = nullptr;
    VCI_FUNCTION_LIST(GATE_MEMBER)
#undef GATE_MEMBER

private:
    fs::path dir_;
    void *handle_ = nullptr;
};

// Builds the text with CRLF line ends: iniWith(21, {{4, "libfake.so"}}) gives the section line,
// COUNT=21 and 4=libfake.so. Keys are written in the order given, and an empty value leaves "5=".
std::string iniWith(int count, const std::vector<std::pair<int, std::string>> &keys)
{
    std::string s = "[KERNELDLL]\r\nCOUNT=" + std::to_string(count) + "\r\n";
    for (const auto &[k, v] : keys) s += std::to_string(k) + "=" + v + "\r\n";
    return s;
}

// The usual module list for a Gate: one copy of the fake, named libfake.so.
const std::vector<std::pair<std::string, std::string>> kFake = {{"libfake.so", FAKE_MODULE}};

// Calls function `fn` with type `t` and harmless arguments; returns the result.
uint32_t callAny(Gate &g, FakeFn fn, uint32_t t)
{
    // These buffers live only for this call, so the pointers a module records from here must not
    // be followed later.
    VCI_INIT_CONFIG cfg{};
    VCI_BOARD_INFO board{};
    VCI_CAN_STATUS status{};
    VCI_CAN_OBJ frames[2]{};
    uint8_t data[8]{};
    switch (fn) {
    case fOpen: return g.OpenDevice(t, 0, 0);
    case fClose: return g.CloseDevice(t, 0);
    case fInit: return g.InitCAN(t, 0, 0, &cfg);
    case fBoard: return g.ReadBoardInfo(t, 0, &board);
    // Not forwarded: reading would use up the pending error that the callers check after each
    // call.
    case fErr: return 0;
    case fStatus: return g.ReadCANStatus(t, 0, 0, &status);
    case fGetRef: return g.GetReference(t, 0, 0, 1, data);
    case fSetRef: return g.SetReference(t, 0, 0, 1, data);
    case fNum: return g.GetReceiveNum(t, 0, 0);
    case fClear: return g.ClearBuffer(t, 0, 0);
    case fStart: return g.StartCAN(t, 0, 0);
    case fReset: return g.ResetCAN(t, 0, 0);
    case fTx: return g.Transmit(t, 0, 0, frames, 2);
    case fRx: return g.Receive(t, 0, 0, frames, 2, 0);
    }
    return 0;
}

// ReadErrInfo is left out because it reports errors instead of raising one for the loops below to
// check.
const FakeFn kAllButErrInfo[] = {fOpen, fClose, fInit, fBoard, fStatus, fGetRef, fSetRef,
                                 fNum, fClear, fStart, fReset, fTx, fRx};

} // namespace

TEST(BusGateConfig, NoConfigurationFileMeansNoDeviceTypes)
{
    // Without the file the number of types N is 0, so even type 4 is out of range. ReadErrInfo
    // then returns 0 but still fills in the code.
    Gate g(std::nullopt);
    EXPECT_EQ(g.OpenDevice(4, 0, 0), 0u);
    VCI_ERR_INFO info{};
    EXPECT_EQ(g.ReadErrInfo(4, 0, 0, &info), 0u); // type 4 is above N = 0
    EXPECT_EQ(info.ErrCode, 0x1000u);
}

TEST(BusGateConfig, CountTextIsReadAsTheLeadingNumber)
{
    struct Case
    {
        const char *count;
        uint32_t inRange, outOfRange;
    } cases[] = {{"21", 21, 22}, {"0021", 21, 22}, {"3 types", 3, 4}, {"none", 0, 1}, {"-4", 0, 1}};
    // Each text is probed on both sides of the limit it should give: "3 types" makes N = 3, so
    // type 3 yields 0x2000 (known, not loaded) and type 4 yields 0x1000.
    for (const auto &c : cases) {
        Gate g(std::string("[kerneldll]\ncount=") + c.count + "\n");
        SCOPED_TRACE(c.count);
        // "none" and "-4" give N = 0, which leaves no type in range to probe.
        if (c.inRange) {
            EXPECT_EQ(g.StartCAN(c.inRange, 0, 0), 0u);
            EXPECT_EQ(g.errorFor(c.inRange), 0x2000u); // in range, just not loaded
        }
        EXPECT_EQ(g.StartCAN(c.outOfRange, 0, 0), 0u);
        VCI_ERR_INFO info{};
        EXPECT_EQ(g.ReadErrInfo(c.outOfRange, 0, 0, &info), 0u);
        EXPECT_EQ(info.ErrCode, 0x1000u);
    }
}

TEST(BusGateConfig, ReadAsAPrivateProfile)
{
    const std::string longName = std::string(240, 'm') + ".so"; // 243 of the 259 allowed
    // The two leading characters and 197 dashes make 199, so a reader that splits lines there
    // would see 4=libnone.so as a key of its own.
    const std::string longComment = "; " + std::string(197, '-') + "4=libnone.so"; // tail past 199
    struct Case
    {
        const char *what;
        std::string ini;
        std::string module; // file name the entry of type 4 should load
    } cases[] = {
        {"long module name", iniWith(21, {{4, longName}}), longName},
        {"long comment line", "[KERNELDLL]\r\n" + longComment + "\r\nCOUNT=21\r\n4=libfake.so\r\n", "libfake.so"},
        {"indented key, blanks around", "[KERNELDLL]\nCOUNT=21\n  3 = libother.so\n   4 =  libfake.so  \n", "libfake.so"},
        {"names without case", "[kernelDll]\ncount=21\n4=libfake.so\n", "libfake.so"},
        {"comments are never keys", "[KERNELDLL]\n;4=libnone.so\n# 4=libnone.so\nCOUNT=21\n4=libfake.so\n", "libfake.so"},
        {"quoted value", "[KERNELDLL]\nCOUNT=21\n4=\"libfake.so\"\n", "libfake.so"},
        {"other sections ignored", "[OTHER]\n4=libnone.so\n[KERNELDLL]\nCOUNT=21\n4=libfake.so\n", "libfake.so"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Only the expected file is placed in the folder. An entry wrongly read as libnone.so or
        // libother.so would fail to load and leave 0x2000.
        Gate g(c.ini, {{c.module, FAKE_MODULE}});
        EXPECT_EQ(g.OpenDevice(4, 0, 0), 0u); // the fake's open result
        // A refused open returns 0 just as the fake does, so this code is what tells the two
        // apart.
        EXPECT_EQ(g.errorFor(4), 0u) << "type 4 loaded";
        EXPECT_NE(g.module(c.module), nullptr);
    }
}

namespace {
// The second field of statm counts resident pages of the whole process; with 4096-byte pages, 1000
// pages give 4000 KiB. Only the difference between two readings is of use.
long residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}
} // namespace

TEST(BusGateConfig, AHugeCountCostsMemoryOnlyForTypesLoaded)
{
    const long before = residentKiB();
    Gate g(iniWith(2000000, {{2000000, "libfake.so"}}), kFake);
    // 16 MiB over 2000000 types is about 8 bytes each, so a resident record per type holding a
    // file name would break the limit.
    EXPECT_LT(residentKiB() - before, 16 * 1024) << "KiB resident after loading BusGate";
    EXPECT_EQ(g.StartCAN(1999999, 0, 0), 0u);
    EXPECT_EQ(g.errorFor(1999999), 0x2000u) << "in range, not loaded";
    g.OpenDevice(2000000, 0, 0);
    EXPECT_EQ(g.errorFor(2000000), 0u);
    // The last call is the ReadErrInfo made by errorFor. The type is too large for 16 bits and
    // must arrive whole.
    EXPECT_EQ(g.module("libfake.so")->calls.back().type, 2000000u);
    EXPECT_EQ(g.StartCAN(2000001, 0, 0), 0u);
    EXPECT_EQ(g.errorFor(2000001), 0x1000u);
}

TEST(BusGateDispatch, TypeOutOfRangeFailsEveryFunctionWith0x1000)
{
    Gate g(iniWith(21, {{4, "libfake.so"}}), kFake);
    // The valid types are 1 to 21, so 0 and 22 are the nearest values outside.
    for (uint32_t type : {0u, 22u}) {
        for (FakeFn fn : kAllButErrInfo) {
            SCOPED_TRACE(testing::Message() << "type " << type << " function " << fn);
            EXPECT_EQ(callAny(g, fn, type), 0u);
            // Asked through type 4 although the failing call named another type: the pending error
            // belongs to the gate, not to a type. Reading it clears it, so each function has to
            // raise its own.
            EXPECT_EQ(g.errorFor(4), 0x1000u);
        }
    }
    VCI_ERR_INFO info{};
    EXPECT_EQ(g.ReadErrInfo(22, 0, 0, &info), 0u);
    EXPECT_EQ(info.ErrCode, 0x1000u);
    // With nothing pending and no module loaded, ReadErrInfo must leave the record as it is, which
    // this mark makes visible.
    info.ErrCode = 0xDEAD;
    EXPECT_EQ(g.ReadErrInfo(4, 0, 0, &info), 0u) << "the out-of-range read cleared the pending error";
    EXPECT_EQ(info.ErrCode, 0xDEADu);
}

TEST(BusGateDispatch, CallBeforeAnyOpenFailsWith0x2000ButCloseSucceeds)
{
    Gate g(iniWith(21, {{4, "libfake.so"}}), kFake);
    for (FakeFn fn : kAllButErrInfo) {
        // An open would load the module and end the state under test.
        if (fn == fOpen) continue;
        SCOPED_TRACE(fn);
        // Closing a type that is not loaded counts as success and raises no error, unlike the
        // other calls here.
        if (fn == fClose) {
            EXPECT_EQ(g.CloseDevice(4, 0), 1u);
            VCI_ERR_INFO info{0xDEAD, {}};
            EXPECT_EQ(g.ReadErrInfo(4, 0, 0, &info), 0u) << "nothing pending, module not loaded";
            continue;
        }
        EXPECT_EQ(callAny(g, fn, 4), 0u);
        EXPECT_EQ(g.errorFor(4), 0x2000u);
    }
    EXPECT_EQ(g.module("libfake.so"), nullptr) << "nothing but an open loads a module";
}

TEST(BusGateDispatch, MissingKeyEmptyKeyAndMissingFileFailOpenWith0x2000)
{
    Gate g(iniWith(21, {{4, "libfake.so"}, {5, ""}, {6, "libabsent.so"}}), kFake);
    // Type 13 has no key, type 5 an empty value and type 6 names a file that does not exist.
    for (uint32_t type : {13u, 5u, 6u}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(g.OpenDevice(type, 0, 0), 0u);
        VCI_ERR_INFO info{};
        // For a type in range ReadErrInfo returns 1 with the pending error; for one out of range
        // it returns 0.
        EXPECT_EQ(g.ReadErrInfo(type, 0, 0, &info), 1u);
        EXPECT_EQ(info.ErrCode, 0x2000u);
        EXPECT_EQ(g.StartCAN(type, 0, 0), 0u) << "a failed load leaves the type not loaded";
    }
}

TEST(BusGateDispatch, ReadErrInfoReportsPendingOnceThenAsksTheModule)
{
    Gate g(iniWith(21, {{4, "libfake.so"}}), kFake);
    ASSERT_EQ(g.OpenDevice(4, 0, 0), 0u) << "the fake's open result is 0 by default";
    FakeState *m = g.module("libfake.so");
    ASSERT_NE(m, nullptr);
    // Set in the module beforehand, so that the first read below shows which source wins: the
    // gate's own pending 0x1000 comes before the module's 0x4000.
    m->errCode = 0x4000;

    EXPECT_EQ(g.StartCAN(22, 0, 0), 0u);
    // The nines show that ErrData is zeroed along with the code being set.
    VCI_ERR_INFO info{0, {9, 9, 9, 9}};
    EXPECT_EQ(g.ReadErrInfo(4, 0, 1, &info), 1u);
    EXPECT_EQ(info.ErrCode, 0x1000u);
    EXPECT_EQ(std::memcmp(info.ErrData, "\0\0\0\0", 4), 0);
    EXPECT_TRUE(m->calls.back().fn == fOpen) << "a pending error is answered without the module";

    // From here the return value is the module's own, which would be 0 without this line.
    m->results[fErr] = 1;
    EXPECT_EQ(g.ReadErrInfo(4, 0, 1, &info), 1u);
    EXPECT_EQ(info.ErrCode, 0x4000u);
    EXPECT_EQ(m->calls.back().fn, fErr);
    EXPECT_EQ(g.ReadErrInfo(4, 0, 1, &info), 1u);
    EXPECT_EQ(info.ErrCode, 0u) << "the module's code is cleared by reading";
}

TEST(BusGateDispatch, InitCanLeavesAPendingErrorPending)
{
    Gate g(iniWith(21, {{4, "libfake.so"}}), kFake);
    g.OpenDevice(4, 0, 0);
    // A result of 1 tells a call that reached the module from one the gate refused with 0.
    g.module("libfake.so")->results[fInit] = 1;
    EXPECT_EQ(g.OpenDevice(13, 0, 0), 0u); // pending 0x2000
    VCI_INIT_CONFIG cfg{};
    EXPECT_EQ(g.InitCAN(4, 0, 0, &cfg), 1u);
    EXPECT_EQ(g.errorFor(4), 0x2000u);
    EXPECT_EQ(g.OpenDevice(13, 0, 0), 0u);
    // The 0 is the fake's preset result, not a failure; type 4 is loaded, so the call itself
    // raises nothing and the 0x2000 from type 13 is gone.
    EXPECT_EQ(g.StartCAN(4, 0, 0), 0u) << "any other call clears it first";
    VCI_ERR_INFO info{};
    g.ReadErrInfo(4, 0, 0, &info);
    EXPECT_EQ(info.ErrCode, 0u);
}

TEST(BusGateDispatch, ReadCanStatusZeroesTheRecordFirst)
{
    Gate g(iniWith(21, {{4, "libfake.so"}}), kFake);
    VCI_CAN_STATUS status;
    std::memset(&status, 0xAA, sizeof status);
    // The record is zeroed even though the call fails because type 4 is not loaded yet.
    EXPECT_EQ(g.ReadCANStatus(4, 0, 0, &status), 0u);
    EXPECT_EQ(std::memcmp(&status, std::string(12, '\0').data(), 12), 0);

    g.OpenDevice(4, 0, 0);
    std::memset(&status, 0xAA, sizeof status);
    g.ReadCANStatus(4, 0, 0, &status);
    // This reference points into the vector and holds only until the module records another call.
    const FakeCall &call = g.module("libfake.so")->calls.back();
    EXPECT_EQ(call.fn, fStatus);
    // The bytes captured on entry prove that the gate cleared the record before calling the
    // module.
    EXPECT_EQ(std::memcmp(call.statusAtEntry, std::string(12, '\0').data(), 12), 0);
}

TEST(BusGateDispatch, ArgumentsAndResultsPassThroughUnchanged)
{
    Gate g(iniWith(21, {{4, "libfake.so"}}), kFake);
    g.OpenDevice(4, 0, 0);
    FakeState *m = g.module("libfake.so");
    // A different result for each function exposes a mix-up in dispatch: fOpen gives 100, fTx 112
    // and fRx 113.
    for (int fn = 0; fn < 14; ++fn) m->results[fn] = 100 + fn;
    // Drops the open that loaded the module, so calls[0] is the first call made below.
    m->calls.clear();

    VCI_CAN_OBJ frames[100]{};
    VCI_INIT_CONFIG cfg{};
    VCI_BOARD_INFO board{};
    uint8_t data[16]{};
    EXPECT_EQ(g.OpenDevice(4, 6, 40001), 100u + fOpen);
    EXPECT_EQ(g.InitCAN(4, 6, 1, &cfg), 100u + fInit);
    EXPECT_EQ(g.ReadBoardInfo(4, 6, &board), 100u + fBoard);
    EXPECT_EQ(g.GetReference(4, 6, 1, 30, data), 100u + fGetRef);
    // The offset pointer shows that the address itself is passed on, whatever its alignment.
    EXPECT_EQ(g.SetReference(4, 6, 0, 20, data + 1), 100u + fSetRef);
    EXPECT_EQ(g.Transmit(4, 6, 1, frames, 100), 100u + fTx);
    // 3 + 97 = 100, so the range ends exactly at the end of the array.
    EXPECT_EQ(g.Receive(4, 6, 1, frames + 3, 97, -1), 100u + fRx);
    EXPECT_EQ(g.GetReceiveNum(4, 6, 0xFFFFFFFF), 100u + fNum);
    EXPECT_EQ(g.CloseDevice(4, 6), 100u + fClose);

    // The checks below index calls in the order made above, so a wrong size has to stop the test
    // here.
    ASSERT_EQ(m->calls.size(), 9u);
    for (const auto &c : m->calls) {
        EXPECT_EQ(c.type, 4u);
        EXPECT_EQ(c.index, 6u);
    }
    EXPECT_EQ(m->calls[0].count, 40001u); // the reserved value
    EXPECT_EQ(m->calls[1].ptr, &cfg);
    EXPECT_EQ(m->calls[2].ptr, &board);
    EXPECT_EQ(m->calls[3].ref, 30u);
    EXPECT_EQ(m->calls[3].ptr, data);
    EXPECT_EQ(m->calls[4].ref, 20u);
    EXPECT_EQ(m->calls[4].ptr, data + 1);
    EXPECT_EQ(m->calls[5].ptr, frames) << "frame buffers go by pointer, never copied";
    EXPECT_EQ(m->calls[5].count, 100u);
    EXPECT_EQ(m->calls[6].ptr, frames + 3);
    EXPECT_EQ(m->calls[6].count, 97u);
    EXPECT_EQ(m->calls[6].wait, -1);
    EXPECT_EQ(m->calls[7].channel, 0xFFFFFFFFu);
}

TEST(BusGateLoading, TypesSharingOneFileShareOneModule)
{
    Gate g(iniWith(21, {{3, "libfake.so"}, {4, "libfake.so"}}), kFake);
    g.OpenDevice(3, 0, 0);
    g.OpenDevice(4, 1, 0);
    g.StartCAN(3, 0, 0);
    g.StartCAN(4, 1, 1);
    FakeState *m = g.module("libfake.so");
    ASSERT_NE(m, nullptr);
    // The load count stays 1 because the second open found the library already loaded.
    EXPECT_EQ(m->loads, 1);
    // Two opens come first, then the two starts at indexes 2 and 3.
    ASSERT_EQ(m->calls.size(), 4u);
    EXPECT_EQ(m->calls[2].type, 3u) << "the device type is passed on, not translated";
    EXPECT_EQ(m->calls[3].type, 4u);
}

TEST(BusGateLoading, CloseAndReopenDoNotReload)
{
    Gate g(iniWith(21, {{4, "libfake.so"}}), kFake);
    g.OpenDevice(4, 0, 0);
    FakeState *m = g.module("libfake.so");
    // The fake's close would return 0 by default.
    m->results[fClose] = 1;
    EXPECT_EQ(g.CloseDevice(4, 0), 1u);
    g.OpenDevice(4, 0, 0);
    // The same state address, with the calls from before the close still in it, shows that the
    // module stayed loaded; a load count of 1 alone would also fit an unload followed by a fresh
    // load.
    EXPECT_EQ(g.module("libfake.so"), m);
    EXPECT_EQ(m->loads, 1);
    ASSERT_EQ(m->calls.size(), 3u);
    EXPECT_EQ(m->calls[2].fn, fOpen);
}

TEST(BusGateLoading, ModuleNamedByPathOutsideKerneldllsIsFoundSecond)
{
    // The first attempt (kerneldlls/<name>) fails; the plain name is then resolved by the system.
    Gate other(std::nullopt, kFake);
    // An absolute path cannot be found below this gate's own kerneldlls/, while dlopen opens a
    // name containing a slash directly. The other Gate only hosts the file and must outlive its
    // use.
    const std::string elsewhere = (other.dir() / "kerneldlls" / "libfake.so").string();
    Gate g(iniWith(21, {{4, elsewhere}}));
    g.OpenDevice(4, 0, 0);
    EXPECT_EQ(g.StartCAN(4, 0, 0), 0u);
    VCI_ERR_INFO info{};
    g.ReadErrInfo(4, 0, 0, &info);
    EXPECT_EQ(info.ErrCode, 0u) << "type 4 is loaded: StartCAN reached the module";
    EXPECT_EQ(other.module("libfake.so")->calls.size(), 3u); // open, start, err
}

TEST(BusGateLoading, ModuleInKerneldllsWinsOverTheSearchPath)
{
    // libfake.so also exists elsewhere under the same plain name; the one beside BusGate is used.
    Gate g(iniWith(21, {{4, "libfake.so"}}), kFake);
    g.OpenDevice(4, 0, 0);
    // The lookup goes by full path, so it finds nothing unless this very copy was loaded.
    ASSERT_NE(g.module("libfake.so"), nullptr);
    EXPECT_EQ(g.module("libfake.so")->calls.size(), 1u);
}

TEST(BusGateLoading, ModuleLackingAFunctionIsRefused)
{
    Gate g(iniWith(21, {{4, "libpartial.so"}}), {{"libpartial.so", FAKE_PARTIAL_MODULE}});
    // The whole module is turned down at open, not at the first use of the function it lacks.
    EXPECT_EQ(g.OpenDevice(4, 0, 0), 0u);
    EXPECT_EQ(g.errorFor(4), 0x2000u);
    EXPECT_EQ(g.module("libpartial.so"), nullptr) << "unloaded again";
    EXPECT_EQ(g.StartCAN(4, 0, 0), 0u);
    EXPECT_EQ(g.errorFor(4), 0x2000u) << "the type stays not loaded";
}

TEST(BusGateLoading, OverlongModuleNameIsCutNotOverflowed)
{
    // Well past the 259 characters a name may have; the result has to be the same as for a file
    // that is not found.
    const std::string longName(400, 'x');
    Gate g(iniWith(21, {{4, longName}}));
    EXPECT_EQ(g.OpenDevice(4, 0, 0), 0u);
    EXPECT_EQ(g.errorFor(4), 0x2000u);
}

TEST(BusGateExports, ExactlyTheFourteenFunctions)
{
    FILE *p = popen("nm -D --defined-only " BUSGATE_LIB, "r");
    ASSERT_NE(p, nullptr);
    std::set<std::string> names;
    char line[512];
    while (fgets(line, sizeof line, p)) {
        char addr[64], kind[8], name[256];
        // A line has address, kind and name, as in "... T VCI_OpenDevice"; each width leaves room
        // for the terminating zero. Comparing sets catches an extra export as well as a lacking
        // one.
        if (sscanf(line, "%63s %7s %255s", addr, kind, name) == 3) names.insert(name);
    }
    // A failed nm stops the test here, before its partial output is compared.
    ASSERT_EQ(pclose(p), 0);
    std::set<std::string> expected;
#define EXPECTED_NAME(n) expected.insert("VCI_" #n);
    VCI_FUNCTION_LIST(EXPECTED_NAME)
#undef EXPECTED_NAME
    EXPECT_EQ(names, expected);
}

TEST(BusGateShipped, ConfigurationDeclaresTwentyTwoTypesWithHostlinkForUsbAndCanbus)
{
    std::ifstream in(KERNELDLL_INI);
    ASSERT_TRUE(in);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("COUNT=22\r\n"), std::string::npos);
    // The line ends on both sides anchor the match; without the leading one, 3= would also be
    // found inside 13=.
    EXPECT_NE(text.find("\r\n3=libhostlink.so\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n4=libhostlink.so\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n22=libcanbus.so\r\n"), std::string::npos);
    // Each type needs a key line, whatever its value; the leading line end keeps 2= from matching
    // 12= or 22=.
    for (int k = 1; k <= 22; ++k)
        EXPECT_NE(text.find("\r\n" + std::to_string(k) + "="), std::string::npos) << k;
}
