// SPDX-License-Identifier: GPL-3.0-or-later
#include "LineBatches.h"

#include "Errors.h"

// Maps a running line index to the batch that holds it, pulling batches from the source only as
// far as needed. Find leaves its match in m_lines, m_first and m_end, which Holder tests before
// searching again; Forget drops batches from the front and clears that match when its batch goes.
bool TBatchReader::Find(int index)
{
    if (index < 0)
        return false;
    while (index >= m_taken && !m_ended) {
        std::unique_ptr<TPaneLines> batch = m_source->Next();
        if (!batch) {
            m_ended = true;
            break;
        }
        if (batch->Count() == 0)
            continue;
        // Read before the move below, which leaves batch null.
        const int count = batch->Count();
        m_batches.push_back({std::move(batch), m_taken});
        m_taken += count;
    }
    if (index >= m_taken)
        return false;
    // Most often the batch after the current one, or a later one.
    for (auto it = m_batches.rbegin(); it != m_batches.rend(); ++it) {
        if (it->first <= index) {
            m_lines = it->lines.get();
            m_first = it->first;
            m_end = it->first + m_lines->Count();
            return true;
        }
    }
    throw TInternalError(QStringLiteral("a forgotten line was read again"));
}

void TBatchReader::Forget(int index)
{
    // A batch with first 10 and 5 lines stays at index 14 and goes at 15.
    while (!m_batches.empty() && m_batches.front().first + m_batches.front().lines->Count() <= index) {
        if (m_batches.front().lines.get() == m_lines) {
            m_lines = nullptr;
            m_first = m_end = 0;
        }
        m_batches.pop_front();
    }
}

const TPaneLines& TBatchReader::Holder(int index)
{
    if (!(index >= m_first && index < m_end) && !Find(index))
        throw TInternalError(QStringLiteral("a line past the end was shared"));
    return *m_lines;
}
