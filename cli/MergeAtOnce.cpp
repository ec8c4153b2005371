// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's merge of two files read, renumbered, merged and
// written at once.
//
// Words, used in this sense throughout the program:
// - chunk: the bytes of a file read and decoded at a time; it ends just
//   after a line feed (FileAccess.h).
// - batch: lines handed on at a time, each a list of its own: those decoded
//   from one chunk, or merged lines on their way to the file.
// - decoder: a thread that decodes chunks.
// - step: one lead block of the merge's walk (MergeWalk.h).
// - the usual way: reading both files into panes, then renumbering and
//   merging them; what the command line does where this merge declines.
// - borrowed store: another list's characters a list reads from
//   (TPaneStore.cpp).
#include "MergeAtOnce.h"

#include "FileAccess.h"
#include "LineQueue.h"
#include "MergeWalk.h"
#include "PairByTime.h"
#include "Passes.h"
#include "SubtitleFile.h"
#include "Threads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// Each file is read in chunks, decoded on several threads, renumbered batch
// after batch in order on a thread of its own and handed to the merge, whose
// lines are written while it goes on.
//
// Locking, in the order data flows:
// - jobs.mutex: which chunk a decoding thread takes next. A decoding thread
//   waits on jobs.more only while every file with chunks left is far enough
//   ahead of its renumbering; the renumbering takes batches on without
//   waiting for jobs, and tells jobs.more each time.
// - input.mutex: decoded batches to the renumbering thread, which waits on
//   input.ready for batch k alone; batch k is taken by a decoding thread
//   before any later one, and that thread waits for nothing once it has it.
// - the line queue (LineQueue.h): renumbered batches to the merge.
// - the streamed save (StreamedSave.cpp): merged batches to the file.
// Each stage waits only on the stage before it, and the first stage waits
// only on the last one's progress through the bound on how far ahead it
// may be, which the stages after always make good: nothing waits in a
// circle. However the merge ends, StopReading lets every thread run to the
// end of its file before the threads are joined.
constexpr int kMostDecoders = 4;
// Batches decoded ahead of the renumbering, and renumbered ahead of the
// merge: a few, so that the memory of batches done with serves the next ones.
constexpr int kDecodedAhead = 4;
constexpr int kHeldAhead = 4;

// Which chunk the decoding threads take next.
struct TChunkJobs {
    std::mutex mutex;
    std::condition_variable more;  // a chunk may be taken
};

// One input of the merge.
struct TMergedInput {
    TMergedInput(const QString& filePath, TFd file, qint64 fileSize, qint64 chunkBytes, TChunkJobs& chunkJobs)
        : path(filePath), fd(std::move(file)), size(fileSize), chunkSize(chunkBytes),
          // every chunk but the last holds at least chunkBytes bytes
          chunks(int(std::max<qint64>(1, (fileSize + chunkBytes - 1) / chunkBytes))), jobs(chunkJobs),
          decoded(size_t(chunks)), done(size_t(chunks), false),
          queue(chunks + 1, kHeldAhead)  // and the lines the renumbering kept back
    {
    }

    // The renumbering has taken the batches before k. One batch more lets
    // one more chunk be decoded: one decoding thread is woken for it (the
    // others would find nothing to take), all of them at the end.
    void Taken(int k)
    {
        {
            const std::lock_guard lock(jobs.mutex);
            taken = k;
        }
        if (k < chunks)
            jobs.more.notify_one();
        else
            jobs.more.notify_all();
    }

    const QString path;
    const TFd fd;
    const qint64 size;
    const qint64 chunkSize;
    const int chunks;  // at most: past the end of the file a chunk is empty

    TChunkJobs& jobs;
    int given = 0;         // chunks given to decoding threads
    qint64 nextBegin = 0;  // where the next chunk given begins
    int taken = 0;         // batches taken by the renumbering

    // From the decoding threads to the renumbering one.
    std::mutex mutex;
    std::condition_variable ready;
    std::vector<std::unique_ptr<TPaneLines>> decoded;
    std::vector<bool> done;

    std::atomic<bool> failed{false};             // it cannot be merged this way
    std::atomic<int> why{int(TAtOnce::Merged)};  // the first reason it failed for

    void Fail(TAtOnce reason)
    {
        int none = int(TAtOnce::Merged);
        why.compare_exchange_strong(none, int(reason));
        failed = true;
    }
    // What a failure to read or decode tells.
    void Fail(const std::exception_ptr& failure)
    {
        try {
            std::rethrow_exception(failure);
        } catch (const TChangedError&) {
            Fail(TAtOnce::Changed);
        } catch (const TFileError& error) {
            Fail(error.Description() == kDecodeFailure ? TAtOnce::IllFormed : TAtOnce::CannotOpen);
        } catch (...) {
            Fail(TAtOnce::CannotOpen);
        }
    }
    TLineQueue queue;
    // The timings of the file's timing lines, when asked for: found as each
    // chunk is decoded (renumbering changes no timing line), joined up in
    // order as the renumbering takes the batches.
    bool wantTimings = false;
    std::vector<std::vector<TTiming>> batchTimings;  // from the decoding threads
    std::vector<TTiming> timings;                    // joined up by the renumbering
};

// Decodes the bytes [begin, end) of the file into a batch of its own;
// nothing for a chunk without bytes.
std::unique_ptr<TPaneLines> DecodeChunk(const TMergedInput& input, qint64 begin, qint64 end,
                                        std::vector<unsigned char>& buffer)
{
    if (end <= begin)
        return nullptr;
    ReadRange(input.path, input.fd.fd, begin, end, buffer);
    auto lines = std::make_unique<TPaneLines>(TPaneLines::kUnlimited);
    // Room beyond the chunk's text for the lines the renumbering puts in
    // front, kept back from the batch before: without it the store would
    // double, and from a megabyte on be mapped anew and copied.
    constexpr qsizetype kKeptRoom = 4096;
    char16_t* const room = lines->BeginFill(end - begin + kKeptRoom);
    lines->EndFill(DecodeFileChunk(buffer.data(), qsizetype(end - begin), begin, room) - room);
    return lines;
}

// Takes the decoded batches in order, checks that the whole fits the pane,
// renumbers them and hands them on. Any failure leaves input failed.
void RenumberBatches(TMergedInput& input, bool renumber, qsizetype capacity)
{
    try {
        qint64 length = 0;  // of the pane as read
        TRenumberWalk walk;
        for (int k = 0; k < input.chunks && !input.failed; ++k) {
            std::unique_ptr<TPaneLines> batch;
            {
                std::unique_lock lock(input.mutex);
                input.ready.wait(lock, [&] { return bool(input.done[size_t(k)]); });
                batch = std::move(input.decoded[size_t(k)]);
            }
            input.Taken(k + 1);
            if (input.failed || !batch)
                continue;
            length += batch->TextLength();
            if (input.wantTimings) {
                std::vector<TTiming>& found = input.batchTimings[size_t(k)];
                input.timings.insert(input.timings.end(), found.begin(), found.end());
                std::vector<TTiming>().swap(found);  // gone as soon as joined
            }
            if (renumber)
                walk.Walk(*batch);
            // The pane as read must fit, and so must every line the
            // renumbering adds, as the pane's own insertions would tell.
            if (length + walk.Growth() > capacity) {
                input.Fail(TAtOnce::OverCapacity);
                break;
            }
            input.queue.Add(std::move(batch));
        }
        if (renumber && !input.failed) {
            auto last = std::make_unique<TPaneLines>(TPaneLines::kUnlimited);
            walk.Finish(*last);
            if (length + walk.Growth() > capacity) {
                input.Fail(TAtOnce::OverCapacity);
            } else {
                input.queue.Add(std::move(last));
            }
        }
        // A file that grew since it was opened is left to the usual reader.
        if (!input.failed)
            CheckEndsAt(input.path, input.fd.fd, input.size);
    } catch (...) {
        input.Fail(std::current_exception());
    }
    input.Taken(input.chunks);
    input.queue.Close();
}

// The lines of a line queue as the merge's walk reads them.
class TQueueSource {
public:
    explicit TQueueSource(TLineQueue& queue) : m_queue(&queue) {}
    QStringView Get(int index) const { return m_queue->Get(index); }
    bool PastEnd(int index) const { return m_queue->PastEnd(index); }
    void Forget(int index) const { m_queue->Forget(index); }
    void AddShared(TPaneLines& output, int index, QStringView part) const
    {
        if (part.isEmpty())
            output.Add(part);  // what AddShared makes of it, whichever line it came from
        else
            output.AddShared(m_queue->Holder(index), part);
    }

private:
    TLineQueue* m_queue;
};

}  // namespace

TAtOnceResult MergeFilesAtOnce(const QString& path1, const QString& path2, bool renumber, const QString& outPath,
                               TMergeOrder order, const TColourSettings& colours, qsizetype capacity,
                               TAtOnceSizes sizes, TFileTimings* timings, bool replace)
{
    TChunkJobs jobs;
    std::unique_ptr<TMergedInput> inputs[2];
    try {
        const QString paths[2] = {path1, path2};
        for (int f = 0; f < 2; ++f) {
            qint64 size = 0;
            TFd file = OpenForReading(paths[f], size);
            // A pane's character takes at most three bytes (a line break two),
            // so a longer file cannot fit, bar masses of NUL bytes: the usual
            // way refuses it without decoding it whole.
            if (size > 3 * capacity + qint64(kByteOrderMark.size()))
                return {TAtOnce::OverCapacity};
            inputs[f] = std::make_unique<TMergedInput>(paths[f], std::move(file), size,
                                                       std::max<qint64>(1, sizes.chunkBytes), jobs);
            if (timings) {
                inputs[f]->wantTimings = true;
                inputs[f]->batchTimings.resize(size_t(inputs[f]->chunks));
                // A block of a file takes some 30 bytes at least.
                inputs[f]->timings.reserve(size_t(size / 32 + 16));
            }
        }
    } catch (const TError&) {
        return {TAtOnce::CannotOpen};
    }

    // A decoding thread takes the next chunk of the file whose next chunk
    // comes first in the merge, by how far into its file it begins, unless
    // that file's batches are far enough ahead of its renumbering. Where a
    // chunk ends is found under the lock, as the next one begins there.
    const auto decode = [&inputs, &jobs](int ahead) {
        std::vector<unsigned char> buffer;
        std::unique_lock lock(jobs.mutex);
        for (;;) {
            TMergedInput* pick = nullptr;
            bool left = false;
            for (auto& input : inputs) {
                if (input->given >= input->chunks)
                    continue;
                left = true;
                if (input->given - input->taken >= ahead && !input->failed)
                    continue;
                if (!pick || double(input->given) / input->chunks < double(pick->given) / pick->chunks)
                    pick = input.get();
            }
            if (!pick) {
                if (!left)
                    return;
                jobs.more.wait(lock);
                continue;
            }
            TMergedInput& input = *pick;
            const int k = input.given++;
            const qint64 begin = input.nextBegin;
            qint64 end = begin;
            if (!input.failed && begin < input.size) {
                try {
                    end = ChunkEnd(input.path, input.fd.fd, input.size, begin, input.chunkSize, buffer);
                } catch (...) {
                    input.Fail(std::current_exception());
                }
            }
            input.nextBegin = end;
            lock.unlock();
            std::unique_ptr<TPaneLines> lines;
            if (!input.failed) {
                try {
                    lines = DecodeChunk(input, begin, end, buffer);
                    if (lines && input.wantTimings) {
                        // A block takes three lines at least: room for that
                        // many, so the list never grows by copying.
                        std::vector<TTiming>& found = input.batchTimings[size_t(k)];
                        found.reserve(size_t(lines->Count() / 3 + 1));
                        AppendTimings(*lines, found);
                    }

                } catch (...) {
                    input.Fail(std::current_exception());
                }
            }
            {
                const std::lock_guard done(input.mutex);
                input.decoded[size_t(k)] = std::move(lines);
                input.done[size_t(k)] = true;
            }
            input.ready.notify_all();
            lock.lock();
        }
    };

    std::exception_ptr writeFailure;
    std::optional<TStreamedSave> save;
    {
        TThreadGroup threads;
        // However this ends, the threads read the rest of the files
        // unhindered before they are joined (the group joins them first).
        struct TStopReading {
            ~TStopReading()
            {
                for (auto& input : inputs)
                    input->queue.StopReading();
            }
            std::unique_ptr<TMergedInput> (&inputs)[2];
        } stopReading{inputs};
        for (auto& input : inputs) {
            if (!threads.Start([&input, renumber, capacity] { RenumberBatches(*input, renumber, capacity); })) {
                input->Fail(TAtOnce::NoThread);  // and nothing comes to the merge
                input->queue.Close();
            }
        }
        const int decoders = sizes.decoders > 0 ? sizes.decoders : std::clamp(HardwareThreads() - 4, 1, kMostDecoders);
        int started = 0;
        while (started < decoders && threads.Start([&decode] { decode(kDecodedAhead); }))
            ++started;
        if (started == 0)
            decode(std::numeric_limits<int>::max());  // all of them, as the merge has not begun to take any

        const TMergeForm form = MergeFormOf(colours);
        const bool srt1Leads = Srt1Leads(order, form);
        TLineQueue& lead = inputs[srt1Leads ? 0 : 1]->queue;
        TLineQueue& follow = inputs[srt1Leads ? 1 : 0]->queue;
        try {
            save.emplace(outPath, replace, sizes.save);
            MergeHanded(TQueueSource(lead), TQueueSource(follow), form, srt1Leads ? colours.srt1 : colours.srt2,
                        srt1Leads ? colours.srt2 : colours.srt1, [&save](TPaneLines& lines) { save->Hand(lines); });
        } catch (...) {
            writeFailure = std::current_exception();
        }
        // Every file is read to its end, so that a fault anywhere in it is
        // found: stopReading goes first, then the group joins the threads,
        // which keep their failures in their inputs.
    }
    if (inputs[0]->failed || inputs[1]->failed)
        return {TAtOnce(inputs[0]->failed ? inputs[0]->why.load() : inputs[1]->why.load())};  // the old file stays
    if (writeFailure)
        std::rethrow_exception(writeFailure);
    save->Finish();
    if (timings) {
        for (int f = 0; f < 2; ++f) {
            timings->of[f] = std::move(inputs[f]->timings);
        }
    }
    return {TAtOnce::Merged};
}
