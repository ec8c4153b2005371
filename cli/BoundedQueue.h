// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

// Items handed from one thread (the producer) to another (the consumer) in
// order, at most `most` of them waiting.
//
// Locking: one mutex guards everything. The producer waits on m_room only
// while the queue is full and the consumer has not stopped; the consumer
// waits on m_ready only while it is empty and not closed. Each side's wait
// ends with an act of the other (Pop or Stop, Push or Close), which neither
// side makes while it waits, so they never wait for each other at once.
template <class T>
class TBoundedQueue {
public:
    explicit TBoundedQueue(size_t most) : m_most(most > 0 ? most : 1) {}
    TBoundedQueue(const TBoundedQueue&) = delete;
    TBoundedQueue& operator=(const TBoundedQueue&) = delete;

    // Producer: the next item, once there is room; false, with the item
    // dropped, when the consumer takes no more.
    bool Push(T item)
    {
        {
            std::unique_lock lock(m_mutex);
            m_room.wait(lock, [this] { return m_items.size() < m_most || m_stopped; });
            if (m_stopped)
                return false;
            m_items.push_back(std::move(item));
        }
        m_ready.notify_one();
        return true;
    }
    // Producer: no more items come.
    void Close()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_ready.notify_one();
    }
    // Consumer: the next item, waiting for it; none once closed and empty.
    std::optional<T> Pop()
    {
        std::optional<T> item;
        {
            std::unique_lock lock(m_mutex);
            m_ready.wait(lock, [this] { return !m_items.empty() || m_closed; });
            if (m_items.empty())
                return item;
            item.emplace(std::move(m_items.front()));
            m_items.pop_front();
        }
        m_room.notify_one();
        return item;
    }
    // Consumer: no more items are taken; the producer never waits again.
    void Stop()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopped = true;
            m_items.clear();
        }
        m_room.notify_one();
    }

private:
    const size_t m_most;
    std::mutex m_mutex;
    std::condition_variable m_ready;  // an item came, or the queue closed
    std::condition_variable m_room;   // an item was taken, or the consumer stopped
    std::deque<T> m_items;
    bool m_closed = false;
    bool m_stopped = false;
};
