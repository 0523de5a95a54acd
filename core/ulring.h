#ifndef ULRING_H
#define ULRING_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A bounded first-in first-out store with constant-cost append and random read.
// Storage comes in fixed chunks allocated on first use, so a large capacity costs nothing
// until it is filled, growing never copies what is stored, and a full ring allocates
// nothing: an append then overwrites the oldest element. Not locked: the owner locks.
template <typename T> class UlRing
{
public:
    static constexpr int kChunkBits = 13; // 8192 elements per chunk
    static constexpr int kChunkSize = 1 << kChunkBits;

    explicit UlRing(int capacity = 1) { reset(capacity); }

    // Empties the ring, frees its storage and sets a new capacity (at least 1).
    void reset(int capacity)
    {
        m_capacity = capacity < 1 ? 1 : capacity;
        m_chunks.clear();
        m_chunks.shrink_to_fit();
        m_chunks.resize((static_cast<size_t>(m_capacity) + kChunkSize - 1) >> kChunkBits);
        m_head = 0;
        m_count = 0;
    }
    void clear() { reset(m_capacity); }

    // Raises the capacity keeping what is stored, in order. Costs a copy of the stored
    // elements only once the ring has wrapped; otherwise at most the last, partly sized
    // chunk is moved into a chunk of its new length.
    void grow(int capacity)
    {
        if (capacity <= m_capacity) return;
        if (m_head != 0) {
            UlRing bigger(capacity);
            for (int i = 0; i < m_count; ++i)
                bigger.append(at(i));
            *this = std::move(bigger);
            return;
        }
        const size_t last = m_chunks.size() - 1;
        const size_t oldLength = chunkLength(last);
        m_capacity = capacity;
        if (m_chunks[last] && chunkLength(last) != oldLength) {
            std::unique_ptr<T[]> chunk(new T[chunkLength(last)]);
            std::copy(m_chunks[last].get(), m_chunks[last].get() + oldLength, chunk.get());
            m_chunks[last] = std::move(chunk);
        }
        m_chunks.resize((static_cast<size_t>(m_capacity) + kChunkSize - 1) >> kChunkBits);
    }

    int capacity() const { return m_capacity; }
    int count() const { return m_count; }
    bool isFull() const { return m_count == m_capacity; }

    // Appends value; when full the oldest element is overwritten. Returns true when one
    // was evicted.
    bool append(const T &value)
    {
        if (m_count < m_capacity) {
            slot(physical(m_count)) = value;
            ++m_count;
            return false;
        }
        slot(m_head) = value;
        if (++m_head == m_capacity) m_head = 0;
        return true;
    }

    // Drops the oldest element; the ring must not be empty.
    void dropOldest()
    {
        if (++m_head == m_capacity) m_head = 0;
        --m_count;
    }

    // Element i counted from the oldest; i must be below count().
    T &at(int i) { return slot(physical(i)); }
    const T &at(int i) const
    {
        const int p = physical(i);
        return m_chunks[p >> kChunkBits][p & (kChunkSize - 1)];
    }

    // Bytes of storage held, chunk table included.
    size_t bytesAllocated() const
    {
        size_t n = m_chunks.capacity() * sizeof(std::unique_ptr<T[]>);
        for (size_t c = 0; c < m_chunks.size(); ++c)
            if (m_chunks[c]) n += chunkLength(c) * sizeof(T);
        return n;
    }

private:
    int physical(int i) const
    {
        int p = m_head + i;
        return p >= m_capacity ? p - m_capacity : p;
    }
    size_t chunkLength(size_t c) const
    {
        size_t rest = static_cast<size_t>(m_capacity) - (c << kChunkBits);
        return rest < static_cast<size_t>(kChunkSize) ? rest : kChunkSize;
    }
    T &slot(int p)
    {
        std::unique_ptr<T[]> &chunk = m_chunks[p >> kChunkBits];
        if (!chunk) chunk.reset(new T[chunkLength(p >> kChunkBits)]);
        return chunk[p & (kChunkSize - 1)];
    }

    std::vector<std::unique_ptr<T[]>> m_chunks;
    int m_capacity = 1;
    int m_head = 0;
    int m_count = 0;
};

#endif
