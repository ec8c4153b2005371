// SPDX-License-Identifier: GPL-3.0-or-later
// The saver: a pane, or lines handed on while they are made, into a
// durable file that replaces the old one only once complete.
#include "SubtitleFile.h"

#include "AtomicFile.h"
#include "FileAccess.h"
#include "Parallel.h"
#include "Utf8.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A long pane is written in parts of its lines at once, each on a thread of
// its own: every part but the first is first encoded to learn its length,
// which gives each its place in the file, then encoded again piece by piece
// and written there. Encoding twice costs less than holding the whole file's
// bytes.
constexpr qsizetype kLeastWrittenPart = qsizetype(1) << 20;
constexpr int kMostWrittenParts = 4;
constexpr qsizetype kWrittenPiece = qsizetype(1) << 20;
constexpr int kMostStreamWorkers = 3;


// Syncs a file while it is being written, on a thread of its own, whenever
// some megabytes more have been written since its last sync. Where the
// sync takes time in proportion to the data not yet synced, the sync of the
// commit then has only the last of it to wait for.
class TRunningSync {
public:
    explicit TRunningSync(int fd) : m_fd(fd) {}
    ~TRunningSync() { Stop(); }
    TRunningSync(const TRunningSync&) = delete;
    TRunningSync& operator=(const TRunningSync&) = delete;

    // Bytes more were written; from any thread.
    void Written(qint64 bytes)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_written += bytes;
            if (m_written - m_synced < kSyncedPiece || m_stopping)
                return;
            if (!m_thread.joinable() && !m_noThread) {
                try {
                    m_thread = std::thread([this] { Run(); });
                } catch (const std::system_error&) {
                    m_noThread = true;  // then the commit's sync does it all
                }
            }
        }
        m_wake.notify_one();
    }

    // Stops syncing; false when a sync failed. The system tells a lost write
    // to one sync of the descriptor only, so the commit's sync would not
    // hear of it: the save has failed.
    bool Stop()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
        return !m_failed;
    }

    // Syncs all that was written, alongside a sync of the thread that may
    // still be under way rather than after it, then stops; false when any
    // sync failed.
    bool SyncAllAndStop()
    {
        const bool synced = Sync();
        return Stop() && synced;
    }

private:
    static constexpr qint64 kSyncedPiece = qint64(2) << 20;

    bool Sync() const
    {
        int result;
        do
            result = ::fdatasync(m_fd);
        while (result != 0 && errno == EINTR);
        return result == 0;
    }

    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || m_written - m_synced >= kSyncedPiece; });
            if (m_stopping || m_failed)
                return;
            const qint64 upTo = m_written;
            lock.unlock();
            const bool synced = Sync();
            lock.lock();
            m_failed = !synced;
            m_synced = upTo;
        }
    }

    const int m_fd;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    qint64 m_written = 0;
    qint64 m_synced = 0;
    bool m_stopping = false;
    bool m_failed = false;
    bool m_noThread = false;
    std::thread m_thread;
};

// Writes the pane's lines after the byte-order mark that the file starts with.
void WriteLines(int fd, const TPaneLines& pane, TRunningSync& sync)
{
    const int count = PartsFor(pane.TextLength(), kLeastWrittenPart, kMostWrittenParts);
    const int lines = pane.Count();
    const auto firstLine = [lines, count](int k) { return int(qint64(lines) * k / count); };
    // Calls use(piece) for each piece of part k's bytes.
    const auto encodePart = [&](int k, const auto& use) {
        QByteArray piece;
        piece.reserve(kWrittenPiece + 4096);
        int next = firstLine(k);
        const int end = firstLine(k + 1);
        while (next < end) {
            piece.resize(0);  // keeps the reserved room
            AppendLinesUtf8(piece, pane, next, end, kWrittenPiece, kFileLineBreak);
            use(piece);
        }
    };
    // Writes part k from offset on; returns its length.
    const auto writePart = [&](int k, qint64 offset) {
        const qint64 start = offset;
        encodePart(k, [&](const QByteArray& piece) {
            WriteAt(fd, piece.constData(), piece.size(), offset);
            offset += piece.size();
            sync.Written(piece.size());
        });
        return offset - start;
    };
    // The first part's place is known at once, so it is written while the
    // others are only counted to learn theirs.
    std::vector<qint64> offsets(static_cast<size_t>(count) + 1, 0);
    offsets[0] = kByteOrderMark.size();
    RunInParts(count, [&](int k) {
        qint64 length = 0;
        if (k == 0)
            length = writePart(0, offsets[0]);
        else
            encodePart(k, [&length](const QByteArray& piece) { length += piece.size(); });
        offsets[size_t(k) + 1] = length;
    });
    for (int k = 0; k < count; ++k)
        offsets[size_t(k) + 1] += offsets[size_t(k)];
    if (count > 1)
        RunInParts(count - 1, [&](int k) { writePart(k + 1, offsets[size_t(k) + 1]); });
}

// Writes the byte-order mark the file starts with. The bytes go through the
// descriptor, at their places, so nothing is buffered on the way.
void WriteMark(const TAtomicFile& file)
{
    WriteAt(file.Fd(), kByteOrderMark.data(), kByteOrderMark.size(), 0);
}

} // namespace

// The data is synced explicitly, and a failed sync fails the save: the
// system tells a lost write to one sync only, and a rename over the old
// file before the data is on disk could leave neither after a power cut.
void SaveSubtitleFile(const QString& path, const TPaneLines& pane, bool replace)
{
    TAtomicFile file(path, replace);
    WriteMark(file);
    TRunningSync sync(file.Fd());
    WriteLines(file.Fd(), pane, sync);
    if (!sync.SyncAllAndStop())
        ThrowWriteFailed();
    file.Commit();
}

struct TStreamedSave::TState {
    TState(const QString& path, bool replace) : file(path, replace) {}

    struct THanded {
        std::unique_ptr<TPaneLines> lines;
        qint64 turn;
    };

    // Encodes handed lines, on several threads at once, and writes them in
    // the order they were handed, asking the system to start putting each
    // piece on disk at once: the sync at the end then has less to wait for.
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
            written.wait(lock, [&] { return writtenTurns == handed.turn; });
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
            ++writtenTurns;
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
            waiting.push_back(THanded{std::move(taken), handedTurns++});
        }
        if (workers.empty())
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
        for (std::thread& worker : workers)
            worker.join();
        workers.clear();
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
    std::condition_variable written;  // a turn written
    std::deque<THanded> waiting;
    qint64 handedTurns = 0;
    qint64 writtenTurns = 0;
    qint64 end = 0;  // of what is written
    std::exception_ptr failure;
    bool stopping = false;
    bool abandoned = false;  // no Finish() to come: what waits is dropped
    std::vector<std::thread> workers;
};

TStreamedSave::TStreamedSave(const QString& path, bool replace) : m_state(std::make_unique<TState>(path, replace))
{
    WriteMark(m_state->file);
    m_state->end = kByteOrderMark.size();
    m_state->sync = std::make_unique<TRunningSync>(m_state->file.Fd());
    const int count = PartsFor(kMostStreamWorkers, 1, kMostStreamWorkers);
    try {
        m_state->workers.reserve(size_t(count));
        for (int k = 0; k < count; ++k)
            m_state->workers.emplace_back([state = m_state.get()] { state->Run(true); });
    } catch (const std::system_error&) {
        // Fewer workers, or none: then the caller's thread writes.
    } catch (...) {
        m_state->Stop(true);
        throw;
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

void MergeIntoFile(const QString& path, TMergeOrder order, const TPaneLines& richEdit1,
                   const TPaneLines& richEdit2, const TColourSettings& colours, bool replace)
{
    const TMergeRoles roles = MergeRoles(order, richEdit1, richEdit2, colours);
    TStreamedSave save(path, replace);
    MergeBilingualHanded(*roles.lead, *roles.follow, roles.form, roles.leadColouring, roles.followColouring,
                         [&save](TPaneLines& lines) { save.Hand(lines); });
    save.Finish();
}
