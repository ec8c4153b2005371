// SPDX-License-Identifier: GPL-3.0-or-later
#include "WriteBehind.h"

TWriteBehind::TWriteBehind(std::unique_ptr<TEncodedSink> sink, bool writeApart, int ahead)
    : m_sink(std::move(sink)), m_lines(size_t(ahead)), m_bytes(size_t(ahead)), m_writeApart(writeApart)
{
    if (!m_writeApart) {
        m_threaded = m_threads.Start([this] { Encode(); });
        return;
    }
    // Both or neither: the encoding thread waits for the writing one.
    if (m_threads.Start([this] { Write(); })) {
        if (m_threads.Start([this] { Encode(); }))
            m_threaded = true;
        else
            m_bytes.Close();
    }
}

TWriteBehind::~TWriteBehind()
{
    // What waits is still written, to a file that is never put in place.
    m_lines.Close();
}

// Once either thread fails, neither takes more.
void TWriteBehind::Fail()
{
    {
        const std::lock_guard lock(m_failureMutex);
        if (!m_failure)
            m_failure = std::current_exception();
    }
    m_failed = true;  // after the failure is there to be thrown
    m_lines.Stop();
    m_bytes.Stop();
}

void TWriteBehind::Encode()
{
    while (std::optional<std::unique_ptr<TPaneLines>> lines = m_lines.Pop()) {
        QByteArray bytes;
        try {
            m_sink->Encode(**lines, bytes);
        } catch (...) {
            Fail();
            break;
        }
        lines->reset();  // freed here, off the caller's thread
        if (!m_writeApart) {
            try {
                m_sink->WriteEncoded(bytes);
            } catch (...) {
                Fail();
                break;
            }
        } else if (!m_bytes.Push(std::move(bytes))) {
            break;
        }
    }
    m_bytes.Close();
}

void TWriteBehind::Write()
{
    while (std::optional<QByteArray> bytes = m_bytes.Pop()) {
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
    auto taken = std::make_unique<TPaneLines>(lines.Capacity());
    taken->TakeLines(lines);
    if (!m_lines.Push(std::move(taken)))
        ThrowFailure();
}

void TWriteBehind::Finish()
{
    if (m_threaded) {
        m_lines.Close();
        m_threads.Join();
        ThrowFailure();
    }
    m_sink->Finish();
}
