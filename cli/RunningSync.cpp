// SPDX-License-Identifier: GPL-3.0-or-later
#include "RunningSync.h"

#include "SubtitleSave.h"

// Counts the bytes written and, once 2 MiB have gathered since the last sync, wakes a thread that
// syncs them; the first call to get that far starts it.
void TRunningSync::Written(qint64 bytes)
{
    {
        const std::lock_guard lock(m_mutex);
        m_written += bytes;
        if (m_written - m_synced < kSyncedBytes || m_stopping)
            return;
        if (m_thread.Started() == 0 && !m_noThread)
            m_noThread = !m_thread.Start([this] { Run(); });
    }
    m_wake.notify_one();
}

bool TRunningSync::Stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.Join();  // Run() throws nothing
    return !m_failed;
}

bool TRunningSync::SyncAllAndStop()
{
    const bool synced = SyncData(m_fd);
    return Stop() && synced;
}

void TRunningSync::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || m_written - m_synced >= kSyncedBytes; });
        if (m_stopping || m_failed)
            return;
        // Taken before the sync, which may miss bytes written meanwhile: with 5 MiB here and 8
        // afterwards, m_synced becomes 5 and the other 3 start the next round.
        const qint64 upTo = m_written;
        lock.unlock();
        const bool synced = SyncData(m_fd);
        lock.lock();
        m_failed = !synced;
        m_synced = upTo;
    }
}
