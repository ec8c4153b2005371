// SPDX-License-Identifier: GPL-3.0-or-later
#include "Commands.h"

#include "AtomicFile.h"
#include "Decoding.h"
#include "Errors.h"
#include "PairByTime.h"
#include "SubtitleFile.h"
#include "TPaneLines.h"
#include "TimeSync.h"

#include <QTextStream>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

// A failure and the file it concerns, with a hint where there is one.
class TNamedError : public TError {
public:
    TNamedError(QString file, const TError& error, QString hint = {})
        : TError(error.Description()), m_file(std::move(file)), m_hint(std::move(hint)) {}
    const QString& File() const { return m_file; }
    const QString& Hint() const { return m_hint; }

private:
    QString m_file;
    QString m_hint;
};

const QString kStandardOutputName = QStringLiteral("standard output");

// Runs step, telling its failure as one of file.
template <class TStep>
void Named(const QString& file, TStep&& step)
{
    try {
        step();
    } catch (const TExistsError&) {
        throw;
    } catch (const TNamedError&) {
        throw;
    } catch (const TError& error) {
        throw TNamedError(file, error);
    }
}

// The input read into pane; a file that is not UTF-8, read as UTF-8,
// gets the hint of the option that reads it otherwise.
void LoadInput(const TInput& input, TPaneLines& pane)
{
    try {
        if (input.path == kStandardStream) {
            // A pipe cannot be sought: it is read through, to its end.
            QByteArray bytes;
            char buffer[1 << 16];
            for (;;) {
                const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    throw TFileError(QString::fromLocal8Bit(std::strerror(errno)));
                if (n == 0)
                    break;
                bytes.append(buffer, n);
            }
            LoadEncodedBytes(std::move(bytes), input.path, input.encoding, input.option, pane);
        } else {
            LoadEncodedFile(input.path, input.encoding, input.option, pane);
        }
    } catch (const TError& error) {
        const bool notUtf8 = error.Description() == kDecodeFailure && input.encoding == kUtf8;
        throw TNamedError(input.path, error,
                          notUtf8 ? QStringLiteral("the file is not UTF-8; try %1 auto").arg(input.option) : QString());
    }
}

// The pane's bytes, as SaveSubtitleFile writes them, on standard output.
void WriteStandardOutput(const TPaneLines& pane)
{
    Named(kStandardOutputName, [&] {
        QByteArray chunk("\xEF\xBB\xBF");
        int next = 0;
        for (;;) {
            AppendPaneUtf8(chunk, pane, next, qsizetype(1) << 20, "\r\n");
            for (const char* p = chunk.constData(); p < chunk.constData() + chunk.size();) {
                const ssize_t n = ::write(STDOUT_FILENO, p, size_t(chunk.constData() + chunk.size() - p));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    throw TFileError(QString::fromLocal8Bit(std::strerror(errno)));
                p += n;
            }
            chunk.clear();
            if (next >= pane.Count())
                break;
        }
    });
}

// Unless quiet, tells on standard error when pairing by number looks wrong
// for these files: most pairs do not meet in time, or the follow file has
// blocks that no lead block takes.
void WarnAboutNumberPairing(const std::vector<TTiming>& lead, const std::vector<TTiming>& follow,
                            const QString& leadName, const QString& followName)
{
    const TNumberPairing pairing = CheckNumberPairing(lead, follow);
    if (pairing.pairs > 0 && 2 * qint64(pairing.overlapping) < pairing.pairs)
        PrintErr(QStringLiteral("srtpair-cli: warning: only %1% of the subtitles paired by number overlap in time; "
                                "the files seem timed differently: try --pair time")
                     .arg(qint64(pairing.overlapping) * 100 / pairing.pairs));
    if (pairing.followExtra > 0)
        PrintErr(QStringLiteral("srtpair-cli: warning: %1 has %2 subtitles more than %3; they are not in the output")
                     .arg(followName)
                     .arg(pairing.followExtra)
                     .arg(leadName));
}

// The output is committed: end without taking apart every line of the
// panes one by one, which the system does at once when the process ends.
[[noreturn]] void ExitAfterSave()
{
    std::fflush(nullptr);
    std::_Exit(0);
}

// Runs command, telling whatever failure ends it.
int Reported(const std::function<void()>& command)
{
    try {
        command();
        return 0;
    } catch (const TExistsError& error) {
        PrintErr(QStringLiteral("srtpair-cli: ") + error.Description());
    } catch (const std::bad_alloc&) {
        PrintErr(QStringLiteral("srtpair-cli: out of memory"));
    } catch (const TNamedError& error) {
        PrintErr(QStringLiteral("srtpair-cli: %1: %2").arg(error.File(), error.Description()));
        if (!error.Hint().isEmpty())
            PrintErr(QStringLiteral("srtpair-cli: hint: ") + error.Hint());
    } catch (const TError& error) {
        PrintErr(QStringLiteral("srtpair-cli: ") + error.Description());
    }
    return kExitFailure;
}

struct TPrepared {
    std::exception_ptr reading;
    std::exception_ptr renumbering;
    TTimedBlocks blocks;           // for pairing by time
    std::vector<TTiming> timings;  // for the warnings of pairing by number
};

// An input's own steps before the merge: read, joined, renumbered, and
// parsed for what the merge or its warnings need.
TPrepared Prepare(const TMergeRequest& request, const TInput& input, TPaneLines& pane, QStringView prefix)
{
    TPrepared result;
    try {
        LoadInput(input, pane);
        if (input.shift != 0)
            Named(input.path, [&] { ShiftTimings(pane, input.shift); });
        if (input.join)
            JoinSplitSentences(pane);
    } catch (...) {
        result.reading = std::current_exception();
        return result;
    }
    try {
        Named(input.path, [&] {
            if (request.renumber) {
                TNullProgress quiet;
                RenumberBlocks(pane, prefix, quiet);
            }
            if (request.byTime)
                result.blocks = ParseTimedBlocks(pane);
            else if (!request.quiet)
                AppendTimings(pane, result.timings);
        });
    } catch (...) {
        result.renumbering = std::current_exception();
    }
    return result;
}

void Merge(const TMergeRequest& request)
{
    const TInput& input1 = request.inputs[0];
    const TInput& input2 = request.inputs[1];
    const TColourSettings& colours = request.colours;
    const bool srt1Leads = Srt1Leads(request.order, MergeFormOf(colours));
    const QString leadName = srt1Leads ? QStringLiteral("SRT1") : QStringLiteral("SRT2");
    const QString followName = srt1Leads ? QStringLiteral("SRT2") : QStringLiteral("SRT1");
    const bool toFile = request.out != kStandardStream;

    // Without joining, reading, renumbering, merging and writing go on at
    // once; a file that does not go that way takes the way below, which
    // tells what is wrong with it.
    const bool atOnce = !request.byTime && toFile && !input1.join && !input2.join && input1.encoding == kUtf8 &&
                        input2.encoding == kUtf8 && input1.path != kStandardStream &&
                        input2.path != kStandardStream && input1.shift == 0 && input2.shift == 0;
    TFileTimings timings;
    bool merged = false;
    if (atOnce) {
        Named(request.out, [&] {
            merged = MergeFilesAtOnce(input1.path, input2.path, request.renumber, request.out, request.order, colours,
                                      TPaneLines::kDefaultCapacity, qint64(256) << 10,
                                      request.quiet ? nullptr : &timings, request.force);
        });
    }
    if (merged) {
        if (!request.quiet)
            WarnAboutNumberPairing(timings.of[srt1Leads ? 0 : 1], timings.of[srt1Leads ? 1 : 0], leadName, followName);
        ExitAfterSave();
    }

    // The inputs obey the panes' capacity, as in the window. The two do not
    // depend on each other: each is prepared on a thread of its own, and
    // failures are told as if it had all run one after another: reading and
    // joining both panes first, then renumbering the first and the second.
    TPaneLines richEdit1, richEdit2;
    TPrepared prepared1;
    std::thread first;
    try {
        first = std::thread([&] { prepared1 = Prepare(request, input1, richEdit1, kRenumberPrefix1); });
    } catch (const std::system_error&) {
        prepared1 = Prepare(request, input1, richEdit1, kRenumberPrefix1);  // no thread to be had: one after the other
    }
    const TPrepared prepared2 = Prepare(request, input2, richEdit2, kRenumberPrefix2);
    if (first.joinable())
        first.join();
    for (const std::exception_ptr& failure :
         {prepared1.reading, prepared2.reading, prepared1.renumbering, prepared2.renumbering}) {
        if (failure)
            std::rethrow_exception(failure);
    }

    // The merged text of two full panes is longer than one pane can hold; it
    // goes to a file, which has no such limit, so it is taken whole.
    const TPaneLines& lead = srt1Leads ? richEdit1 : richEdit2;
    const TPaneLines& follow = srt1Leads ? richEdit2 : richEdit1;
    const TColouring& leadColouring = srt1Leads ? colours.srt1 : colours.srt2;
    const TColouring& followColouring = srt1Leads ? colours.srt2 : colours.srt1;
    TPaneLines output(TPaneLines::kUnlimited);
    if (request.byTime) {
        const TTimedBlocks& leadBlocks = srt1Leads ? prepared1.blocks : prepared2.blocks;
        const TTimedBlocks& followBlocks = srt1Leads ? prepared2.blocks : prepared1.blocks;
        TTimeMap map;
        if (request.sync) {
            if (const auto found = FindSync(leadBlocks, followBlocks))
                map = *found;
            if (!request.quiet)
                PrintErr(map.IsIdentity() && map.p == 1
                             ? QStringLiteral("srtpair-cli: sync: none")
                             : QStringLiteral("srtpair-cli: sync: %1 %2").arg(followName, DescribeTimeMap(map)));
        }
        if (toFile) {
            // Written while it merges, as the merge by number is.
            Named(request.out, [&] {
                TStreamedSave save(request.out, request.force);
                MergeByTime(lead, leadBlocks, follow, followBlocks, map, MergeFormOf(colours), leadColouring,
                            followColouring, output, [&save](TPaneLines& lines) { save.Hand(lines); });
                save.Finish();
            });
        } else {
            MergeByTime(lead, leadBlocks, follow, followBlocks, map, MergeFormOf(colours), leadColouring,
                        followColouring, output);
            WriteStandardOutput(output);
        }
        ExitAfterSave();
    }
    // Renumbered already: the merge goes on from there.
    if (toFile) {
        Named(request.out, [&] {
            MergeIntoFile(request.out, request.order, richEdit1, richEdit2, colours, request.force);
        });
    } else {
        TNullProgress quiet;
        MergeBilingual(lead, follow, output, MergeFormOf(colours), leadColouring, followColouring, quiet);
        WriteStandardOutput(output);
    }
    if (!request.quiet)
        WarnAboutNumberPairing(srt1Leads ? prepared1.timings : prepared2.timings,
                               srt1Leads ? prepared2.timings : prepared1.timings, leadName, followName);
    ExitAfterSave();
}

} // namespace

void PrintErr(const QString& text)
{
    QTextStream(stderr) << text << Qt::endl;
}

int RunMerge(const TMergeRequest& request)
{
    return Reported([&] { Merge(request); });
}

int RunRepair(const TRepairRequest& request)
{
    return Reported([&] {
        TPaneLines pane;
        LoadInput(request.input, pane);
        Named(request.input.path, [&] {
            if (request.renumber) {
                TNullProgress quiet;
                RenumberBlocks(pane, kRenumberPrefix1, quiet);
            } else {
                JoinSplitSentences(pane);
            }
        });
        if (request.out == kStandardStream)
            WriteStandardOutput(pane);
        else
            Named(request.out, [&] { SaveSubtitleFile(request.out, pane, request.force); });
        ExitAfterSave();
    });
}
