// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Threads.h"

#include <QtGlobal>

#include <condition_variable>
#include <mutex>

// Syncs a file while it is being written, on a thread of its own, whenever
// some megabytes more have been written since its last sync. Where the
// sync takes time in proportion to the data not yet synced, the sync of the
// commit then has only the last of it to wait for.
//
// Locking: one mutex guards the counts. Writers never wait; the sync thread
// waits only for more bytes or for Stop(), and syncs with the mutex free.
// Stop() waits for the thread, which ends as soon as it sees the stop, so
// nothing waits in a circle.
class TRunningSync {
public:
    // Without on, nothing is synced until SyncAllAndStop().
    explicit TRunningSync(int fd, bool on = true) : m_fd(fd), m_noThread(!on) {}
    ~TRunningSync() { Stop(); }
    TRunningSync(const TRunningSync&) = delete;
    TRunningSync& operator=(const TRunningSync&) = delete;

    // Bytes more were written; from any thread.
    void Written(qint64 bytes);

    // Stops syncing; false when a sync failed. The system tells a lost write
    // to one sync of the descriptor only, so the commit's sync would not
    // hear of it: the save has failed.
    bool Stop();

    // Syncs all that was written, alongside a sync of the thread that may
    // still be under way rather than after it, then stops; false when any
    // sync failed.
    bool SyncAllAndStop();

private:
    static constexpr qint64 kSyncedBytes = qint64(2) << 20;

    void Run();

    const int m_fd;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    qint64 m_written = 0;
    qint64 m_synced = 0;
    bool m_stopping = false;
    bool m_failed = false;
    bool m_noThread;        // then the commit's sync does it all
    TThreadGroup m_thread;  // last: it goes first, while the rest is still there
};
