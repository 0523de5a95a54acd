/*
 * Matches frames to database messages and keeps running statistics for each. feed() asks slotFor()
 * for a frame's slot, made at first sight, then updates the count, timing and signal values there.
 * beginBatch() has to run before the feed() calls of a batch, or older change marks stay set. The
 * static functions at the end judge from a slot alone whether its message is overdue.
 */
#include "signalwatch.h"

#include <cmath>

#include "ulbuffer.h"

namespace {
constexpr std::uint32_t kMsPerDay = 24u * 3600u * 1000u;
// Identifiers cached before the cache starts over: random identifiers must not grow it forever.
constexpr std::size_t kMaxCachedIds = 65536;
} // namespace

void SignalWatch::setDatabases(std::shared_ptr<const dbc::DatabaseSet> set)
{
    // Slots point into the set's messages and signals, so they must go whenever the set is
    // replaced.
    m_set = std::move(set);
    clear();
}

void SignalWatch::clear()
{
    m_messages.clear();
    m_byId.clear();
    m_byMessage.clear();
    ++m_generation;
    m_decoded = m_missed = m_unknown = 0;
}

void SignalWatch::beginBatch()
{
    for (MessageSlot &m : m_messages) {
        // feed() marks the message along with any changed signal, so an unmarked message has
        // nothing to reset.
        if (!m.changed) continue;
        m.changed = false;
        for (SignalSlot &s : m.signalSlots)
            s.changed = false;
    }
}

int SignalWatch::slotFor(std::uint32_t id, bool extended)
{
    // Keeps equal numbers of both kinds apart: extended 0x123 becomes 0x80000123, standard stays
    // 0x123.
    const std::uint32_t key = id | (extended ? 0x80000000u : 0u);
    const auto it = m_byId.find(key);
    if (it != m_byId.end()) return it->second;
    // Loses no statistics: m_byMessage still leads to the existing slot when an identifier comes
    // again.
    if (m_byId.size() >= kMaxCachedIds) m_byId.clear();

    int slot = -1;
    const dbc::Message *message = m_set ? m_set->find(id, extended) : nullptr;
    if (message) {
        // A J1939 group sent by two nodes is two streams of values.
        const int source = message->j1939 ? dbc::j1939Source(id) : -1;
        std::vector<std::pair<int, int>> &known = m_byMessage[message];
        for (const auto &s : known)
            if (s.first == source) slot = s.second;
        if (slot < 0) {
            slot = int(m_messages.size());
            known.emplace_back(source, slot);
            MessageSlot m;
            m.message = message;
            m.id = id;
            m.extended = extended;
            const std::vector<dbc::Signal> &list = message->signalList();
            m.signalSlots.resize(list.size());
            for (std::size_t i = 0; i < list.size(); ++i)
                m.signalSlots[i].signal = &list[i];
            m_messages.push_back(std::move(m));
            ++m_generation;
        }
    }
    // Unknown identifiers are stored too, as -1, which saves searching the set for their next
    // frames.
    m_byId.emplace(key, slot);
    return slot;
}

void SignalWatch::feed(const UlCanObj *frames, int count)
{
    for (int i = 0; i < count; ++i) {
        const UlCanObj &obj = frames[i];
        const VCI_CAN_OBJ &f = obj.frame;
        const int slot = slotFor(f.ID, f.ExternFlag != 0);
        if (slot < 0) {
            ++m_unknown;
            continue;
        }
        // Taken only after slotFor(), which may append to m_messages and so move the slots.
        MessageSlot &m = m_messages[std::size_t(slot)];
        m.id = f.ID;
        ++m.count;
        m.lastMs = std::uint32_t(obj.msecs());
        if (obj.hasStamp()) {
            std::uint32_t d;
            if (m.stamped && stampInterval(m.lastStamp, f.TimeStamp, &d)) {
                m.periodSum += d;
                ++m.periods;
            }
            m.stamped = true;
            // Moves on even when stampInterval() gave no interval, so the next one is measured
            // from this frame.
            m.lastStamp = f.TimeStamp;
        }
        ++m_decoded;
        if (f.RemoteFlag) continue; // no data to decode

        const int length = f.DataLen > 8 ? 8 : int(f.DataLen);
        m_decodedScratch.clear();
        dbc::decode(*m.message, f.Data, length, m_decodedScratch);
        const dbc::Signal *first = m.message->signalList().data();
        for (const dbc::Decoded &d : m_decodedScratch) {
            // The signal's offset in the message's list is its slot index, as slotFor() keeps that
            // order.
            SignalSlot &s = m.signalSlots[std::size_t(d.signal - first)];
            const double v = d.value;
            if (!s.seen) {
                s.seen = true;
                s.min = s.max = v;
            } else {
                if (d.rawBits != s.rawBits) {
                    s.changed = true;
                    m.changed = true;
                }
                // A NaN (a float signal) never becomes the min or max once there is a number.
                if (v < s.min || std::isnan(s.min)) s.min = v;
                if (v > s.max || std::isnan(s.max)) s.max = v;
            }
            ++s.count;
            s.value = v;
            s.raw = d.raw;
            s.rawBits = d.rawBits;
            s.rawValue = d.rawValue;
            s.text = d.text;
        }
    }
}

double SignalWatch::meanPeriodMs(const MessageSlot &m)
{
    // A sum of 3000 over 3 periods is 1000 units of 0.1 ms, so 100 ms.
    return m.periods > 0 ? double(m.periodSum) / m.periods / 10.0 : -1.0;
}

double SignalWatch::expectedPeriodMs(const MessageSlot &m)
{
    if (m.message && m.message->cycleTimeMs > 0) return m.message->cycleTimeMs;
    return meanPeriodMs(m);
}

// Elapsed time is taken modulo one day: last seen at 86399900 and now at 100 gives 200 ms.
bool SignalWatch::late(const MessageSlot &m, std::uint32_t nowMs)
{
    const double period = expectedPeriodMs(m);
    if (m.count == 0 || period <= 0) return false;
    // Across midnight the clock starts again from 0.
    const std::uint32_t since = (nowMs % kMsPerDay + kMsPerDay - m.lastMs % kMsPerDay) % kMsPerDay;
    // More than half a day: a frame stored after nowMs was taken, not one gone for hours.
    if (since > kMsPerDay / 2) return false;
    // With a period of 100 ms, 300 ms is still in time and 301 ms is late.
    return since > 3 * period;
}
