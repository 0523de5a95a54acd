#include "ulbuffer.h"

#include "dbclist.h"

#include "frametext.h"
#include "localclock.h"
#include "logtimebase.h"
#include "ulglobalset.h"
#include "ulidfiltermannger.h"
#include "ulnamemapping.h"
#include <algorithm>
#include <limits>
#include <QMutexLocker>

namespace {
// How far back a frame stored without its identifier's interval looks for the previous one
// (once: the answer is kept in the frame), and how far back the previous stamped frame is
// looked for past frames the analyser sent.
constexpr int kIdDeltaSearch = 65536;
constexpr int kListDeltaSearch = 4096;
// Identifiers remembered for the intervals; beyond, the table starts again (a bus that sends
// ever new identifiers must not grow it without end).
constexpr int kMaxIdDeltaIds = 65536;
constexpr int64_t kDay10 = 864000000; // 0.1 ms in a day
} // namespace

UlBuffer &UlBuffer::instance(int channel)
{
    static UlBuffer buffers[4];
    return buffers[channel & 3];
}

UlBuffer::UlBuffer()
    : m_list(kDefaultMaxCount), m_watch(kDefaultMaxCount), m_clock(std::make_shared<AdapterClock>())
{
}

void UlBuffer::setClock(std::shared_ptr<AdapterClock> clock)
{
    QMutexLocker lock(&m_clockMutex);
    m_clock = clock ? std::move(clock) : std::make_shared<AdapterClock>();
}

int UlBuffer::getFramesBytes(const VCI_CAN_OBJ *frame)
{
    if (!frame) return 0;
    return frame->DataLen + 6 + (frame->ExternFlag == 1 ? 2 : 0);
}

int UlBuffer::addFrame(const VCI_CAN_OBJ *frames, int count, bool send)
{
    if (count < 1 || !frames) return 0;
    return addFrame(frames, count, send, logWallClockUs());
}

int UlBuffer::addFrame(const VCI_CAN_OBJ *frames, int count, bool send, int64_t readUs)
{
    if (count < 1 || !frames) return 0;

    // Work in slices so the decisions fit on the stack whatever the count.
    constexpr int kSlice = 128;
    uint32_t ids[kSlice];
    uint32_t stamps[kSlice];
    int64_t hostUs[kSlice];
    int64_t storedUs[kSlice];
    bool keep[kSlice];
    UlCanObj stored[kSlice];
    const bool hideSend = m_hideSend.load();
    const UlGlobalSet &set = UlGlobalSet::instance();
    UlIdFilterMannger &filter = UlIdFilterMannger::instance(m_channel.load());
    int total = 0;
    // Local time as it is now: looking the zone up for each frame's own time costs a file
    // access per frame, and the two differ only for frames read across a change of zone.
    const int64_t localUs = localOffsetUs(readUs);
    std::shared_ptr<AdapterClock> clock;
    if (!send) {
        QMutexLocker lock(&m_clockMutex);
        clock = m_clock;
    }

    for (int base = 0; base < count; base += kSlice) {
        const int n = qMin(kSlice, count - base);
        const VCI_CAN_OBJ *f = frames + base;

        int bytes = 0;
        for (int i = 0; i < n; ++i) {
            bytes += getFramesBytes(&f[i]);
            ids[i] = f[i].ID;
        }
        m_frames.fetch_add(n);
        m_bytes.fetch_add(bytes);

        // Frames the analyser sent are hidden on request, never filtered.
        if (send) {
            std::fill(keep, keep + n, !hideSend);
            std::fill(hostUs, hostUs + n, readUs);
        } else {
            filter.isValid(ids, n, keep);
            for (int i = 0; i < n; ++i)
                stamps[i] = f[i].TimeStamp;
            clock->toHost(stamps, n, readUs, hostUs);
        }

        int k = 0;
        {
            QMutexLocker lock(&m_frameMutex);
            for (int i = 0; i < n; ++i) {
                if (!keep[i]) continue;
                stored[k].set(f[i], send, localMsecsSinceMidnight());
                noteStored(stored[k], seqOf(m_list.count()), hostUs[i] + localUs);
                storedUs[k] = hostUs[i];
                if (m_list.append(stored[k])) {
                    m_evicted.fetch_add(1);
                    ++m_seqBase;
                }
                ++k;
            }
            // Anchors of frames that are all gone are of no more use.
            while (m_anchors.size() >= 2 && m_anchors.at(1).seq <= m_seqBase)
                m_anchors.pop_front();
            m_count = m_list.count();
        }
        if (k > 0 && m_hasTap.load()) {
            QMutexLocker lock(&m_tapMutex);
            if (m_tap) m_tap->framesStored(stored, storedUs, k);
        }
        if (k > 0 && set.isWatch()) {
            // Switching watch mode off empties the list under this lock, so the flag is read
            // again here for every frame: a record added after that would show stale rows.
            QMutexLocker lock(&m_watchMutex);
            for (int i = 0; i < k && set.isWatch(); ++i)
                addWatchLocked(stored[i]);
        }
        total += k;
    }
    return total;
}

int UlBuffer::appendStored(const UlCanObj *frames, int count)
{
    if (count < 1 || !frames) return 0;
    QMutexLocker lock(&m_frameMutex);
    const int room = std::numeric_limits<int>::max() - m_list.count();
    const int n = qMin(count, room);
    if (m_list.count() + n > m_list.capacity()) {
        // Whole chunks at a time: the ring then never reallocates its last chunk as it grows.
        constexpr int kChunk = UlRing<UlCanObj>::kChunkSize;
        const long long need = m_list.count() + n;
        m_list.grow(
            int(qMin<long long>((need + kChunk - 1) / kChunk * kChunk, std::numeric_limits<int>::max())));
        m_maxCount = m_list.capacity();
    }
    for (int i = 0; i < n; ++i)
        m_list.append(frames[i]);
    m_count = m_list.count();
    return n;
}

void UlBuffer::reserve(int frames)
{
    QMutexLocker lock(&m_frameMutex);
    if (frames <= m_list.capacity()) return;
    m_list.grow(frames);
    m_maxCount = frames;
}

bool UlBuffer::getObj(int index, UlCanObj &out)
{
    QMutexLocker lock(&m_frameMutex);
    if (m_viewOn.load()) {
        if (index < 0 || size_t(index) >= m_view.size()) return false;
        index = m_view[size_t(index)];
    }
    if (index < 0 || index >= m_list.count()) return false;
    out = m_list.at(index);
    return true;
}

bool UlBuffer::getStoredObj(int position, UlCanObj &out)
{
    QMutexLocker lock(&m_frameMutex);
    if (position < 0 || position >= m_list.count()) return false;
    out = m_list.at(position);
    return true;
}

long long UlBuffer::nextSeq()
{
    QMutexLocker lock(&m_frameMutex);
    return m_seqBase + m_list.count();
}

int UlBuffer::readFrom(long long seq, UlCanObj *out, int max, long long *first)
{
    QMutexLocker lock(&m_frameMutex);
    const long long start = std::max(seq, m_seqBase);
    *first = start;
    const long long from = start - m_seqBase;
    const int n = int(std::max(0LL, std::min<long long>(max, m_list.count() - from)));
    for (int i = 0; i < n; ++i)
        out[i] = m_list.at(int(from) + i);
    return n;
}

int UlBuffer::storedCount()
{
    QMutexLocker lock(&m_frameMutex);
    return m_list.count();
}

void UlBuffer::setView(std::vector<int> positions)
{
    QMutexLocker lock(&m_frameMutex);
    m_view = std::move(positions);
    m_view.shrink_to_fit();
    m_viewOn = true;
    m_count = int(m_view.size());
}

void UlBuffer::clearView()
{
    QMutexLocker lock(&m_frameMutex);
    std::vector<int>().swap(m_view);
    m_viewOn = false;
    m_count = m_list.count();
}

CanObjStr UlBuffer::getFrame(int index)
{
    UlCanObj obj;
    if (!getObj(index, obj)) return CanObjStr();
    CanObjStr s = analyseData(&obj);
    nameFromDbc(obj, s);
    s.index = QString::number(index);
    return s;
}

CanObjStr UlBuffer::getFrame(int index, UlFrameTimes *times, bool idDelta)
{
    UlCanObj obj;
    {
        // One lock for both: in a full buffer every new frame moves the frames' positions.
        QMutexLocker lock(&m_frameMutex);
        int pos = index;
        if (m_viewOn.load()) {
            if (index < 0 || size_t(index) >= m_view.size()) return CanObjStr();
            pos = m_view[size_t(index)];
        }
        if (pos < 0 || pos >= m_list.count()) return CanObjStr();
        obj = m_list.at(pos);
        *times = frameTimesLocked(pos, idDelta);
        if (m_viewOn.load()) {
            // In a filtered view the frame before is the one shown before it.
            times->listDelta = -1;
            uint32_t d;
            for (int i = index - 1, stop = qMax(0, index - kListDeltaSearch); i >= 0 && i >= stop; --i) {
                const UlCanObj &before = m_list.at(m_view[size_t(i)]);
                if (!before.hasStamp()) continue;
                if (obj.hasStamp() && stampInterval(before.frame.TimeStamp, obj.frame.TimeStamp, &d))
                    times->listDelta = d;
                break;
            }
        }
    }
    CanObjStr s = analyseData(&obj);
    nameFromDbc(obj, s);
    s.index = QString::number(index);
    return s;
}

UlCanObjWatchStr UlBuffer::getWatchFrame(int index, bool byId)
{
    UlCanObjWatchStr out;
    UlCanObjWatch rec;
    {
        QMutexLocker lock(&m_watchMutex);
        if (index < 0 || index >= m_watch.count()) return out;
        int pos = index;
        if (byId) {
            // Sorted again only when identifiers came or went, at most once a refresh.
            if (!m_watchByIdValid) {
                m_watchById.resize(m_watch.count());
                for (int i = 0; i < m_watch.count(); ++i)
                    m_watchById[i] = i;
                std::sort(m_watchById.begin(), m_watchById.end(), [this](int a, int b) {
                    return m_watch.at(a).obj.frame.ID < m_watch.at(b).obj.frame.ID;
                });
                m_watchByIdValid = true;
            }
            pos = m_watchById.at(index);
        }
        rec = m_watch.at(pos);
    }
    for (int i = 0; i < 8; ++i)
        out.bits.setBit(i, (rec.changes >> i) & 1);
    out.obj = analyseData(&rec.obj);
    nameFromDbc(rec.obj, out.obj);
    out.obj.index = QString::number(index);
    out.count = rec.count;
    out.lastPeriod = rec.lastPeriod;
    if (rec.periods > 0) out.meanPeriod = double(rec.periodSum) / rec.periods;
    if (rec.obj.hasStamp()) {
        // The latest frame came after every anchor but the last.
        QMutexLocker lock(&m_frameMutex);
        out.adapterTime = adapterTimeLocked(rec.obj.frame.TimeStamp, std::numeric_limits<long long>::max());
    }
    return out;
}

void UlBuffer::noteStored(UlCanObj &obj, long long seq, int64_t localUs)
{
    if (obj.isSend()) return; // sent by the analyser: no adapter time
    const uint32_t stamp = obj.frame.TimeStamp;

    uint32_t d;
    const int64_t clock10 = localUs / 100;
    bool fresh = m_anchors.empty();
    if (!fresh) {
        // The clock's offset moved (drift followed, a restart), or the counter is half its
        // range past the anchor, where the wrap would make the time ambiguous.
        const Anchor &a = m_anchors.back();
        fresh = !stampInterval(a.stamp, stamp, &d) || a.clock10 + int64_t(d) != clock10;
    }
    if (fresh) m_anchors.push_back({seq, stamp, clock10});

    if (m_idDeltaHolders.load() == 0) return;
    const auto it = m_lastStampById.find(obj.frame.ID);
    if (it != m_lastStampById.end()) {
        obj.setIdDelta(stampInterval(it.value(), stamp, &d) ? int64_t(d) : -1);
        it.value() = stamp;
        return;
    }
    // Every frame still stored came while the map was kept: the identifier is new.
    if (m_idDeltaSince <= m_seqBase) obj.setIdDelta(-1);
    if (m_lastStampById.size() >= kMaxIdDeltaIds) {
        m_lastStampById.clear();
        m_idDeltaSince = seq;
    }
    m_lastStampById.insert(obj.frame.ID, stamp);
}

int64_t UlBuffer::searchIdDelta(int index)
{
    UlCanObj &obj = m_list.at(index);
    const uint32_t id = obj.frame.ID;
    const uint32_t stamp = obj.frame.TimeStamp;
    const int stop = qMax(0, index - kIdDeltaSearch);
    for (int i = index - 1; i >= stop; --i) {
        const UlCanObj &o = m_list.at(i);
        if (o.frame.ID != id || !o.hasStamp()) continue;
        uint32_t d;
        const int64_t delta = stampInterval(o.frame.TimeStamp, stamp, &d) ? int64_t(d) : -1;
        obj.setIdDelta(delta);
        return delta;
    }
    // None within reach: the frames before this one never change, so neither does that answer.
    obj.setIdDelta(-1);
    return -1;
}

UlFrameTimes UlBuffer::frameTimes(int index, bool idDelta)
{
    QMutexLocker lock(&m_frameMutex);
    return frameTimesLocked(index, idDelta);
}

UlFrameTimes UlBuffer::frameTimesLocked(int index, bool idDelta)
{
    UlFrameTimes t;
    if (index < 0 || index >= m_list.count()) return t;
    const UlCanObj &obj = m_list.at(index);
    const uint32_t stamp = obj.frame.TimeStamp;
    if (!obj.hasStamp()) return t;

    if (idDelta) t.idDelta = obj.hasIdDelta() ? obj.idDelta() : searchIdDelta(index);

    uint32_t d;
    for (int i = index - 1, stop = qMax(0, index - kListDeltaSearch); i >= stop; --i) {
        const UlCanObj &before = m_list.at(i);
        if (!before.hasStamp()) continue;
        if (stampInterval(before.frame.TimeStamp, stamp, &d)) t.listDelta = d;
        break;
    }

    t.adapterTime = adapterTimeLocked(stamp, seqOf(index));
    return t;
}

int64_t UlBuffer::adapterTimeLocked(uint32_t stamp, long long seq)
{
    const auto after = std::upper_bound(m_anchors.cbegin(), m_anchors.cend(), seq,
                                        [](long long s, const Anchor &a) { return s < a.seq; });
    Anchor anchor{0, 0, 0};
    if (after != m_anchors.cbegin()) {
        anchor = *(after - 1);
    } else if (m_anchors.empty()) {
        // Frames stored as they are (an opened log): its first stamped frame is the start.
        int i = 0;
        while (i < m_list.count() && !m_list.at(i).hasStamp())
            ++i;
        if (i == m_list.count()) return -1;
        const UlCanObj &first = m_list.at(i);
        anchor = {seqOf(i), first.frame.TimeStamp, int64_t(first.msecs()) * 10};
    } else {
        return -1;
    }
    uint32_t d;
    const int64_t elapsed =
        stampInterval(anchor.stamp, stamp, &d) ? int64_t(d) : int64_t(int32_t(stamp - anchor.stamp));
    return ((anchor.clock10 + elapsed) % kDay10 + kDay10) % kDay10;
}

void UlBuffer::holdIdDeltas()
{
    QMutexLocker lock(&m_frameMutex);
    if (m_idDeltaHolders.fetch_add(1) > 0) return;
    // What the map would have held meanwhile is unknown: start it afresh.
    m_lastStampById.clear();
    m_idDeltaSince = seqOf(m_list.count());
}

void UlBuffer::releaseIdDeltas()
{
    QMutexLocker lock(&m_frameMutex);
    if (m_idDeltaHolders.load() <= 0 || m_idDeltaHolders.fetch_sub(1) > 1) return;
    m_lastStampById.clear();
    m_lastStampById.squeeze();
}

void UlBuffer::forgetStamps()
{
    m_anchors.clear();
    m_lastStampById.clear();
    m_idDeltaSince = m_seqBase;
}

// Rendering runs for every row shown and every line saved, so it formats by hand.
using frametext::putHex;

static inline char *putDec2(char *p, int v)
{
    p[0] = char('0' + v / 10 % 10);
    p[1] = char('0' + v % 10);
    return p + 2;
}

static inline QString latin1(const char *b, const char *e)
{
    return QString::fromLatin1(b, int(e - b));
}

void UlBuffer::nameFromDbc(const UlCanObj &obj, CanObjStr &s) const
{
    const DbcList *list = m_dbc.load();
    if (!list || !s.alias.isEmpty()) return;
    // A snapshot: the GUI may change the list while another thread renders.
    const std::shared_ptr<const dbc::DatabaseSet> set = list->set();
    if (const dbc::Message *m = set->find(obj.frame.ID, obj.frame.ExternFlag == 1))
        s.alias = QString::fromStdString(m->name);
}

CanObjStr UlBuffer::analyseData(const UlCanObj *obj)
{
    CanObjStr s;
    if (!obj) return s;
    const VCI_CAN_OBJ &f = obj->frame;
    char buf[32];
    char *p;
    if (obj->isSend()) {
        s.timeStamp = QStringLiteral("NULL");
        s.direction = QStringLiteral("Tx");
    } else {
        int digits = 1;
        while (digits < 8 && (f.TimeStamp >> (4 * digits)))
            ++digits;
        p = buf;
        *p++ = '0';
        *p++ = 'x';
        p = putHex(p, f.TimeStamp, digits);
        s.timeStamp = latin1(buf, p);
        s.direction = QStringLiteral("Rx");
    }
    p = putDec2(buf, obj->hour());
    *p++ = ':';
    p = putDec2(p, obj->minute());
    *p++ = ':';
    p = putDec2(p, obj->second());
    *p++ = ':';
    *p++ = char('0' + obj->millisecond() / 100);
    p = putDec2(p, obj->millisecond() % 100);
    s.clockTime = latin1(buf, p);
    s.alias = UlNameMapping::getSingleton()->find(f.ID);
    p = putHex(buf, f.ID, 8);
    *p++ = ' ';
    s.id = latin1(buf, p);
    s.format = f.RemoteFlag == 1 ? QStringLiteral("Remote") : QStringLiteral("Data");
    s.type = f.ExternFlag == 1 ? QStringLiteral("Extend") : QStringLiteral("Standard");
    p = putHex(buf, f.DataLen, 2);
    s.length = latin1(buf, p);
    // Eight bytes rendered, cut to three characters per byte of the length.
    const int shown = qMin<int>(f.DataLen, 8);
    p = buf;
    for (int i = 0; i < shown; ++i) {
        p = putHex(p, f.Data[i], 2);
        *p++ = ' ';
    }
    s.data = latin1(buf, p);
    return s;
}

int UlBuffer::findWatchFrame(unsigned int id) const
{
    const auto it = m_watchSeq.constFind(id);
    if (it == m_watchSeq.cend()) return -1;
    return static_cast<int>(it.value() - m_watchFirstSeq);
}

void UlBuffer::addWatchFrame(const UlCanObj &obj)
{
    QMutexLocker lock(&m_watchMutex);
    addWatchLocked(obj);
}

void UlBuffer::addWatchLocked(const UlCanObj &obj)
{
    const int pos = findWatchFrame(obj.frame.ID);
    if (pos < 0) {
        if (m_watch.isFull()) {
            // Make room by dropping the oldest record and forgetting its identifier.
            m_watchSeq.remove(m_watch.at(0).obj.frame.ID);
            m_watch.dropOldest();
            ++m_watchFirstSeq;
        }
        UlCanObjWatch rec;
        rec.obj = obj;
        rec.count = 1;
        rec.stamped = obj.hasStamp();
        rec.lastStamp = obj.frame.TimeStamp;
        m_watchSeq.insert(obj.frame.ID, m_watchFirstSeq + m_watch.count());
        m_watch.append(rec);
        m_watchByIdValid = false;
    } else {
        UlCanObjWatch &rec = m_watch.at(pos);
        uint8_t changes = 0;
        for (int i = 0; i < 8; ++i)
            if (rec.obj.frame.Data[i] != obj.frame.Data[i]) changes |= 1u << i;
        rec.changes = changes;
        rec.obj = obj;
        ++rec.count;
        // Frames the analyser sent carry no stamp and take no part in the periods.
        const uint32_t stamp = obj.frame.TimeStamp;
        if (obj.hasStamp()) {
            uint32_t d;
            if (rec.stamped && stampInterval(rec.lastStamp, stamp, &d)) {
                rec.lastPeriod = d;
                rec.periodSum += d;
                ++rec.periods;
            }
            rec.stamped = true;
            rec.lastStamp = stamp;
        }
    }
    m_countW = m_watch.count();
}

void UlBuffer::resizeWatch(int maxCount)
{
    m_watch.reset(maxCount);
    m_watchSeq.clear();
    m_watchFirstSeq = 0;
    m_watchByIdValid = false;
    m_countW = 0;
}

bool UlBuffer::init(int maxCount)
{
    if (maxCount < 1) return false;
    QMutexLocker lock(&m_frameMutex);
    if (maxCount == m_list.capacity()) {
        m_maxCount = maxCount;
        return true;
    }
    // Keep the newest frames that fit.
    UlRing<UlCanObj> kept(maxCount);
    const int n = m_list.count();
    for (int i = qMax(0, n - maxCount); i < n; ++i)
        kept.append(m_list.at(i));
    m_seqBase += n - kept.count();
    m_list = std::move(kept);
    m_count = m_list.count();
    m_maxCount = maxCount;
    QMutexLocker wlock(&m_watchMutex);
    while (m_watch.count() > maxCount) {
        m_watchSeq.remove(m_watch.at(0).obj.frame.ID);
        m_watch.dropOldest();
        ++m_watchFirstSeq;
    }
    m_watchByIdValid = false;
    // Positions, and so the sequence numbers, stay as they were.
    UlRing<UlCanObjWatch> keptW(maxCount);
    for (int i = 0; i < m_watch.count(); ++i)
        keptW.append(m_watch.at(i));
    m_watch = std::move(keptW);
    m_countW = m_watch.count();
    return true;
}

bool UlBuffer::setMaxCount(int maxCount)
{
    if (maxCount < 1) return false;
    QMutexLocker lock(&m_frameMutex);
    if (maxCount == m_maxCount.load()) return true;
    QMutexLocker wlock(&m_watchMutex);
    m_maxCount = maxCount;
    m_seqBase += m_list.count();
    m_list.reset(maxCount);
    forgetStamps();
    m_count = 0;
    resizeWatch(maxCount);
    m_frames = 0;
    m_bytes = 0;
    return true;
}

void UlBuffer::setTap(UlFrameTap *tap)
{
    QMutexLocker lock(&m_tapMutex);
    m_tap = tap;
    m_hasTap = tap != nullptr;
}

void UlBuffer::reset()
{
    QMutexLocker lock(&m_frameMutex);
    QMutexLocker wlock(&m_watchMutex);
    m_seqBase += m_list.count();
    m_list.clear();
    forgetStamps();
    std::vector<int>().swap(m_view);
    m_viewOn = false;
    m_count = 0;
    resizeWatch(m_maxCount.load());
    m_frames = 0;
    m_bytes = 0;
}

void UlBuffer::clear()
{
    QMutexLocker lock(&m_frameMutex);
    m_seqBase += m_list.count();
    m_list.clear();
    forgetStamps();
    std::vector<int>().swap(m_view);
    m_viewOn = false;
    m_count = 0;
}

void UlBuffer::clearW()
{
    QMutexLocker lock(&m_watchMutex);
    resizeWatch(m_maxCount.load());
}

size_t UlBuffer::bytesAllocated()
{
    QMutexLocker lock(&m_frameMutex);
    return m_list.bytesAllocated() + m_view.capacity() * sizeof(int);
}
