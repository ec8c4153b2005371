// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's merge of two files read, renumbered, merged and
// written at once.
#include "SubtitleFile.h"

#include "FileAccess.h"
#include "PairByTime.h"
#include "Utf8.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

// The merge of two files read at once: each file is read in pieces that end
// at a line feed, decoded on several threads, renumbered piece after piece
// in order on a thread of its own and handed to the merge, whose lines are
// written while it goes on. So the writing starts with the first pieces
// rather than once both files are read.
constexpr int kMostPieceReaders = 4;
// Pieces decoded ahead of the renumbering, and renumbered ahead of the merge:
// a few, so that the memory of pieces done with serves the next ones.
constexpr int kDecodedAhead = 4;
constexpr int kHeldAhead = 4;

// Which pieces the decoding threads take next.
struct TPieceJobs {
    std::mutex mutex;
    std::condition_variable more;  // a piece may be taken
};

// One input of the merge.
struct TMergedInput {
    TMergedInput(const QString& filePath, TFd file, qint64 fileSize, qint64 pieceBytes, TPieceJobs& pieceJobs)
        : path(filePath), fd(std::move(file)), size(fileSize), pieceSize(pieceBytes),
          pieces(int(std::max<qint64>(1, (fileSize + pieceBytes - 1) / pieceBytes))), jobs(pieceJobs),
          decoded(size_t(pieces)), done(size_t(pieces), false), queue(pieces + 1, kHeldAhead)  // and the lines the renumbering kept back
    {
    }

    // The renumbering has taken the pieces before k.
    void Taken(int k)
    {
        {
            const std::lock_guard lock(jobs.mutex);
            taken = k;
        }
        jobs.more.notify_all();
    }

    const QString path;
    const TFd fd;
    const qint64 size;
    const qint64 pieceSize;
    const int pieces;

    TPieceJobs& jobs;
    int given = 0;  // pieces given to decoding threads
    int taken = 0;  // pieces taken by the renumbering

    // From the decoding threads to the renumbering one.
    std::mutex mutex;
    std::condition_variable ready;
    std::vector<std::unique_ptr<TPaneLines>> decoded;
    std::vector<bool> done;

    std::atomic<bool> failed{false};  // it cannot be merged this way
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
        } catch (const TFileError& error) {
            Fail(error.Description() == kDecodeFailure ? TAtOnce::IllFormed
                 : error.Description().contains(QLatin1String("changed while it was read")) ? TAtOnce::Changed
                                                                                             : TAtOnce::CannotOpen);
        } catch (...) {
            Fail(TAtOnce::CannotOpen);
        }
    }
    TLineQueue queue;
    // The timings of each piece's timing lines, when asked for: found as
    // the piece is decoded, since renumbering changes no timing line.
    std::vector<std::vector<TTiming>> timings;
};


// Where piece k begins: after the first line feed at or after its nominal
// start - 1 (0 for the first piece, the file's size past the last).
qint64 PieceStart(const TMergedInput& input, int k, std::vector<unsigned char>& buffer)
{
    if (k <= 0)
        return 0;
    if (k >= input.pieces)
        return input.size;
    qint64 pos = input.pieceSize * k - 1;
    constexpr qsizetype kLook = 4096;
    buffer.resize(size_t(std::max<size_t>(buffer.size(), kLook)));
    while (pos < input.size) {
        const qsizetype n = ReadSomeAt(input.path, input.fd.fd, buffer.data(),
                                       qsizetype(std::min<qint64>(kLook, input.size - pos)), pos);
        if (n == 0)
            ThrowChanged(input.path);  // shorter than it was at open
        if (const void* lineFeed = std::memchr(buffer.data(), '\n', size_t(n)))
            return pos + (static_cast<const unsigned char*>(lineFeed) - buffer.data()) + 1;
        pos += n;
    }
    return input.size;
}

// Decodes piece k into a list of its own; nothing for a piece without lines.
std::unique_ptr<TPaneLines> DecodePiece(const TMergedInput& input, int k, std::vector<unsigned char>& buffer)
{
    const qint64 begin = PieceStart(input, k, buffer);
    const qint64 end = PieceStart(input, k + 1, buffer);
    if (end <= begin)
        return nullptr;  // a line running past the whole piece: it belongs to the one before
    const qsizetype length = qsizetype(end - begin);
    buffer.resize(std::max(buffer.size(), size_t(length)));
    for (qsizetype got = 0; got < length;) {
        const qsizetype n = ReadSomeAt(input.path, input.fd.fd, buffer.data() + got, length - got, begin + got);
        if (n == 0)
            ThrowChanged(input.path);
        got += n;
    }
    const unsigned char* p = buffer.data();
    const unsigned char* const stop = p + length;
    if (begin == 0 && QByteArrayView(p, length).startsWith(kByteOrderMark))
        p += 3;  // only one mark: a second one is text (U+FEFF)
    auto lines = std::make_unique<TPaneLines>(TPaneLines::kUnlimited);
    if (p == stop)
        return lines;
    char16_t* const room = lines->BeginFill(stop - p);
    char16_t* const written = DecodeUtf8Into(p, stop, room);
    if (!written)
        throw TFileError(kDecodeFailure);
    lines->EndFill(written - room);
    return lines;
}

// Takes the decoded pieces in order, checks that the whole fits the pane,
// renumbers them and hands them on. Any failure leaves input failed.
void RenumberPieces(TMergedInput& input, bool renumber, qsizetype capacity)
{
    try {
        qint64 length = 0;  // of the pane as read
        TRenumberWalk walk;
        for (int k = 0; k < input.pieces && !input.failed; ++k) {
            std::unique_ptr<TPaneLines> piece;
            {
                std::unique_lock lock(input.mutex);
                input.ready.wait(lock, [&] { return bool(input.done[size_t(k)]); });
                piece = std::move(input.decoded[size_t(k)]);
            }
            input.Taken(k + 1);
            if (input.failed || !piece)
                continue;
            length += piece->TextLength();
            if (renumber)
                walk.Walk(*piece);
            // The pane as read must fit, and so must every line the
            // renumbering adds, as the pane's own insertions would tell.
            if (length + walk.Growth() > capacity) {
                input.Fail(TAtOnce::OverCapacity);
                break;
            }
            input.queue.Add(std::move(piece));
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
        if (!input.failed) {
            unsigned char byte = 0;
            if (ReadSomeAt(input.path, input.fd.fd, &byte, 1, input.size) != 0)
                input.Fail(TAtOnce::Changed);
        }
    } catch (...) {
        input.Fail(std::current_exception());
    }
    input.Taken(input.pieces);
    input.queue.Close();
}

// Threads that end, joined, on every way out.
class TThreads {
public:
    ~TThreads()
    {
        for (std::thread& thread : m_threads)
            thread.join();
    }
    template <class TWork>
    void Start(TWork&& work) { m_threads.emplace_back(std::forward<TWork>(work)); }

private:
    std::vector<std::thread> m_threads;
};

} // namespace

TAtOnceResult MergeFilesAtOnce(const QString& path1, const QString& path2, bool renumber, const QString& outPath,
                      TMergeOrder order, const TColourSettings& colours, qsizetype capacity, qint64 pieceBytes,
                      TFileTimings* timings, bool replace)
{
    TPieceJobs jobs;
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
            inputs[f] = std::make_unique<TMergedInput>(paths[f], std::move(file), size, std::max<qint64>(1, pieceBytes),
                                                       jobs);
            if (timings)
                inputs[f]->timings.resize(size_t(inputs[f]->pieces));
        }
    } catch (const TError&) {
        return {TAtOnce::CannotOpen};
    }

    // A decoding thread takes the next piece of the file whose next piece
    // comes first in the merge, by how far into its file it begins, unless
    // that file's pieces are far enough ahead of its renumbering.
    const auto decode = [&inputs, &jobs](int ahead) {
        std::vector<unsigned char> buffer;
        std::unique_lock lock(jobs.mutex);
        for (;;) {
            TMergedInput* pick = nullptr;
            bool left = false;
            for (auto& input : inputs) {
                if (input->given >= input->pieces)
                    continue;
                left = true;
                if (input->given - input->taken >= ahead && !input->failed)
                    continue;
                if (!pick || double(input->given) / input->pieces < double(pick->given) / pick->pieces)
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
            lock.unlock();
            std::unique_ptr<TPaneLines> lines;
            if (!input.failed) {
                try {
                    lines = DecodePiece(input, k, buffer);
                    if (lines && !input.timings.empty())
                        AppendTimings(*lines, input.timings[size_t(k)]);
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
        TThreads threads;
        // However this ends, the threads read the rest of the files
        // unhindered before they are joined.
        struct TStopReading {
            ~TStopReading()
            {
                for (auto& input : inputs)
                    input->queue.StopReading();
            }
            std::unique_ptr<TMergedInput> (&inputs)[2];
        } stopReading{inputs};
        for (auto& input : inputs) {
            try {
                threads.Start([&input, renumber, capacity] { RenumberPieces(*input, renumber, capacity); });
            } catch (...) {
                input->Fail(TAtOnce::NoThread);  // and nothing comes to the merge
                input->queue.Close();
            }
        }
        const int hardware = int(std::max(1u, std::thread::hardware_concurrency()));
        const int readers = std::clamp(hardware - 4, 1, kMostPieceReaders);
        int started = 0;
        try {
            for (; started < readers; ++started)
                threads.Start([&decode] { decode(kDecodedAhead); });
        } catch (...) {
            // Fewer threads decode; with none, this one does below.
        }
        if (started == 0)
            decode(std::numeric_limits<int>::max());  // all of them, as the merge has not begun to take any

        const TMergeForm form = MergeFormOf(colours);
        const bool srt1Leads = Srt1Leads(order, form);
        TLineQueue& lead = inputs[srt1Leads ? 0 : 1]->queue;
        TLineQueue& follow = inputs[srt1Leads ? 1 : 0]->queue;
        try {
            save.emplace(outPath, replace);
            MergeBilingualHanded(lead, follow, form, srt1Leads ? colours.srt1 : colours.srt2,
                                 srt1Leads ? colours.srt2 : colours.srt1, [&save](TPaneLines& lines) { save->Hand(lines); });
        } catch (...) {
            writeFailure = std::current_exception();
        }
        // Every file is read to its end, so that a fault anywhere in it is found.
    }
    if (inputs[0]->failed || inputs[1]->failed)
        return {TAtOnce(inputs[0]->failed ? inputs[0]->why.load() : inputs[1]->why.load())};  // the old file stays
    if (writeFailure)
        std::rethrow_exception(writeFailure);
    save->Finish();
    if (timings) {
        for (int f = 0; f < 2; ++f) {
            timings->of[f].clear();
            for (const std::vector<TTiming>& piece : inputs[f]->timings)
                timings->of[f].insert(timings->of[f].end(), piece.begin(), piece.end());
        }
    }
    return {TAtOnce::Merged};
}
