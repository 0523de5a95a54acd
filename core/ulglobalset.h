#ifndef ULGLOBALSET_H
#define ULGLOBALSET_H

#include <atomic>
#include <memory>

class QSettings;

// Display and send options of one channel. Worker threads read them without a lock.
struct UlChannelOptions
{
    enum TimeMode { ComparativeTime = 1, ClockTime = 2, AdapterTime = 3 };
    enum DeltaColumn { DeltaById = 1, DeltaInList = 2 };

    std::atomic<int> timeMode{ClockTime}; // TimeMode
    std::atomic<int> numberBase{1};       // 1 hexadecimal, 0 decimal
    std::atomic<int> sendStrategy{0};     // 0 orderly, 1 recyclable, 2 concurrent
    std::atomic<bool> taskRunning{false};
    std::atomic<int> deltaColumns{0};   // DeltaColumn bits: the Δt columns shown
    std::atomic<bool> watchById{false}; // watch rows sorted by identifier, else first seen first
};

// Process-wide settings; dialogs and views read and write the members directly.
class UlGlobalSet
{
public:
    enum { IdAlignRight = 0, IdAlignLeft = 1 };

    static UlGlobalSet &instance();
    // The program's settings store.
    static std::unique_ptr<QSettings> settings();

    bool isWatch() const { return watch.load(); }
    void onWatch() { watch = !watch.load(); }

    // Stores the identifier format in the member and persists it as "IDFORMAT".
    void writeIdFormat(int format);
    // Reads "IDFORMAT" again (0 when absent or not a number).
    void loadIdFormat();

    std::atomic<int> idFormat{IdAlignRight};
    std::atomic<bool> watch{false};
    UlChannelOptions channel[4];

private:
    UlGlobalSet();
    UlGlobalSet(const UlGlobalSet &) = delete;
    UlGlobalSet &operator=(const UlGlobalSet &) = delete;
};

#endif
