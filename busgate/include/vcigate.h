// Unload guard of a library that exports the VCI functions (BusGate and its kernel modules).
// Every exported call holds a VciGate::Call; the library's teardown asks close() whether it may
// free what the calls use. A caller that left a thread inside a call at exit thus finds its
// state intact, and a call that starts after teardown fails with 0. Not installed: internal to
// the libraries.
#ifndef VCIGATE_H
#define VCIGATE_H

#include <atomic>
#include <cstdint>

class VciGate
{
public:
    // Closes the gate for good. True when no call is under way: the state may go.
    bool close() { return (count_.fetch_or(kClosing) & ~kClosing) == 0; }

    class Call
    {
    public:
        explicit Call(VciGate &gate) : gate_(gate), open_((gate.count_.fetch_add(1) & kClosing) == 0) {}
        ~Call() { gate_.count_.fetch_sub(1); }
        Call(const Call &) = delete;
        Call &operator=(const Call &) = delete;
        explicit operator bool() const { return open_; }

    private:
        VciGate &gate_;
        const bool open_;
    };

private:
    static constexpr uint32_t kClosing = 0x80000000u;
    // Calls under way, and in the top bit whether the gate is closed. Trivially destructible,
    // so a gate at namespace scope outlives everything else in its library.
    std::atomic<uint32_t> count_{0};
};

// First statement of an exported VCI function.
#define VCI_GATE_ENTER(gate)                                                                                \
    VciGate::Call vciGateCall(gate);                                                                        \
    if (!vciGateCall) return 0

#endif
