// SPDX-License-Identifier: GPL-3.0-or-later
#include "WriteBehind.h"

#include <algorithm>

TWriteBehind::TWriteBehind(std::unique_ptr<TEncodedSink> sink, int encoders, bool writeApart, int ahead)
    : m_sink(std::move(sink)), m_writeApart(writeApart)
{
    const int count = writeApart ? std::max(1, encoders) : 1;
    for (int k = 0; k < count; ++k) {
        m_lines.push_back(std::make_unique<TBoundedQueue<TLines>>(size_t(ahead)));
        m_bytes.push_back(std::make_unique<TBoundedQueue<QByteArray>>(size_t(ahead)));
    }
    // All or none: the writing thread waits for every encoding one in turn.
    bool started = !writeApart || m_threads.Start([this] { Write(); });
    for (int k = 0; k < count && started; ++k)
        started = m_threads.Start([this, k] { Encode(k); });
    m_threaded = started;
    if (!m_threaded) {
        CloseLines();  // the threads started end
        m_threads.Join();
    }
}

TWriteBehind::~TWriteBehind()
{
    // Left before Finish: the file is never put in place, so what waits
    // need not be written; the threads end at once.
    StopAll();
}

void TWriteBehind::CloseLines()
{
    for (auto& lines : m_lines)
        lines->Close();
}

// Once any thread fails, none takes more.
void TWriteBehind::Fail()
{
    {
        const std::lock_guard lock(m_failureMutex);
        if (!m_failure)
            m_failure = std::current_exception();
    }
    m_failed = true;  // after the failure is there to be thrown
    StopAll();
}

// No thread takes more: what waits is dropped, an encoder waiting for lines
// is told there are none, and the writer's queues take no more bytes.
void TWriteBehind::StopAll()
{
    for (auto& lines : m_lines) {
        lines->Stop();
        lines->Close();
    }
    for (auto& bytes : m_bytes)
        bytes->Stop();
}

void TWriteBehind::Encode(int encoder)
{
    TBoundedQueue<TLines>& in = *m_lines[size_t(encoder)];
    TBoundedQueue<QByteArray>& out = *m_bytes[size_t(encoder)];
    while (std::optional<TLines> lines = in.Pop()) {
        QByteArray bytes;
        try {
            m_sink->Encode(**lines, bytes);
            Recycle(std::move(*lines));
            if (!m_writeApart)
                m_sink->WriteEncoded(bytes);
        } catch (...) {
            Fail();
            break;
        }
        if (m_writeApart && !out.Push(std::move(bytes)))
            break;
    }
    out.Close();
}

// A pane whose lines are encoded, emptied here, off the caller's thread:
// kept for Hand to give back with its room, so that the caller's next lines
// go into memory at hand rather than into fresh pages, or freed.
void TWriteBehind::Recycle(TLines lines)
{
    lines->Empty();
    const std::lock_guard lock(m_spareMutex);
    if (m_spare.size() < kSpares)
        m_spare.push_back(std::move(lines));
}

void TWriteBehind::Write()
{
    // Batch k was handed to encoder k % count: taken in that order, the
    // bytes are written in the order handed, and the first queue that ends
    // is the end of all.
    const size_t count = m_bytes.size();
    for (size_t k = 0;; ++k) {
        std::optional<QByteArray> bytes = m_bytes[k % count]->Pop();
        if (!bytes)
            return;
        try {
            m_sink->WriteEncoded(*bytes);
        } catch (...) {
            Fail();
            return;
        }
    }
}

void TWriteBehind::ThrowFailure()
{
    if (m_failed) {
        const std::lock_guard lock(m_failureMutex);
        std::rethrow_exception(m_failure);
    }
}

void TWriteBehind::Hand(TPaneLines& lines)
{
    if (!m_threaded) {
        m_sink->Hand(lines);
        return;
    }
    ThrowFailure();
    TLines taken;
    {
        const std::lock_guard lock(m_spareMutex);
        if (!m_spare.empty()) {
            taken = std::move(m_spare.back());
            m_spare.pop_back();
        }
    }
    if (!taken)
        taken = std::make_unique<TPaneLines>(lines.Capacity());
    taken->Exchange(lines);  // lines gets the spare's room
    if (!m_lines[size_t(m_handed++ % qint64(m_lines.size()))]->Push(std::move(taken)))
        ThrowFailure();
}

void TWriteBehind::Finish()
{
    if (m_threaded) {
        CloseLines();
        m_threads.Join();
        ThrowFailure();
    }
    m_sink->Finish();
}
