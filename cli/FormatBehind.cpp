// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormatBehind.h"

#include "Merge.h"

#include <algorithm>

// Formats batches on several threads while the sink still gets them in one sequence. Hand numbers
// each batch and deals it to a writer's queue; Write formats it there and waits until m_turn
// reaches that number before it touches the sink. Hand and Finish need one calling thread, as
// m_handed has no lock, and Finish comes last, since it joins the threads before asking the first
// writer for its end. A failure stops the queues and sets m_turn to -1, which wakes the waiting
// writers.
TFormatBehind::TFormatBehind(const TMakeWriter& makeWriter, int writers, TLineSink& sink, bool threaded, int ahead)
    : m_sink(sink)
{
    const int count = threaded ? std::max(1, writers) : 1;
    for (int k = 0; k < count; ++k) {
        m_writers.push_back(makeWriter());
        m_batches.push_back(std::make_unique<TBoundedQueue<TItem>>(size_t(ahead)));
    }
    // Done before any thread starts, so the thread with turn 0 can read m_first without a lock.
    m_writers.front()->Begin(m_first);
    // All or none: each writer waits for the others' turns.
    bool started = threaded;
    for (int k = 0; k < count && started; ++k)
        started = m_threads.Start([this, k] { Write(k); });
    m_threaded = started;
    if (!m_threaded && threaded) {
        // The threads that did start must be gone before the resize destroys their writers.
        StopAll();
        m_threads.Join();
        m_writers.resize(1);  // the caller's thread writes with the first
    }
}

TFormatBehind::~TFormatBehind()
{
    // Left before Finish: nothing more is written; the threads end at once.
    StopAll();
}

void TFormatBehind::StopAll()
{
    for (auto& batches : m_batches) {
        batches->Stop();
        batches->Close();
    }
    {
        const std::lock_guard lock(m_turnMutex);
        m_turn = -1;  // no turn comes
    }
    m_turnChanged.notify_all();
}

void TFormatBehind::Fail()
{
    {
        const std::lock_guard lock(m_failureMutex);
        if (!m_failure)
            m_failure = std::current_exception();
    }
    m_failed = true;
    StopAll();
}

void TFormatBehind::Write(int writer)
{
    TBoundedQueue<TItem>& batches = *m_batches[size_t(writer)];
    TPaneLines out(TPaneLines::kUnlimited);
    while (std::optional<TItem> item = batches.Pop()) {
        try {
            WriteBatch(*item->batch, *m_writers[size_t(writer)], out);
            item->batch.reset();  // its lines' sources freed here, off the merge's thread
            std::unique_lock lock(m_turnMutex);
            m_turnChanged.wait(lock, [&] { return m_turn == item->turn || m_turn < 0; });
            if (m_turn < 0)
                return;
            // Not held while the sink works: the turn alone keeps the other writers out.
            lock.unlock();
            if (item->turn == 0)
                m_sink.Hand(m_first);
            m_sink.Hand(out);
            lock.lock();
            // A StopAll during the hand-over has left -1 here; counting it up would make it turn 0
            // again.
            if (m_turn >= 0)
                ++m_turn;
        } catch (...) {
            Fail();
            return;
        }
        m_turnChanged.notify_all();
    }
}

void TFormatBehind::ThrowFailure()
{
    if (m_failed) {
        const std::lock_guard lock(m_failureMutex);
        std::rethrow_exception(m_failure);
    }
}

void TFormatBehind::Hand(std::unique_ptr<TPairBatch> batch)
{
    if (!m_threaded) {
        TPaneLines out(TPaneLines::kUnlimited);
        WriteBatch(*batch, *m_writers.front(), out);
        if (m_handed++ == 0)
            m_sink.Hand(m_first);
        m_sink.Hand(out);
        return;
    }
    ThrowFailure();
    const qint64 turn = m_handed++;
    // With 3 writers, batch 7 goes to queue 1. A refused batch is checked for a failure that came
    // after the check above.
    if (!m_batches[size_t(turn % qint64(m_batches.size()))]->Push({turn, std::move(batch)}))
        ThrowFailure();
}

void TFormatBehind::Finish()
{
    if (m_threaded) {
        for (auto& batches : m_batches)
            batches->Close();
        m_threads.Join();
        m_threaded = false;
        ThrowFailure();
    }
    // With no batch handed, the first lines have not gone out yet.
    if (m_handed == 0)
        m_sink.Hand(m_first);
    TPaneLines last(TPaneLines::kUnlimited);
    m_writers.front()->End(last);
    m_sink.Hand(last);
}

int TFormatBehind::Untimed() const
{
    int untimed = 0;
    for (const auto& writer : m_writers)
        untimed += writer->Untimed();
    return untimed;
}
