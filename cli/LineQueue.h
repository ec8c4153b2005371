// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Errors.h"
#include "TPaneLines.h"

#include <QStringView>

#include <atomic>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

// The lines of a pane handed on batch after batch by one thread (the
// producer) while another (the reader) reads them in order, waiting where
// they have not come yet. Each batch is a list of its own, so that what the
// reader holds never moves; line indexes run on over all batches.
//
// The producer keeps at most mostAhead batches that the reader has not
// forgotten, unless the reader waits for more or reads no more: the memory
// of forgotten batches then serves the next ones.
//
// Locking: one mutex, two conditions. The reader waits on m_arrived for a
// batch or for Close(); the producer waits on m_room only while the reader
// neither waits nor has stopped, so the two never wait for each other at
// once. The slots are never resized: the reader reads the batches the
// count m_added has published without the lock.
class TLineQueue {
public:
    // At most mostBatches batches come.
    explicit TLineQueue(int mostBatches, int mostAhead = std::numeric_limits<int>::max());
    TLineQueue(const TLineQueue&) = delete;
    TLineQueue& operator=(const TLineQueue&) = delete;

    // Producer: the next batch, once there is room for it; an empty one is dropped.
    void Add(std::unique_ptr<TPaneLines> batch);
    // Producer: no more batches.
    void Close();

    // Reader: the line, waiting for it; empty past the last one.
    QStringView Get(int index)
    {
        if (index >= m_first && index < m_end)
            return m_lines->Get(index - m_first);
        return Find(index) ? m_lines->Get(index - m_first) : QStringView();
    }
    // Reader: whether index is past the last line, waiting until that is known.
    bool PastEnd(int index)
    {
        if (index >= m_first && index < m_end)
            return false;
        return !Find(index);
    }
    // Reader: the batch holding line index, which the reader has got.
    const TPaneLines& Holder(int index);
    // Reader: no line before index is read again, so batches wholly before
    // it may go (their characters stay while lists made from them hold them).
    void Forget(int index);
    // Reader: no more lines are read; the producer need never wait.
    void StopReading();

private:
    struct TBatch {
        std::unique_ptr<TPaneLines> lines;
        int first = 0;  // index of its first line
        int end = 0;    // and past its last
    };
    // Makes the batch holding index the reader's; false when it is past the end.
    bool Find(int index);

    std::vector<TBatch> m_batches;  // never resized, so the reader may look without the lock
    std::atomic<int> m_added{0};
    int m_linesAdded = 0;  // lines added (producer)

    const int m_mostAhead;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::condition_variable m_room;
    bool m_closed = false;
    bool m_readerWaits = false;
    bool m_readerStopped = false;
    int m_forgottenShared = 0;  // m_forgotten, for the producer

    // The reader's batch.
    int m_forgotten = 0;  // batches gone
    const TPaneLines* m_lines = nullptr;
    int m_first = 0;
    int m_end = 0;
};
