// SPDX-License-Identifier: GPL-3.0-or-later
#include "Commands.h"

#include "AssWriter.h"
#include "AtomicFile.h"
#include "Decoding.h"
#include "Episodes.h"
#include "Errors.h"
#include "FileAccess.h"
#include "FileName.h"
#include "PairByTime.h"
#include "MergeAtOnce.h"
#include "StreamedSave.h"
#include "SubtitleFile.h"
#include "SubtitleSave.h"
#include "TPaneLines.h"
#include "Threads.h"
#include "TimeSync.h"
#include "VttWriter.h"

#include <QStringList>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <map>
#include <mutex>
#include <dirent.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A failure and the file it concerns, with a hint where there is one.
class TNamedError : public TError {
public:
    TNamedError(QString file, const TError& error, QString hint = {})
        : TError(error.Description()), m_file(std::move(file)), m_hint(std::move(hint))
    {
    }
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
                    throw TFileError(SystemText(errno));
                if (n == 0)
                    break;
                bytes.append(buffer, n);
                // An endless input stops as soon as no pane could hold it.
                if (bytes.size() > MostEncodedBytes(pane.Capacity()))
                    throw TCapacityError();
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
void WriteStandardOutput(const TPaneLines& pane, const TTextForm& form = kSubtitleForm)
{
    Named(kStandardOutputName, [&] {
        QByteArray chunk = form.mark.toByteArray();
        int next = 0;
        for (;;) {
            AppendPaneUtf8(chunk, pane, next, qsizetype(1) << 20, form.lineBreak);
            for (const char* p = chunk.constData(); p < chunk.constData() + chunk.size();) {
                const ssize_t n = ::write(STDOUT_FILENO, p, size_t(chunk.constData() + chunk.size() - p));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    throw TFileError(SystemText(errno));
                p += n;
            }
            chunk.clear();
            if (next >= pane.Count())
                break;
        }
    });
}

// "1 subtitle" or "N subtitles", and so of any noun that takes an s.
QString Counted(qint64 count, const char* noun)
{
    return QStringLiteral("%1 %2%3").arg(count).arg(QLatin1String(noun), QLatin1String(count == 1 ? "" : "s"));
}

QString Subtitles(qint64 count)
{
    return Counted(count, "subtitle");
}

// "was" or "were", as count asks.
QString Was(qint64 count)
{
    return count == 1 ? QStringLiteral("was") : QStringLiteral("were");
}

// What pairing by time could not read as it stands in a file: timing lines
// it does not know (their blocks stay text of the block above), or no block
// at all (then nothing of the file can be written).
void WarnAboutTimedBlocks(const TTimedBlocks& parsed, const QString& name, QStringList& notes)
{
    if (parsed.unplaced > 0) {
        notes << QStringLiteral("warning: %1 has no readable timing line: its %2 of text %3 not written")
                     .arg(name, Counted(parsed.unplaced, "line"), Was(parsed.unplaced));
        return;
    }
    const qsizetype count = qsizetype(parsed.malformed.size());
    if (count == 0)
        return;
    constexpr qsizetype kListed = 10;
    QStringList where;
    for (qsizetype k = 0; k < std::min(count, kListed); ++k)
        where << QString::number(parsed.malformed[size_t(k)] + 1);
    if (count > kListed)
        where << QStringLiteral("...");
    notes << (count == 1 ? QStringLiteral("warning: %1: 1 line looks like a timing line but is not one (line %2); "
                                          "its block was kept as text")
                               .arg(name, where.first())
                         : QStringLiteral("warning: %1: %2 lines look like timing lines but are not (lines %3); "
                                          "their blocks were kept as text")
                               .arg(name)
                               .arg(count)
                               .arg(where.join(QStringLiteral(", "))));
}

// Unless quiet, tells on standard error when pairing by number looks wrong
// for these files: most pairs do not meet in time, or from some point on
// they do not; and where the blocks of the longer file went.
void WarnAboutNumberPairing(const std::vector<TTiming>& lead, const std::vector<TTiming>& follow,
                            const QString& leadName, const QString& followName, QStringList& notes)
{
    const TNumberPairing pairing = CheckNumberPairing(lead, follow);
    if (pairing.pairs > 0 && 2 * qint64(pairing.overlapping) < pairing.pairs) {
        notes << QStringLiteral("warning: only %1% of the subtitles paired by number overlap in time; "
                                "the files seem timed differently: try --pair time")
                     .arg(qint64(pairing.overlapping) * 100 / pairing.pairs);
    } else if (pairing.mispairedFrom >= 0) {
        const qint64 start = lead[size_t(pairing.mispairedFrom)].start / 1000;
        notes << QStringLiteral("warning: from %1:%2:%3 on, %4 of the %5 paired by number %6 not overlap in time: "
                                "try --pair time")
                     .arg(start / 3600, 2, 10, QLatin1Char('0'))
                     .arg(start / 60 % 60, 2, 10, QLatin1Char('0'))
                     .arg(start % 60, 2, 10, QLatin1Char('0'))
                     .arg(pairing.mispaired)
                     .arg(Subtitles(pairing.pairs),
                          pairing.mispaired == 1 ? QStringLiteral("does") : QStringLiteral("do"));
    }
    const int extra = std::max(pairing.leadExtra, pairing.followExtra);
    if (extra > 0)
        notes << QStringLiteral("warning: %1 has %2 more than %3; %4 at the end (if the files are timed "
                                "differently, try --pair time)")
                     .arg(pairing.leadExtra > 0 ? leadName : followName, Subtitles(extra),
                          pairing.leadExtra > 0 ? followName : leadName,
                          extra == 1 ? QStringLiteral("it stands alone") : QStringLiteral("they stand alone"));
}

// The output is committed: end without taking apart every line of the
// panes one by one, which the system does at once when the process ends.
[[noreturn]] void ExitAfterSave(int status = 0)
{
    std::fflush(nullptr);
    std::_Exit(status);
}

// Runs command; what ends it, told as lines without the program's name,
// empty when it succeeded.
QStringList Failure(const std::function<void()>& command)
{
    try {
        command();
        return {};
    } catch (const TExistsError& error) {
        return {error.Description()};
    } catch (const std::bad_alloc&) {
        return {QStringLiteral("out of memory")};
    } catch (const TNamedError& error) {
        QStringList lines{QStringLiteral("%1: %2").arg(error.File(), error.Description())};
        if (!error.Hint().isEmpty())
            lines << QStringLiteral("hint: ") + error.Hint();
        return lines;
    } catch (const TError& error) {
        return {error.Description()};
    }
}

// Runs command, telling whatever failure ends it.
int Reported(const std::function<void()>& command)
{
    const QStringList failure = Failure(command);
    for (const QString& line : failure)
        PrintErr(QStringLiteral("srtpair-cli: ") + line);
    return failure.isEmpty() ? 0 : kExitFailure;
}

struct TPrepared {
    QStringList notes;  // of its reading
    int clamped = 0;    // times a shift moved past the latest a timing line holds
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
        Named(input.path, [&] { ReadInputFormat(input.format, input.path, pane, result.notes); });
        if (input.shift != 0)
            Named(input.path, [&] { result.clamped = ShiftTimings(pane, input.shift); });
        if (input.join)
            JoinSplitSentences(pane);
        Named(input.path, [&] { CleanText(pane, input.cleaning); });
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

// Both inputs read, joined, cleaned and renumbered into panes, which obey
// the panes' capacity as in the window. The two do not depend on each
// other: each is prepared on a thread of its own, and failures are told as
// if it had all run one after another: reading and joining both panes
// first, then renumbering the first and the second.
void PrepareBoth(const TMergeRequest& request, TPaneLines (&panes)[2], TPrepared (&prepared)[2])
{
    RunTasks(2, [&](int k) {
        prepared[k] = Prepare(request, request.inputs[k], panes[k], k == 0 ? kRenumberPrefix1 : kRenumberPrefix2);
    });
    for (const std::exception_ptr& failure :
         {prepared[0].reading, prepared[1].reading, prepared[0].renumbering, prepared[1].renumbering}) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

// Pairs the panes by time into output (handed on through hand when given)
// in form, with the sync and the warnings of pairing by time. srt1First
// says which file is written first; the file whose timing the output
// carries leads (--timing, else the one written first), and the other is
// paired (and synced) onto it. srt1Times gets whether that is SRT1.
TTimeMerged PairByTimeInto(const TMergeRequest& request, const TPaneLines (&panes)[2], const TPrepared (&prepared)[2],
                           bool srt1First, TMergeForm form, TPaneLines& output,
                           const std::function<void(TPaneLines&)>& hand, std::vector<TBlockShape>* shapes,
                           bool& srt1Times, QStringList& notes)
{
    srt1Times = request.timing == 0 ? srt1First : request.timing == 1;
    const int lead = srt1Times ? 0 : 1, follow = 1 - lead;
    const TTimedBlocks& leadBlocks = prepared[lead].blocks;
    const TTimedBlocks& followBlocks = prepared[follow].blocks;
    const TColouring* const colourings[2] = {&request.colours.srt1, &request.colours.srt2};
    const QString timedName = QStringLiteral("SRT%1").arg(lead + 1);
    const QString movedName = QStringLiteral("SRT%1").arg(follow + 1);
    if (!request.quiet) {
        WarnAboutTimedBlocks(prepared[0].blocks, QStringLiteral("SRT1"), notes);
        WarnAboutTimedBlocks(prepared[1].blocks, QStringLiteral("SRT2"), notes);
    }
    TTimeMap map;
    if (request.sync) {
        const auto found = FindSync(leadBlocks, followBlocks);
        if (found)
            map = *found;
        // "none" alone: the files are in time already; a refusal says so.
        if (!request.quiet)
            notes << (!found                 ? QStringLiteral("sync: none (no clear match)")
                          : map.IsIdentity() ? QStringLiteral("sync: none")
                                             : QStringLiteral("sync: %1 %2").arg(movedName, DescribeTimeMap(map)));
    }
    const TTimeMerged merged =
        MergeByTime(panes[lead], leadBlocks, panes[follow], followBlocks, map, form, *colourings[lead],
                    *colourings[follow], output, hand, srt1Times != srt1First, shapes);
    if (request.quiet)
        return merged;
    const qint64 follows = qint64(followBlocks.blocks.size());
    if (!request.sync && merged.alone > 0 && !leadBlocks.blocks.empty() && 5 * qint64(merged.alone) >= follows)
        notes << QStringLiteral("hint: %1 of %2 of %3 %4 none of %5; if one file is shifted, try --sync")
                     .arg(merged.alone)
                     .arg(Subtitles(follows), movedName,
                          merged.alone == 1 ? QStringLiteral("overlaps") : QStringLiteral("overlap"), timedName);
    const int clamped[2] = {prepared[0].clamped + (lead == 0 ? 0 : merged.clamped),
                            prepared[1].clamped + (lead == 1 ? 0 : merged.clamped)};
    for (int f = 0; f < 2; ++f) {
        if (clamped[f] > 0)
            notes << QStringLiteral("warning: SRT%1: %2 past 999:59:59,999 %3 written as 999:59:59,999")
                         .arg(f + 1)
                         .arg(Counted(clamped[f], "time"), Was(clamped[f]));
    }
    return merged;
}

// The merge as ASS or WebVTT: paired as plain form pairs (--order says which
// language is written first), then written in the format.
void MergeToOtherFormat(const TMergeRequest& request, const TPaneLines (&panes)[2], const TPrepared (&prepared)[2],
                        QStringList& notes)
{
    const bool srt1First = request.order == TMergeOrder::Srt1Srt2;
    TPaneLines merged(TPaneLines::kUnlimited);
    std::vector<TBlockShape> shapes;
    bool srt1Leads = srt1First;
    if (request.byTime) {
        PairByTimeInto(request, panes, prepared, srt1First, TMergeForm::Plain, merged, {}, &shapes, srt1Leads, notes);
    } else {
        TNullProgress quiet;
        MergeBilingual(panes[srt1First ? 0 : 1], panes[srt1First ? 1 : 0], merged, TMergeForm::Plain, {}, {}, quiet,
                       &shapes);
        if (!request.quiet)
            WarnAboutNumberPairing(prepared[srt1First ? 0 : 1].timings, prepared[srt1First ? 1 : 0].timings,
                                   srt1First ? QStringLiteral("SRT1") : QStringLiteral("SRT2"),
                                   srt1First ? QStringLiteral("SRT2") : QStringLiteral("SRT1"), notes);
    }
    TBilingualLayout layout;
    layout.first = srt1First ? 0 : 1;
    layout.top = request.colours.srt1.top ? 0 : request.colours.srt2.top ? 1 : -1;
    layout.colours[0] = request.colours.srt1.colorText;
    layout.colours[1] = request.colours.srt2.colorText;
    const std::vector<TBilingualBlock> blocks = BilingualBlocks(merged, shapes, srt1Leads);
    TPaneLines written(TPaneLines::kUnlimited);
    const bool ass = request.format == TOutputFormat::Ass;
    const int untimed = ass ? WriteAss(blocks, layout, request.look, written) : WriteVtt(blocks, layout, written);
    if (untimed > 0 && !request.quiet)
        notes << QStringLiteral("warning: %1 without a readable timing line %2 not written")
                     .arg(Subtitles(untimed), Was(untimed));
    const TTextForm& form = ass ? kSubtitleForm : kWebVttForm;
    if (request.out == kStandardStream)
        WriteStandardOutput(written, form);
    else
        Named(request.out, [&] { SaveSubtitleFile(request.out, written, request.force, kSaveChunkBytes, form); });
}

// The merge of two files; notes gets the warnings and the sync report.
void Merge(const TMergeRequest& request, QStringList& notes)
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
        input2.encoding == kUtf8 && input1.path != kStandardStream && input2.path != kStandardStream &&
        input1.shift == 0 && input2.shift == 0 && !input1.cleaning.Any() && !input2.cleaning.Any() &&
        request.format == TOutputFormat::Srt && ReadsAsSrt(input1.format, input1.path) &&
        ReadsAsSrt(input2.format, input2.path);
    TFileTimings timings;
    bool merged = false;
    if (atOnce) {
        Named(request.out, [&] {
            merged = bool(MergeFilesAtOnce(input1.path, input2.path, request.renumber, request.out, request.order,
                                           colours, TPaneLines::kDefaultCapacity, qint64(256) << 10,
                                           request.quiet ? nullptr : &timings, request.force));
        });
    }
    if (merged) {
        if (!request.quiet)
            WarnAboutNumberPairing(timings.of[srt1Leads ? 0 : 1], timings.of[srt1Leads ? 1 : 0], leadName, followName,
                                   notes);
        return;
    }

    TPaneLines panes[2];
    TPrepared prepared[2];
    PrepareBoth(request, panes, prepared);
    if (!request.quiet)
        notes << prepared[0].notes << prepared[1].notes;
    if (request.format != TOutputFormat::Srt) {
        MergeToOtherFormat(request, panes, prepared, notes);
        return;
    }
    // The merged text of two full panes is longer than one pane can hold; it
    // goes to a file, which has no such limit, so it is taken whole.
    TPaneLines output(TPaneLines::kUnlimited);
    if (request.byTime) {
        bool srt1Times = false;
        if (toFile) {
            // Written while it merges, as the merge by number is.
            Named(request.out, [&] {
                TStreamedSave save(request.out, request.force);
                PairByTimeInto(
                    request, panes, prepared, srt1Leads, MergeFormOf(colours), output,
                    [&save](TPaneLines& lines) { save.Hand(lines); }, nullptr, srt1Times, notes);
                save.Finish();
            });
        } else {
            PairByTimeInto(request, panes, prepared, srt1Leads, MergeFormOf(colours), output, {}, nullptr, srt1Times,
                           notes);
            WriteStandardOutput(output);
        }
        return;
    }
    const int lead = srt1Leads ? 0 : 1, follow = 1 - lead;
    // Renumbered already: the merge goes on from there.
    if (toFile) {
        Named(request.out,
              [&] { MergeIntoFile(request.out, request.order, panes[0], panes[1], colours, request.force); });
    } else {
        TNullProgress quiet;
        MergeBilingual(panes[lead], panes[follow], output, MergeFormOf(colours),
                       lead == 0 ? colours.srt1 : colours.srt2, lead == 0 ? colours.srt2 : colours.srt1, quiet);
        WriteStandardOutput(output);
    }
    if (!request.quiet)
        WarnAboutNumberPairing(prepared[lead].timings, prepared[follow].timings, leadName, followName, notes);
}

}  // namespace

QString Printable(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    const auto escaped = [&shown](uint code) {
        shown += QStringLiteral("\\x%1").arg(code, 2, 16, QChar(u'0')).toUpper().replace(u'X', u'x');
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\n') {
            shown += QStringLiteral("\\n");
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            escaped(c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            shown += text.mid(i, 2);
            ++i;
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            // A byte of a name that is not UTF-8 (FileName.h).
            escaped(uint(c - 0xDC00));
        } else if (QChar::isSurrogate(c)) {
            shown += QChar(0xFFFD);
        } else {
            shown += QChar(c);
        }
    }
    return shown;
}

void PrintErr(const QString& text)
{
    QTextStream(stderr) << Printable(text) << Qt::endl;
}

int RunMerge(const TMergeRequest& request)
{
    // The sync report comes before the merge's own output is written, as
    // the user sees it on a terminal; warnings after.
    const int status = Reported([&] {
        QStringList notes;
        Merge(request, notes);
        for (const QString& note : notes)
            PrintErr(QStringLiteral("srtpair-cli: ") + note);
    });
    if (status == 0)
        ExitAfterSave();
    return status;
}

int RunRepair(const TRepairRequest& request)
{
    return Reported([&] {
        TPaneLines pane;
        LoadInput(request.input, pane);
        QStringList notes;
        Named(request.input.path, [&] { ReadInputFormat(request.input.format, request.input.path, pane, notes); });
        for (const QString& note : notes)
            PrintErr(QStringLiteral("srtpair-cli: ") + note);
        Named(request.input.path, [&] {
            if (!request.renumber)
                JoinSplitSentences(pane);
            CleanText(pane, request.input.cleaning);
            if (request.renumber) {
                TNullProgress quiet;
                RenumberBlocks(pane, kRenumberPrefix1, quiet);
            }
        });
        if (request.out == kStandardStream)
            WriteStandardOutput(pane);
        else
            Named(request.out, [&] { SaveSubtitleFile(request.out, pane, request.force); });
        ExitAfterSave();
    });
}

bool SameFolder(const QString& a, const QString& b)
{
    struct stat x {
    }, y{};
    return ::stat(EncodeFileName(a).constData(), &x) == 0 && ::stat(EncodeFileName(b).constData(), &y) == 0 &&
        x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

namespace {

// The subtitle files of a folder, by name; names are the bytes the folder holds.
QStringList SubtitleFiles(const QString& folder)
{
    const QByteArray path = EncodeFileName(folder);
    DIR* dir = ::opendir(path.constData());
    if (!dir)
        throw TNamedError(folder, TFileError(SystemText(errno)));
    QStringList names;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = DecodeFileName(QByteArrayView(entry->d_name));
        if (!IsSubtitleFileName(name))
            continue;
        struct stat info {};
        if (::stat((path + '/' + entry->d_name).constData(), &info) == 0 && S_ISREG(info.st_mode))
            names << name;
    }
    ::closedir(dir);
    names.sort();
    return names;
}

// Makes the folder and those above it that are missing.
void MakeFolder(const QString& folder)
{
    const QByteArray path = EncodeFileName(folder);
    for (qsizetype at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/')
            continue;
        const QByteArray part = path.left(at);
        if (::mkdir(part.constData(), 0777) != 0 && errno != EEXIST)
            throw TNamedError(folder, TFileError(SystemText(errno)));
    }
    struct stat info {};
    if (::stat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw TNamedError(folder, TFileError(SystemText(ENOTDIR)));
}

// The cores this process may run on (taskset and container limits count).
int UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return HardwareThreads();
}

struct TPair {
    QString first;     // in the first folder
    QString second;    // in the second
    QString output;    // in the output folder
    QStringList told;  // what became of it, without the program's name
    bool failed = false;
};

}  // namespace

int RunMergeDir(const TMergeDirRequest& request)
{
    std::vector<TPair> pairs;
    QStringList alone;
    const int status = Reported([&] {
        const TEpisodePairing pairing =
            PairEpisodes({SubtitleFiles(request.folders[0]), SubtitleFiles(request.folders[1])}, request.langs,
                         SameFolder(request.folders[0], request.folders[1]), request.folders);
        // The pairing names SRT files; another format takes its extension.
        const TOutputFormat format = request.merge.format;
        for (const TEpisodePair& pair : pairing.pairs)
            pairs.push_back(
                {pair.first, pair.second,
                 format == TOutputFormat::Srt
                     ? pair.output
                     : pair.output.chopped(4) + QLatin1String(format == TOutputFormat::Ass ? ".ass" : ".vtt"),
                 pair.failure.isEmpty() ? QStringList() : QStringList{pair.failure}, !pair.failure.isEmpty()});
        for (int f = 0; f < 2; ++f)
            for (const QString& name : pairing.alone[f])
                alone << request.folders[f] + u'/' + name;
        if (!pairs.empty())
            MakeFolder(request.out);
    });
    if (status != 0)
        return status;

    // One worker per core, each taking the next pair; merges write files of
    // their own, so nothing but the count is shared.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    std::atomic<size_t> next{0};
    std::mutex progress;
    size_t done = 0;
    const int workers = int(std::min<size_t>(pairs.size(), size_t(UsableCores())));
    RunTasks(workers, [&](int) {
        for (size_t k = next++; k < pairs.size(); k = next++) {
            TPair& pair = pairs[k];
            if (pair.failed)
                continue;  // told already why it cannot be merged
            TMergeRequest merge = request.merge;
            merge.inputs[0].path = request.folders[0] + u'/' + pair.first;
            merge.inputs[1].path = request.folders[1] + u'/' + pair.second;
            merge.out = request.out + u'/' + pair.output;
            QStringList notes;
            const QStringList failure = Failure([&] {
                if (!merge.force && PathExists(merge.out))
                    throw TExistsError(merge.out);
                Merge(merge, notes);
            });
            pair.failed = !failure.isEmpty();
            pair.told = pair.failed ? failure : notes;
            const std::lock_guard lock(progress);
            ++done;
            if (terminal)
                QTextStream(stderr)
                    << QStringLiteral("\r[%1/%2] %3\x1b[K").arg(done).arg(pairs.size()).arg(Printable(pair.first))
                    << Qt::flush;
        }
    });
    if (terminal && !pairs.empty())
        QTextStream(stderr) << "\n";

    QTextStream out(stdout);
    bool allMerged = alone.isEmpty();
    for (const TPair& pair : pairs) {
        const QString names = QStringLiteral("%1 + %2").arg(pair.first, pair.second);
        if (pair.failed) {
            allMerged = false;
            out << Printable(QStringLiteral("failed: ") + names + QStringLiteral(": ") +
                             pair.told.join(QStringLiteral("; ")))
                << "\n";
        } else {
            QString line = QStringLiteral("merged: %1 -> %2/%3").arg(names, request.out, pair.output);
            if (!pair.told.isEmpty())
                line += QStringLiteral(" (") + pair.told.join(QStringLiteral("; ")) + u')';
            out << Printable(line) << "\n";
        }
    }
    for (const QString& file : alone)
        out << Printable(QStringLiteral("no partner: ") + file) << "\n";
    out.flush();
    ExitAfterSave(allMerged ? 0 : kExitFailure);
}
