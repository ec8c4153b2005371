// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormatBehind.h"

#include "Merge.h"

TFormatBehind::TFormatBehind(TPairWriter& writer, TLineSink& sink, bool threaded, int ahead)
    : m_writer(writer), m_sink(sink), m_batches(size_t(ahead))
{
    m_writer.Begin(m_out);  // handed on with the first batch's lines
    m_threaded = threaded && m_thread.Start([this] { Write(); });
}

TFormatBehind::~TFormatBehind()
{
    // Left before Finish: nothing more is written; the thread ends at once.
    m_batches.Stop();
    m_batches.Close();
}

void TFormatBehind::WriteBatch(const TPairBatch& batch)
{
    ::WriteBatch(batch, m_writer, m_out, kMergeHandLines, [this](TPaneLines& lines) { m_sink.Hand(lines); });
    m_sink.Hand(m_out);
}

void TFormatBehind::Write()
{
    while (std::optional<TBatch> batch = m_batches.Pop()) {
        try {
            WriteBatch(**batch);
        } catch (...) {
            {
                const std::lock_guard lock(m_failureMutex);
                m_failure = std::current_exception();
            }
            m_failed = true;
            m_batches.Stop();  // the merge hands no more
            return;
        }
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
        WriteBatch(*batch);
        return;
    }
    ThrowFailure();
    if (!m_batches.Push(std::move(batch)))
        ThrowFailure();
}

void TFormatBehind::Finish()
{
    if (m_threaded) {
        m_batches.Close();
        m_thread.Join();
        m_threaded = false;
        ThrowFailure();
    }
    m_writer.End(m_out);
    m_sink.Hand(m_out);
}
