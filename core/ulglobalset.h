#ifndef ULGLOBALSET_H
#define ULGLOBALSET_H

#include <atomic>

// Display and send options of one channel. Worker threads read them without a lock.
struct UlChannelOptions
{
    std::atomic<int> timeMode{2};     // 2 clock time, 1 comparative time
    std::atomic<int> numberBase{1};   // 1 hexadecimal, 0 decimal
    std::atomic<int> sendStrategy{0}; // 0 orderly, 1 recyclable, 2 concurrent
    std::atomic<bool> taskRunning{false};
};

// Process-wide settings; dialogs and views read and write the members directly.
class UlGlobalSet
{
public:
    enum { IdAlignRight = 0, IdAlignLeft = 1 };

    static UlGlobalSet &instance();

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
