#include "ulbuffer.h"

#include "frametext.h"
#include "localclock.h"
#include "ulglobalset.h"
#include "ulidfiltermannger.h"
#include "ulnamemapping.h"
#include <limits>
#include <QMutexLocker>

UlBuffer &UlBuffer::instance(int channel)
{
    static UlBuffer buffers[4];
    return buffers[channel & 3];
}

UlBuffer::UlBuffer() : m_list(kDefaultMaxCount), m_watch(kDefaultMaxCount) {}

int UlBuffer::getFramesBytes(const VCI_CAN_OBJ *frame)
{
    if (!frame) return 0;
    return frame->DataLen + 6 + (frame->ExternFlag == 1 ? 2 : 0);
}

int UlBuffer::addFrame(const VCI_CAN_OBJ *frames, int count, bool send)
{
    if (count < 1 || !frames) return 0;

    // Work in slices so the decisions fit on the stack whatever the count.
    constexpr int kSlice = 128;
    uint32_t ids[kSlice];
    bool keep[kSlice];
    UlCanObj stored[kSlice];
    const bool hideSend = m_hideSend.load();
    const UlGlobalSet &set = UlGlobalSet::instance();
    UlIdFilterMannger &filter = UlIdFilterMannger::instance(m_channel.load());
    int total = 0;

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

        // A zero time stamp marks a frame the analyser sent: hidden on request, never filtered.
        filter.isValid(ids, n, keep);
        for (int i = 0; i < n; ++i)
            if (f[i].TimeStamp == 0) keep[i] = !hideSend;

        int k = 0;
        {
            QMutexLocker lock(&m_frameMutex);
            for (int i = 0; i < n; ++i) {
                if (!keep[i]) continue;
                stored[k].set(f[i], send, localMsecsSinceMidnight());
                if (m_list.append(stored[k])) m_evicted.fetch_add(1);
                ++k;
            }
            m_count = m_list.count();
        }
        if (k > 0 && m_hasTap.load()) {
            QMutexLocker lock(&m_tapMutex);
            if (m_tap) m_tap->framesStored(stored, k);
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
    s.index = QString::number(index);
    return s;
}

UlCanObjWatchStr UlBuffer::getWatchFrame(int index)
{
    UlCanObjWatchStr out;
    UlCanObjWatch rec;
    {
        QMutexLocker lock(&m_watchMutex);
        if (index < 0 || index >= m_watch.count()) return out;
        rec = m_watch.at(index);
    }
    for (int i = 0; i < 8; ++i)
        out.bits.setBit(i, (rec.changes >> i) & 1);
    out.obj = analyseData(&rec.obj);
    out.obj.index = QString::number(index);
    return out;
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
        m_watchSeq.insert(obj.frame.ID, m_watchFirstSeq + m_watch.count());
        m_watch.append(rec);
    } else {
        UlCanObjWatch &rec = m_watch.at(pos);
        uint8_t changes = 0;
        for (int i = 0; i < 8; ++i)
            if (rec.obj.frame.Data[i] != obj.frame.Data[i]) changes |= 1u << i;
        rec.changes = changes;
        rec.obj = obj;
    }
    m_countW = m_watch.count();
}

void UlBuffer::resizeWatch(int maxCount)
{
    m_watch.reset(maxCount);
    m_watchSeq.clear();
    m_watchFirstSeq = 0;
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
    m_list = std::move(kept);
    m_count = m_list.count();
    m_maxCount = maxCount;
    QMutexLocker wlock(&m_watchMutex);
    while (m_watch.count() > maxCount) {
        m_watchSeq.remove(m_watch.at(0).obj.frame.ID);
        m_watch.dropOldest();
        ++m_watchFirstSeq;
    }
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
    m_list.reset(maxCount);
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
    m_list.clear();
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
    m_list.clear();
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
