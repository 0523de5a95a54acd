#ifndef SIGNALWATCH_H
#define SIGNALWATCH_H

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dbc.h"

struct UlCanObj;

// Signal statistics of the messages a channel receives: per message its count, period and
// when it was last seen; per signal its last value, min and max over every frame fed and
// whether it changed in the latest batch. Fed on one thread with the frames stored since the
// last batch; decodes into slots made once per message, so a frame costs no allocation.
class SignalWatch
{
public:
    struct SignalSlot
    {
        const dbc::Signal *signal = nullptr;
        bool seen = false;    // decoded at least once
        bool changed = false; // its raw value changed during the latest batch
        std::uint32_t count = 0;
        double value = 0, min = 0, max = 0;
        std::int64_t raw = 0;
        std::uint64_t rawBits = 0;
        double rawValue = 0;
        const std::string *text = nullptr;
    };

    struct MessageSlot
    {
        const dbc::Message *message = nullptr;
        std::uint32_t id = 0; // identifier of the latest frame
        bool extended = false;
        std::uint32_t count = 0;
        bool changed = false;        // a signal changed during the latest batch
        std::uint32_t lastMs = 0;    // PC time the latest frame was stored, ms of the day
        bool stamped = false;        // lastStamp holds the latest adapter stamp
        std::uint32_t lastStamp = 0; // 0.1 ms
        std::uint64_t periodSum = 0; // 0.1 ms, between stamped frames
        std::uint32_t periods = 0;
        std::vector<SignalSlot> signalSlots; // one per signal of the message, in its order
    };

    // Drops all statistics; later frames are decoded with this set (may be null).
    void setDatabases(std::shared_ptr<const dbc::DatabaseSet> set);
    const std::shared_ptr<const dbc::DatabaseSet> &databases() const { return m_set; }
    void clear();

    // Starts a batch: the changed marks of the previous one go.
    void beginBatch();
    void feed(const UlCanObj *frames, int count);
    // Frames that could not be fed (they left the buffer first).
    void addMissed(long long frames) { m_missed += frames; }

    // Messages in the order first seen; a J1939 message has a slot per source address.
    const std::vector<MessageSlot> &messages() const { return m_messages; }
    // Added when a message is first seen: lets a view know its rows changed.
    std::uint64_t generation() const { return m_generation; }
    long long decoded() const { return m_decoded; }
    long long missed() const { return m_missed; }
    long long unknown() const { return m_unknown; } // frames of identifiers not in the set

    // Mean interval between the message's stamped frames in ms, negative when unknown.
    static double meanPeriodMs(const MessageSlot &m);
    // The interval the message is expected at: its cycle time from the file, else its
    // measured mean period; negative when neither is known.
    static double expectedPeriodMs(const MessageSlot &m);
    // Not seen for more than three expected periods at nowMs (ms of the day).
    static bool late(const MessageSlot &m, std::uint32_t nowMs);

private:
    int slotFor(std::uint32_t id, bool extended);

    std::shared_ptr<const dbc::DatabaseSet> m_set;
    std::vector<MessageSlot> m_messages;
    // Frame identifier (bit 31: extended) to its slot, -1 for none; a cache of slotFor.
    std::unordered_map<std::uint32_t, int> m_byId;
    // Message (and J1939 source address, else -1) to its slot.
    std::unordered_map<const dbc::Message *, std::vector<std::pair<int, int>>> m_byMessage;
    std::vector<dbc::Decoded> m_decodedScratch;
    std::uint64_t m_generation = 0;
    long long m_decoded = 0;
    long long m_missed = 0;
    long long m_unknown = 0;
};

#endif
