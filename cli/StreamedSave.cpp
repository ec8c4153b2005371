// SPDX-License-Identifier: GPL-3.0-or-later
// Lines handed on while they are made, into a durable file that replaces
// the old one only once complete.
#include "StreamedSave.h"

#include "AtomicFile.h"
#include "FileAccess.h"
#include "RunningSync.h"
#include "SubtitleSave.h"
#include "Threads.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>

#include <fcntl.h>

// Locking: one mutex guards the state. A worker waits on wake for handed
// lines, encodes them with the mutex free, then waits on written until the
// batches handed before its own are written. Batches are numbered in the
// order they are taken from the queue, so the first one not written is held
// by a worker past its wait on wake, which never waits for a later one: some
// worker can always go on, and nothing waits in a circle. The caller waits only in
// Stop(), for workers that end once stopping and the queue is empty.
struct TStreamedSave::TState {
    TState(const QString& path, bool replace) : file(path, replace) {}

    struct THanded {
        std::unique_ptr<TPaneLines> lines;
        qint64 number;  // in the order handed
    };

    // Encodes handed lines, on several threads at once, and writes them in
    // the order they were handed, asking the system to start putting each
    // batch on disk at once: the sync at the end then has less to wait for.
    // Returns once stopping (or, unless wait, once nothing is waiting) and
    // all that was handed is done.
    void Run(bool wait)
    {
        QByteArray bytes;
        for (;;) {
            THanded handed;
            bool skip = false;
            {
                std::unique_lock lock(mutex);
                if (wait)
                    wake.wait(lock, [this] { return !waiting.empty() || stopping; });
                if (waiting.empty())
                    return;
                handed = std::move(waiting.front());
                waiting.pop_front();
                skip = failure || abandoned;
            }
            std::exception_ptr failed;  // encoding may run out of memory, writing out of disk
            if (!skip) {
                try {
                    bytes.resize(0);
                    int next = 0;
                    const TPaneLines& lines = *handed.lines;
                    AppendLinesUtf8(bytes, lines, next, lines.Count(), std::numeric_limits<qsizetype>::max(),
                                    kFileLineBreak);
                    if (lines.Count() > 0 && !lines.EndsWithLineBreak())
                        bytes.append(kFileLineBreak);
                } catch (...) {
                    failed = std::current_exception();
                }
            }
            handed.lines.reset();  // freed here, off the caller's thread

            std::unique_lock lock(mutex);
            written.wait(lock, [&] { return writtenBatches == handed.number; });
            if (!skip && !failed && !failure && !abandoned && !bytes.isEmpty()) {
                const qint64 at = end;
                end += bytes.size();
                lock.unlock();
                try {
                    const int fd = file.Fd();
                    WriteAt(fd, bytes.constData(), bytes.size(), at);
#ifdef SYNC_FILE_RANGE_WRITE
                    ::sync_file_range(fd, at, bytes.size(), SYNC_FILE_RANGE_WRITE);
#endif
                    sync->Written(bytes.size());
                } catch (...) {
                    failed = std::current_exception();
                }
                lock.lock();
            }
            if (failed && !failure)
                failure = failed;
            ++writtenBatches;
            lock.unlock();
            written.notify_all();
        }
    }

    void Give(TPaneLines& lines)
    {
        auto taken = std::make_unique<TPaneLines>(lines.Capacity());
        taken->TakeLines(lines);
        {
            const std::lock_guard lock(mutex);
            waiting.push_back(THanded{std::move(taken), handedBatches++});
        }
        if (workers.Started() == 0)
            Run(false);  // no thread to be had: written on the caller's
        else
            wake.notify_one();
    }

    void Stop(bool abandon)
    {
        {
            const std::lock_guard lock(mutex);
            stopping = true;
            abandoned = abandoned || abandon;
        }
        wake.notify_all();
        workers.Join();  // Run() keeps its failures in failure
    }

    void ThrowFailure()
    {
        const std::lock_guard lock(mutex);
        if (failure)
            std::rethrow_exception(failure);
    }

    TAtomicFile file;
    std::unique_ptr<TRunningSync> sync;  // made once the file is open
    std::mutex mutex;
    std::condition_variable wake;     // lines handed, or stopping
    std::condition_variable written;  // a batch written
    std::deque<THanded> waiting;
    qint64 handedBatches = 0;
    qint64 writtenBatches = 0;
    qint64 end = 0;  // of what is written
    std::exception_ptr failure;
    bool stopping = false;
    bool abandoned = false;  // no Finish() to come: what waits is dropped
    TThreadGroup workers;    // last: it goes first, while the rest is still there
};

TStreamedSave::TStreamedSave(const QString& path, bool replace, TSaveThreads threads)
    : m_state(std::make_unique<TState>(path, replace))
{
    TAtomicFile& file = m_state->file;
    WriteAt(file.Fd(), kByteOrderMark.data(), kByteOrderMark.size(), 0);
    m_state->end = kByteOrderMark.size();
    m_state->sync = std::make_unique<TRunningSync>(file.Fd(), threads.runningSync);
    const int count = std::min(threads.encoders, HardwareThreads());
    // Fewer encoders, or none, where no more threads are to be had: then
    // the caller's thread writes.
    for (int k = 0; k < count && m_state->workers.Start([state = m_state.get()] { state->Run(true); }); ++k) {
    }
}

TStreamedSave::~TStreamedSave()
{
    m_state->Stop(true);  // the uncommitted temporary file goes with the TAtomicFile
}

void TStreamedSave::Hand(TPaneLines& lines)
{
    m_state->ThrowFailure();
    m_state->Give(lines);
}

void TStreamedSave::Finish()
{
    m_state->Stop(false);
    m_state->ThrowFailure();
    if (!m_state->sync->SyncAllAndStop())
        ThrowWriteFailed();
    m_state->file.Commit();
}

void MergeIntoFile(const QString& path, TMergeOrder order, const TPaneLines& richEdit1, const TPaneLines& richEdit2,
                   const TColourSettings& colours, bool replace, TSaveThreads threads)
{
    const TMergeRoles roles = MergeRoles(order, richEdit1, richEdit2, colours);
    TStreamedSave save(path, replace, threads);
    MergeBilingualHanded(*roles.lead, *roles.follow, roles.form, roles.leadColouring, roles.followColouring,
                         [&save](TPaneLines& lines) { save.Hand(lines); });
    save.Finish();
}
