#ifndef ULBUFFER_H
#define ULBUFFER_H

#include "adapterclock.h"
#include "canobjstr.h"
#include "ulring.h"
#include <atomic>
#include <deque>
#include <memory>
#include <QBitArray>
#include <QHash>
#include <QMutex>
#include <QVector>
#include <vci.h>
#include <vector>

class DbcList;

// Time from adapter stamp a to stamp b (0.1 ms), across the counter's wrap. False when b is not
// later than a, which means the adapter began counting again (a restart).
inline bool stampInterval(uint32_t a, uint32_t b, uint32_t *interval)
{
    *interval = b - a;
    return *interval < 0x80000000u;
}

// One stored frame: the record as received or sent and the PC clock time at which it was
// stored, packed with the send flag into one word (28 bytes in all).
//
// A received frame's record also carries the time since the previous stored frame of its
// identifier, in bytes the buffer does not need: Reserved[0..2] (low 24 bits) and TimeFlag
// (high 8 bits). Clock bit 30 says those bytes hold it, bit 29 that there was such a frame.
struct UlCanObj
{
    VCI_CAN_OBJ frame;
    uint32_t clock; // bit 31: sent by the analyser; bits 0..26: ms since local midnight

    static constexpr uint32_t kIdDeltaSet = 0x40000000u;
    static constexpr uint32_t kIdDeltaKnown = 0x20000000u;

    bool isSend() const { return clock >> 31; }
    // Whether the record holds an adapter's time stamp: every received frame does (0 is a
    // stamp like any other); a frame the analyser sent has none, one sent in a log file has
    // the file's time.
    bool hasStamp() const { return !isSend() || frame.TimeStamp != 0; }
    int msecs() const { return static_cast<int>(clock & 0x7FFFFFF); }
    int hour() const { return msecs() / 3600000; }
    int minute() const { return msecs() / 60000 % 60; }
    int second() const { return msecs() / 1000 % 60; }
    int millisecond() const { return msecs() % 1000; }
    void set(const VCI_CAN_OBJ &f, bool send, uint32_t msecsOfDay)
    {
        frame = f;
        clock = (msecsOfDay & 0x7FFFFFF) | (send ? 0x80000000u : 0u);
    }

    bool hasIdDelta() const { return clock & kIdDeltaSet; }
    // The interval to the previous frame of the identifier, -1 when there is none.
    int64_t idDelta() const
    {
        if (!(clock & kIdDeltaKnown)) return -1;
        return int64_t(frame.Reserved[0] | frame.Reserved[1] << 8 | frame.Reserved[2] << 16) |
               int64_t(frame.TimeFlag) << 24;
    }
    // Records the interval (0.1 ms), or that there is none (negative).
    void setIdDelta(int64_t delta)
    {
        clock = (clock & ~(kIdDeltaSet | kIdDeltaKnown)) | kIdDeltaSet;
        if (delta < 0) return;
        const uint32_t d = static_cast<uint32_t>(delta);
        frame.Reserved[0] = uint8_t(d);
        frame.Reserved[1] = uint8_t(d >> 8);
        frame.Reserved[2] = uint8_t(d >> 16);
        frame.TimeFlag = uint8_t(d >> 24);
        clock |= kIdDeltaKnown;
    }
};

// One watch record: the latest frame of an identifier, which data bytes changed, and how often
// and how regularly the identifier came (periods from adapter stamps only).
struct UlCanObjWatch
{
    uint8_t changes = 0;  // bit i: data byte i differs from the frame before
    bool stamped = false; // lastStamp holds the stamp of the latest stamped frame
    uint32_t lastStamp = 0;
    uint32_t count = 0;      // frames seen since the record was made
    int64_t lastPeriod = -1; // 0.1 ms between the two latest stamped frames, -1 none yet
    uint64_t periodSum = 0;  // sum of all periods (0.1 ms), for the mean
    uint32_t periods = 0;    // how many periods that sum holds
    UlCanObj obj;
};

// A watch record as text.
struct UlCanObjWatchStr
{
    UlCanObjWatchStr() : bits(8) {}
    QBitArray bits;
    CanObjStr obj;
    quint32 count = 0;
    qint64 lastPeriod = -1;   // 0.1 ms, -1 none
    double meanPeriod = -1.0; // 0.1 ms, negative none
    qint64 adapterTime = -1;  // of the latest frame, as UlFrameTimes::adapterTime
};

// The times of one stored frame from adapter stamps, in 0.1 ms; -1 where there is none.
struct UlFrameTimes
{
    qint64 adapterTime = -1; // since local midnight, anchored at the start of reception
    qint64 idDelta = -1;     // since the previous frame of the same identifier
    qint64 listDelta = -1;   // since the previous stamped frame in the list
};

// Sees every frame a buffer stores, as it is stored, in the storing thread (the receive or
// the send thread): what the buffer keeps, after the filter and the hide-send choice.
class UlFrameTap
{
public:
    virtual ~UlFrameTap() = default;
    // hostUs: each frame's time in µs since 1970-01-01 UTC, from the adapter's clock for a
    // received frame and the PC's for a sent one.
    virtual void framesStored(const UlCanObj *frames, const int64_t *hostUs, int count) = 0;
};

// The frames seen on one channel, received and sent, bounded by the max count (oldest
// dropped), plus in watch mode one record per identifier, plus counters for the bus load.
//
// Locks: the frame mutex guards the frame list and the max count; the watch mutex the watch
// list and its index. When both are needed the frame mutex is taken first. Counters and
// flags are atomics, read without a lock.
class UlBuffer
{
public:
    static constexpr int kDefaultMaxCount = 30000;

    // The buffer of channel 0..3.
    static UlBuffer &instance(int channel);

    void setChannel(int channel) { m_channel = channel; }
    // The clock of the adapter whose channel this buffer stores: the channels of one adapter
    // share one, so they give a bus frame the same time. A buffer has a clock of its own until
    // one is set.
    void setClock(std::shared_ptr<AdapterClock> clock);

    // Frames the device dropped before this channel's receive thread read them (its queue or the
    // adapter's overflowed); counted from the last openDevice.
    void addLost(quint64 n) { m_lost.fetch_add(n); }
    quint64 lostFrames() const { return m_lost.load(); }
    void resetLost() { m_lost = 0; }
    // The DBC files whose message names the frame texts show where the user's name table has
    // none; null for none. The list must outlive the buffer or be unset first.
    void setDbcList(const DbcList *list) { m_dbc = list; }
    const DbcList *dbcList() const { return m_dbc.load(); }
    int channel() const { return m_channel.load(); }

    // Offers count frames; counts them all, stores those not hidden or filtered out.
    // Returns how many were stored.
    int addFrame(const VCI_CAN_OBJ *frames, int count, bool send);
    // The same for frames read from the device at readUs (µs since 1970-01-01 UTC): none of them
    // was on the bus later, which the adapter's clock needs to know.
    int addFrame(const VCI_CAN_OBJ *frames, int count, bool send, int64_t readUs);

    // Stores count records as they are, for a store filled from a file: no filter, no hiding,
    // no counting as received, no watch record. The max count grows to hold them all (in
    // steps of the ring's chunk), so nothing is dropped. Returns how many were stored (fewer only past the
    // largest count).
    int appendStored(const UlCanObj *frames, int count);
    // Raises the max count to at least frames without dropping any (a store about to be
    // filled from a file that says how many frames it holds).
    void reserve(int frames);

    int count() const { return m_count.load(); }
    int countW() const { return m_countW.load(); }

    CanObjStr getFrame(int index);
    // The watch record at index, in first-seen order or, byId, in order of identifiers.
    UlCanObjWatchStr getWatchFrame(int index, bool byId = false);
    // Times of stored frame index from adapter stamps; the interval to the identifier's
    // previous frame only when asked for (it may have to be looked for).
    UlFrameTimes frameTimes(int index, bool idDelta = true);
    // getFrame and frameTimes of the same frame at once.
    CanObjStr getFrame(int index, UlFrameTimes *times, bool idDelta = true);
    // While held (by each view that shows it), every received frame is stored with the time
    // since the previous frame of its identifier; unheld, storing costs nothing extra.
    void holdIdDeltas();
    void releaseIdDeltas();
    // A copy of stored frame index; false when out of range.
    bool getObj(int index, UlCanObj &out);

    // A view of an opened log: only the stored frames at these positions (ascending) are
    // counted and read, so a filter costs an index per shown frame instead of a copy.
    // clearView() shows all again. Only for a buffer that is no longer being filled.
    void setView(std::vector<int> positions);
    void clearView();
    bool hasView() const { return m_viewOn.load(); }
    // Every stored frame, in order, whatever the view.
    int storedCount();
    bool getStoredObj(int position, UlCanObj &out);
    // Sequence numbers: each stored frame gets the next one, never reused (a clear or a
    // reset moves on), so a reader that comes back later knows what it has not read yet and
    // how many frames left the list before it could.
    long long nextSeq();
    // Copies up to max stored frames from sequence number seq on; *first: the number of the
    // first one copied (past seq when frames left the list unread). Returns how many.
    int readFrom(long long seq, UlCanObj *out, int max, long long *first);

    static CanObjStr analyseData(const UlCanObj *obj);
    // Where the user named no identifier: the DBC message's name, if the files define one.
    void nameFromDbc(const UlCanObj &obj, CanObjStr &s) const;
    void addWatchFrame(const UlCanObj &obj);

    int frames() const { return m_frames.load(); }
    int size() const { return m_bytes.load(); }
    // Frames that left the frame list because it was full.
    long long evicted() const { return m_evicted.load(); }

    static int getFramesBytes(const VCI_CAN_OBJ *frame);
    void addSize(int bytes) { m_bytes.fetch_add(bytes); }
    static bool isSendFrame(const VCI_CAN_OBJ *frame) { return frame && frame->TimeStamp == 0; }

    // Sets the max count without clearing (a smaller count drops the oldest frames).
    bool init(int maxCount);
    // Sets the capacity and empties both lists and the counters, unless it is unchanged.
    // Returns false for a count below 1, which changes nothing.
    bool setMaxCount(int maxCount);
    int getMaxCount() const { return m_maxCount.load(); }

    void setRefreshCycle(int ms) { m_refreshCycle = ms; }
    int getRefreshCycle() const { return m_refreshCycle.load(); }
    void setHideSendFrame(bool hide) { m_hideSend = hide; }
    bool getHideSendFrame() const { return m_hideSend.load(); }
    void setLooking(bool looking) { m_looking = looking; }
    bool getLooking() const { return m_looking.load(); }

    // Frames stored from now on also go to tap (one at a time; null removes it). Returns once
    // no call to the previous tap is running.
    void setTap(UlFrameTap *tap);

    void reset();
    void clear();
    void clearW();

    // Bytes held for the frame list.
    size_t bytesAllocated();

    UlBuffer();

protected:
    int findWatchFrame(unsigned int id) const; // caller holds the watch mutex

private:
    UlBuffer(const UlBuffer &) = delete;
    UlBuffer &operator=(const UlBuffer &) = delete;
    void addWatchLocked(const UlCanObj &obj);
    void resizeWatch(int maxCount); // caller holds the watch mutex
    // Caller holds the frame mutex: the frame about to be appended as sequence number seq.
    // localUs: the frame's time on the adapter's clock as local time, µs since 1970-01-01.
    void noteStored(UlCanObj &obj, long long seq, int64_t localUs);
    void forgetStamps();              // caller holds the frame mutex
    int64_t searchIdDelta(int index); // caller holds the frame mutex
    UlFrameTimes frameTimesLocked(int index, bool idDelta);
    // Caller holds the frame mutex: the adapter time of a frame with this stamp stored as
    // sequence number seq, -1 when no anchor covers it.
    int64_t adapterTimeLocked(uint32_t stamp, long long seq);
    long long seqOf(int index) const { return m_seqBase + index; }

    // Where the adapter's stamps meet the PC clock: from frame seq on, stamp ↔ clock10 (local
    // time in 0.1 ms, not wrapped at midnight), as the adapter's clock gave it. A new anchor
    // starts when that clock's offset moved by a tenth of a millisecond or more (drift followed,
    // the counter begun again) or the stamps run so far that the counter would wrap to it.
    struct Anchor
    {
        long long seq;
        uint32_t stamp;
        int64_t clock10;
    };

    std::atomic<int> m_maxCount{kDefaultMaxCount};
    std::atomic<quint64> m_lost{0};
    std::atomic<int> m_refreshCycle{500};
    std::atomic<int> m_channel{0};
    std::atomic<int> m_bytes{0};
    UlRing<UlCanObj> m_list;
    QMutex m_frameMutex;
    QMutex m_watchMutex;
    UlRing<UlCanObjWatch> m_watch;
    QHash<uint32_t, long long> m_watchSeq; // identifier -> sequence number of its record
    long long m_watchFirstSeq = 0;         // sequence number of the oldest record
    QVector<int> m_watchById;              // record positions in order of identifier
    bool m_watchByIdValid = false;
    // Frame mutex: sequence number of frame 0, stamp anchors, last stamp per identifier.
    long long m_seqBase = 0;
    std::deque<Anchor> m_anchors;          // dropped from the front as their frames leave
    std::shared_ptr<AdapterClock> m_clock; // guarded by the clock mutex
    std::atomic<const DbcList *> m_dbc{nullptr};
    QMutex m_clockMutex;
    QHash<uint32_t, uint32_t> m_lastStampById;
    long long m_idDeltaSince = 0; // frames from this sequence number on are in that map
    std::atomic<int> m_idDeltaHolders{0};
    std::atomic<int> m_frames{0};
    std::atomic<int> m_count{0};
    std::atomic<int> m_countW{0};
    std::atomic<long long> m_evicted{0};
    std::atomic<bool> m_hideSend{false};
    std::atomic<bool> m_looking{false};
    QMutex m_tapMutex;
    UlFrameTap *m_tap = nullptr;
    std::atomic<bool> m_hasTap{false};
    std::vector<int> m_view; // guarded by the frame mutex
    std::atomic<bool> m_viewOn{false};
};

#endif
