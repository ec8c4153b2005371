// SPDX-License-Identifier: GPL-3.0-or-later
#include "LineQueue.h"

#include <algorithm>

// Passes batches of lines from a producer thread to a reader thread through an array of slots
// sized once. Add fills the next slot before it raises m_added, and that release store, paired
// with the acquire load in Find and Forget, lets the reader use the slot without the mutex. Find
// remembers the batch it settled on in m_lines, m_first and m_end, until Forget destroys that
// batch and makes room for Add.
TLineQueue::TLineQueue(int mostBatches, int mostAhead)
    : m_batches(size_t(std::max(0, mostBatches))), m_mostAhead(std::max(1, mostAhead))
{
}

void TLineQueue::Add(std::unique_ptr<TPaneLines> batch)
{
    if (!batch || batch->Count() == 0)
        return;
    // Relaxed is enough, as the producer is the one thread that writes m_added.
    const int added = m_added.load(std::memory_order_relaxed);
    if (size_t(added) >= m_batches.size())
        throw TInternalError(
            QStringLiteral("more batches than the line queue was made for"));  // told, not written past
    TBatch& slot = m_batches[size_t(added)];
    slot.first = m_linesAdded;
    m_linesAdded += batch->Count();
    slot.end = m_linesAdded;
    slot.lines = std::move(batch);
    {
        std::unique_lock lock(m_mutex);
        // With m_mostAhead 4 and two batches forgotten, slot 5 is published at once (5 - 2 < 4),
        // while slot 6 waits.
        m_room.wait(lock, [&] { return added - m_forgottenShared < m_mostAhead || m_readerWaits || m_readerStopped; });
        m_added.store(added + 1, std::memory_order_release);
    }
    m_arrived.notify_all();
}

void TLineQueue::Close()
{
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_arrived.notify_all();
}

bool TLineQueue::Find(int index)
{
    if (index < 0)
        return false;
    int added = m_added.load(std::memory_order_acquire);
    // Takes added by reference, so each reload in the loop below changes its answer.
    const auto past = [&] { return added == 0 || index >= m_batches[size_t(added - 1)].end; };
    if (past()) {
        std::unique_lock lock(m_mutex);
        for (;;) {
            added = m_added.load(std::memory_order_acquire);
            if (!past())
                break;
            if (m_closed)
                return false;
            m_readerWaits = true;  // so the producer adds whatever the room
            m_room.notify_one();
            m_arrived.wait(lock);
            m_readerWaits = false;
        }
    }
    // The first batch that begins after index, and the one before it holds it.
    if (m_forgotten >= added || index < m_batches[size_t(m_forgotten)].first)
        return false;  // forgotten: not to be asked for
    // With batches beginning at 0, 10 and 25, index 12 finds the one at 25, and the one before it
    // holds 10 to 24.
    const auto after = std::upper_bound(m_batches.begin() + m_forgotten, m_batches.begin() + added, index,
                                        [](int i, const TBatch& batch) { return i < batch.first; });
    const TBatch& batch = *(after - 1);
    m_lines = batch.lines.get();
    m_first = batch.first;
    m_end = batch.end;
    return true;
}

void TLineQueue::Forget(int index)
{
    const int added = m_added.load(std::memory_order_acquire);
    while (m_forgotten < added && m_batches[size_t(m_forgotten)].end <= index) {
        TBatch& batch = m_batches[size_t(m_forgotten)];
        // The remembered range is emptied before the batch goes, or Get would follow a dangling
        // pointer.
        if (batch.lines.get() == m_lines) {
            m_lines = nullptr;
            m_first = m_end = 0;
        }
        batch.lines.reset();
        ++m_forgotten;
    }
    if (m_forgotten == m_forgottenShared)
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_forgottenShared = m_forgotten;
    }
    m_room.notify_one();
}

void TLineQueue::StopReading()
{
    {
        const std::lock_guard lock(m_mutex);
        m_readerStopped = true;
    }
    m_room.notify_one();
}

const TPaneLines& TLineQueue::Holder(int index)
{
    static const TPaneLines kNone;
    if (!(index >= m_first && index < m_end) && !Find(index))
        return kNone;  // a line not to be had: AddShared then copies what it is given
    return *m_lines;
}
