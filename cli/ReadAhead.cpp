// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReadAhead.h"

// Passes a source's batches through a bounded queue: the constructor starts the thread, Read()
// pushes until the source ends or fails, and Next() pops in the same order.
TReadAhead::TReadAhead(TBatchSource& source, int ahead) : m_source(source), m_queue(size_t(ahead))
{
    m_threaded = m_thread.Start([this] { Read(); });
}

TReadAhead::~TReadAhead()
{
    m_queue.Stop();  // a reader that waits for room ends; the group joins it
}

void TReadAhead::Read()
{
    for (;;) {
        TItem item;
        try {
            item.batch = m_source.Next();
        } catch (...) {
            item.failure = std::current_exception();
        }
        // A failure leaves batch null too, so the loop ends after queueing it.
        const bool last = !item.batch;
        if (!m_queue.Push(std::move(item)) || last)
            break;
    }
    m_queue.Close();
}

std::unique_ptr<TPaneLines> TReadAhead::Next()
{
    if (m_ended)
        return nullptr;
    if (!m_threaded) {
        std::unique_ptr<TPaneLines> batch = m_source.Next();
        m_ended = !batch;
        return batch;
    }
    std::optional<TItem> item = m_queue.Pop();
    // Set before the rethrow below, so a call after the failure returns null.
    if (!item || !item->batch)
        m_ended = true;
    if (item && item->failure)
        std::rethrow_exception(item->failure);
    return item ? std::move(item->batch) : nullptr;
}
