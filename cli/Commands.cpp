// SPDX-License-Identifier: GPL-3.0-or-later
#include "Commands.h"

#include "AssWriter.h"
#include "AtomicFile.h"
#include "Episodes.h"
#include "Errors.h"
#include "Failures.h"
#include "Inputs.h"
#include "LineBatches.h"
#include "LineSink.h"
#include "MergeWalk.h"
#include "FileAccess.h"
#include "FileName.h"
#include "PairByTime.h"
#include "SubtitleSave.h"
#include "TPaneLines.h"
#include "Threads.h"
#include "ReadAhead.h"
#include "WriteBehind.h"
#include "TimeSync.h"
#include "VttWriter.h"

#include <QLocale>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <mutex>
#include <dirent.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kInputNames[2] = {QStringLiteral("SRT1"), QStringLiteral("SRT2")};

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

// The lines of an input that look like timing lines but are not: their
// blocks stay text of the block above.
void WarnAboutMalformed(const std::vector<int>& malformed, const QString& name, QStringList& notes)
{
    const qsizetype count = qsizetype(malformed.size());
    if (count == 0)
        return;
    constexpr qsizetype kListed = 10;
    QStringList where;
    for (qsizetype k = 0; k < std::min(count, kListed); ++k)
        where << QString::number(malformed[size_t(k)] + 1);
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

// What pairing by time could not read as it stands in a file: timing lines
// it does not know (their blocks stay text of the block above), or no block
// at all (then nothing of the file can be written).
void WarnAboutTimedBlocks(const TTimedBlocks& parsed, const std::vector<int>& malformed, const QString& name,
                          QStringList& notes)
{
    if (parsed.unplaced > 0) {
        notes << QStringLiteral("warning: %1 has no readable timing line: its %2 of text %3 not written")
                     .arg(name, Counted(parsed.unplaced, "line"), Was(parsed.unplaced));
        return;
    }
    WarnAboutMalformed(malformed, name, notes);
}

// Times that a shift, a sync or the input itself put past the latest a
// timing line holds.
void WarnAboutClamped(int clamped, const QString& name, QStringList& notes)
{
    if (clamped > 0)
        notes << QStringLiteral("warning: %1: %2 past 999:59:59,999 %3 written as 999:59:59,999")
                     .arg(name, Counted(clamped, "time"), Was(clamped));
}

// What an input holds that the merge will show as it stands, or not at all.
void WarnAboutInput(const QString& name, qint64 fonts, bool timed, bool byNumber, QStringList& notes)
{
    if (byNumber && !timed)
        notes << QStringLiteral("warning: %1 holds no subtitle: no timing line").arg(name);
    if (fonts > 0)
        notes << QStringLiteral("warning: %1: %2 <font> colours or sizes; --strip-fonts removes them")
                     .arg(name,
                          fonts == 1 ? QStringLiteral("1 subtitle carries its own")
                                     : QLocale(QLocale::English).toString(fonts) +
                                  QStringLiteral(" subtitles carry their own"));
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

// Runs command, telling whatever failure ends it.
int Reported(const std::function<void()>& command)
{
    bool usage = false;
    const QStringList failure = Failure(command, &usage);
    for (const QString& line : failure)
        PrintErr(QStringLiteral("srtpair-cli: ") + line);
    return failure.isEmpty() ? 0 : usage ? kExitUsage : kExitFailure;
}

// Runs a step of writing the output out, telling its failure as one of it.
template <class TStep>
void Written(const QString& out, TStep&& step)
{
    Named(out == kStandardStream ? kStandardOutputName : out, step);
}

// Where the output goes: standard output, or a durable file that replaces
// the old one once complete (an existing one only when force is given).
std::unique_ptr<TLineSink> OpenSink(const QString& out, bool force, const TTextForm& form, bool writeBehind,
                                    int encoders = 2, bool writeApart = true)
{
    std::unique_ptr<TEncodedSink> sink;
    Written(out, [&] {
        if (out == kStandardStream)
            sink = std::make_unique<TStreamSink>(STDOUT_FILENO, form);
        else
            sink = std::make_unique<TFileSink>(out, force, form);
    });
    if (writeBehind)
        return std::make_unique<TWriteBehind>(std::move(sink), encoders, writeApart);
    return sink;
}

// Both inputs of a merge through their steps, each read ahead on a thread
// of its own where threads may run.
struct TMergeInputs {
    TMergeInputs(const TMergeRequest& request, bool whole, const TMergeTuning& tuning)
        : threadsFrom(tuning.threadsFrom), steps{{request.inputs[0], Plan(request, 0, whole, tuning)},
                                                 {request.inputs[1], Plan(request, 1, whole, tuning)}}
    {
        for (int k = 0; k < 2 && tuning.readAhead && Large(); ++k)
            ahead[k] = std::make_unique<TReadAhead>(steps[k]);
    }
    bool Large() const { return steps[0].Bytes() + steps[1].Bytes() >= threadsFrom; }
    static TInputPlan Plan(const TMergeRequest& request, int k, bool whole, const TMergeTuning& tuning)
    {
        TInputPlan plan;
        plan.capacity = tuning.capacity;
        plan.chunkBytes = tuning.chunkBytes;
        plan.renumber = request.renumber;
        plan.timings = !request.quiet && !request.byTime;
        plan.timedBlocks = request.byTime;
        plan.malformed = !request.quiet;
        // The writers of ASS and WebVTT drop <font>; --strip-fonts takes it off.
        plan.fonts = !request.quiet && request.format == TOutputFormat::Srt && !request.inputs[k].cleaning.stripFonts;
        plan.whole = whole;
        plan.renumberPrefix = k == 0 ? kRenumberPrefix1 : kRenumberPrefix2;
        return plan;
    }
    TBatchSource& Lines(int k) { return ahead[k] ? *ahead[k] : static_cast<TBatchSource&>(steps[k]); }
    // Once a step failed, or the output could not be written: the rest of
    // both inputs is read, so that the failure told is the first in the
    // order the steps run one after another: reading SRT1, reading SRT2,
    // renumbering SRT1, renumbering SRT2, writing.
    void ThrowFirstFailure(const std::exception_ptr& writing = {})
    {
        for (int k = 0; k < 2; ++k) {
            if (ahead[k]) {
                while (ahead[k]->Next()) {
                }
                ahead[k].reset();  // its thread has left the steps
            }
        }
        if (!writing && !steps[0].Failed() && !steps[1].Failed())
            return;
        steps[0].Drain();
        steps[1].Drain();
        for (const std::exception_ptr& failure :
             {steps[0].Reading(), steps[1].Reading(), steps[0].Renumbering(), steps[1].Renumbering(), writing}) {
            if (failure)
                std::rethrow_exception(failure);
        }
    }
    qint64 threadsFrom;
    TInputSteps steps[2];
    std::unique_ptr<TReadAhead> ahead[2];  // after the steps: gone before them
};

struct TPrepared {
    int clamped = 0;               // times a shift moved past the latest a timing line holds
    TTimedBlocks blocks;           // for pairing by time
    std::vector<TTiming> timings;  // for the warnings of pairing by number
    std::vector<int> malformed;    // lines that look like timing lines but are not
    qint64 fonts = 0;              // subtitles with colours or sizes of their own
    bool timed = false;            // a timing line was read
};

// Both inputs read whole through their steps into panes, which obey the
// panes' capacity as in the window, for a merge that needs every line at
// once (pairing by time, the other formats) or that writes what nothing
// can take back (standard output).
void PrepareBoth(const TMergeRequest& request, TMergeInputs& inputs, TPaneLines (&panes)[2], TPrepared (&prepared)[2],
                 QStringList& notes)
{
    for (int k = 0; k < 2; ++k)
        panes[k].TakeLines(*Whole(inputs.Lines(k)));
    inputs.ThrowFirstFailure();
    for (int k = 0; k < 2; ++k) {
        prepared[k].clamped = inputs.steps[k].Clamped();
        prepared[k].timings = std::move(inputs.steps[k].Timings());
        prepared[k].blocks = std::move(inputs.steps[k].TimedBlocks());
        prepared[k].malformed = inputs.steps[k].Malformed();
        prepared[k].fonts = inputs.steps[k].Fonts();
        prepared[k].timed = inputs.steps[k].Timed();
        if (!request.quiet)
            notes << inputs.steps[k].Notes();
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
    // The roles of the form decide the timing unless --timing does: say so
    // when that is not SRT1's, as a user expects the first file's.
    if (request.timing == 0 && !srt1Times && !request.quiet)
        notes << QStringLiteral("timing: SRT2's, as %1 leads with SRT2; --timing 1 keeps SRT1's")
                     .arg(form == TMergeForm::Color && request.order == TMergeOrder::Srt1Srt2
                              ? QStringLiteral("the colour form")
                              : QStringLiteral("--order 2/1"));
    const TSides sides = TSides::Leading(srt1Times);
    const int lead = sides.lead, follow = sides.follow;
    const TTimedBlocks& leadBlocks = prepared[lead].blocks;
    const TTimedBlocks& followBlocks = prepared[follow].blocks;
    const QString timedName = sides.LeadName();
    const QString movedName = sides.FollowName();
    if (!request.quiet) {
        WarnAboutTimedBlocks(prepared[0].blocks, prepared[0].malformed, QStringLiteral("SRT1"), notes);
        WarnAboutTimedBlocks(prepared[1].blocks, prepared[1].malformed, QStringLiteral("SRT2"), notes);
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
        MergeByTime(panes[lead], leadBlocks, panes[follow], followBlocks, map, form, sides.LeadColoring(request.colors),
                    sides.FollowColoring(request.colors), output, hand, srt1Times != srt1First, shapes);
    if (request.quiet)
        return merged;
    const qint64 follows = qint64(followBlocks.blocks.size());
    if (!request.sync && merged.alone > 0 && !leadBlocks.blocks.empty() && 5 * qint64(merged.alone) >= follows)
        notes << QStringLiteral("hint: %1 of %2 of %3 %4 none of %5; if one file is shifted, try --sync")
                     .arg(merged.alone)
                     .arg(Subtitles(follows), movedName,
                          merged.alone == 1 ? QStringLiteral("overlaps") : QStringLiteral("overlap"), timedName);
    WarnAboutClamped(prepared[0].clamped + (lead == 0 ? 0 : merged.clamped), QStringLiteral("SRT1"), notes);
    WarnAboutClamped(prepared[1].clamped + (lead == 1 ? 0 : merged.clamped), QStringLiteral("SRT2"), notes);
    for (int k = 0; k < 2; ++k)
        WarnAboutInput(kInputNames[k], prepared[k].fonts, prepared[k].timed, false, notes);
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
        const TSides sides = TSides::Leading(srt1First);
        MergeBilingual(sides.Lead(panes), sides.Follow(panes), merged, TMergeForm::Plain, {}, {}, quiet, &shapes);
        if (!request.quiet) {
            for (int k = 0; k < 2; ++k) {
                WarnAboutMalformed(prepared[k].malformed, kInputNames[k], notes);
                WarnAboutClamped(prepared[k].clamped, kInputNames[k], notes);
                WarnAboutInput(kInputNames[k], prepared[k].fonts, prepared[k].timed, true, notes);
            }
            WarnAboutNumberPairing(sides.Lead(prepared).timings, sides.Follow(prepared).timings, sides.LeadName(),
                                   sides.FollowName(), notes);
        }
    }
    TBilingualLayout layout;
    layout.first = srt1First ? 0 : 1;
    layout.top = request.colors.srt1.top ? 0 : request.colors.srt2.top ? 1 : -1;
    layout.colors[0] = request.colors.srt1.colorText;
    layout.colors[1] = request.colors.srt2.colorText;
    // Seen on VLC 3.0: of two WebVTT cues at once it shows one, however
    // they are timed or placed.
    if (request.format == TOutputFormat::Vtt && layout.top >= 0 && !request.quiet)
        notes << QStringLiteral("note: with --top%1, VLC 3 shows one language of this WebVTT file (one of two cues "
                                "at a time); ASS (-o NAME.ass) shows both in every player")
                     .arg(layout.top + 1);
    const std::vector<TBilingualBlock> blocks = BilingualBlocks(merged, shapes, srt1Leads);
    TPaneLines written(TPaneLines::kUnlimited);
    const bool ass = request.format == TOutputFormat::Ass;
    const int untimed = ass ? WriteAss(blocks, layout, request.look, written) : WriteVtt(blocks, layout, written);
    if (untimed > 0 && !request.quiet)
        notes << QStringLiteral("warning: %1 without a readable timing line %2 not written")
                     .arg(Subtitles(untimed), Was(untimed));
    const std::unique_ptr<TLineSink> sink =
        OpenSink(request.out, request.force, ass ? kSubtitleForm : kWebVttForm, false);
    Written(request.out, [&] {
        sink->Hand(written);
        sink->Finish();
    });
}

// The merge by number, written as it goes: each input's lines come through
// its steps batch after batch (or whole, where a step needs that), so that
// neither file is held whole; nothing is put in the output's place unless
// every step succeeded.
void MergeByNumber(const TMergeRequest& request, const TMergeTuning& tuning, QStringList& notes)
{
    const TColorSettings& colors = request.colors;
    const TMergeForm form = MergeFormOf(colors);
    const TSides sides = TSides::Leading(Srt1Leads(request.order, form));
    const int lead = sides.lead, follow = sides.follow;
    // Standard output cannot be taken back: both inputs are read whole
    // first, so that a failure in them writes nothing.
    const bool toStream = request.out == kStandardStream;
    TMergeInputs inputs(request, toStream, tuning);
    std::unique_ptr<TBatchSource> sources[2];
    if (toStream) {
        for (int k = 0; k < 2; ++k)
            sources[k] = std::make_unique<TPaneBatch>(Whole(inputs.Lines(k)));
        inputs.ThrowFirstFailure();
    }
    TBatchSource& leadLines = toStream ? *sources[lead] : inputs.Lines(lead);
    TBatchSource& followLines = toStream ? *sources[follow] : inputs.Lines(follow);

    std::exception_ptr writing;
    std::unique_ptr<TLineSink> sink;
    try {
        sink = OpenSink(request.out, request.force, kSubtitleForm, tuning.writeBehind && inputs.Large(),
                        tuning.encoders, tuning.writeApart);
        TBatchReader leadReader(leadLines), followReader(followLines);
        MergeHanded(TBatchLines(leadReader), TBatchLines(followReader), form, sides.LeadColoring(colors),
                    sides.FollowColoring(colors),
                    [&](TPaneLines& lines) { Written(request.out, [&] { sink->Hand(lines); }); });
    } catch (...) {
        writing = std::current_exception();
    }
    inputs.ThrowFirstFailure(writing);
    Written(request.out, [&] { sink->Finish(); });
    if (!request.quiet) {
        notes << inputs.steps[0].Notes() << inputs.steps[1].Notes();
        for (int k = 0; k < 2; ++k) {
            WarnAboutMalformed(inputs.steps[k].Malformed(), kInputNames[k], notes);
            WarnAboutClamped(inputs.steps[k].Clamped(), kInputNames[k], notes);
            WarnAboutInput(kInputNames[k], inputs.steps[k].Fonts(), inputs.steps[k].Timed(), true, notes);
        }
        WarnAboutNumberPairing(inputs.steps[lead].Timings(), inputs.steps[follow].Timings(), sides.LeadName(),
                               sides.FollowName(), notes);
    }
}

}  // namespace

void MergeCommand(const TMergeRequest& request, const TMergeTuning& tuning, QStringList& notes)
{
    if (!request.quiet && request.inputs[0].path != kStandardStream && request.inputs[1].path != kStandardStream &&
        SameFolder(request.inputs[0].path, request.inputs[1].path))
        notes << QStringLiteral("warning: SRT1 and SRT2 are the same file");
    if (!request.byTime && request.format == TOutputFormat::Srt) {
        MergeByNumber(request, tuning, notes);
        return;
    }
    TMergeInputs inputs(request, true, tuning);
    TPaneLines panes[2];
    TPrepared prepared[2];
    PrepareBoth(request, inputs, panes, prepared, notes);
    if (request.format != TOutputFormat::Srt) {
        MergeToOtherFormat(request, panes, prepared, notes);
        return;
    }
    // The merged text of two full panes is longer than one pane can hold; it
    // goes to a file, which has no such limit, so it is taken whole.
    const TMergeForm form = MergeFormOf(request.colors);
    const std::unique_ptr<TLineSink> sink =
        OpenSink(request.out, request.force, kSubtitleForm, tuning.writeBehind && inputs.Large(), tuning.encoders);
    TPaneLines output(TPaneLines::kUnlimited);
    bool srt1Times = false;
    PairByTimeInto(
        request, panes, prepared, Srt1Leads(request.order, form), form, output,
        [&](TPaneLines& lines) { Written(request.out, [&] { sink->Hand(lines); }); }, nullptr, srt1Times, notes);
    Written(request.out, [&] { sink->Finish(); });
}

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
        MergeCommand(request, {}, notes);
        for (const QString& note : notes)
            PrintErr(QStringLiteral("srtpair-cli: ") + note);
    });
    return status;
}

int RunRepair(const TRepairRequest& request)
{
    return Reported([&] {
        TInput input = request.input;
        input.join = !request.renumber;
        TInputPlan plan;
        plan.renumber = request.renumber;
        plan.whole = true;
        plan.renumberPrefix = kRenumberPrefix1;
        TInputSteps steps(input, plan);
        const std::unique_ptr<TPaneLines> pane = Whole(steps);
        steps.Drain();
        if (steps.Reading())
            std::rethrow_exception(steps.Reading());
        QStringList notes = steps.Notes();
        WarnAboutClamped(steps.Clamped(), QStringLiteral("IN"), notes);
        for (const QString& note : notes)
            PrintErr(QStringLiteral("srtpair-cli: ") + note);
        if (steps.Renumbering())
            std::rethrow_exception(steps.Renumbering());
        const std::unique_ptr<TLineSink> sink = OpenSink(request.out, request.force, kSubtitleForm, false);
        Written(request.out, [&] {
            sink->Hand(*pane);
            sink->Finish();
        });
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
        // Nothing to merge is no success: the folders or the tags are wrong.
        if (pairs.empty() && alone.isEmpty())
            throw TError(
                request.langs[0].isEmpty()
                    ? QStringLiteral("no episode found in both folders")
                    : QStringLiteral("no episode found in both folders: none tagged %1 in \"%2\" and %3 in \"%4\"")
                          .arg(request.langs[0], request.folders[0], request.langs[1], request.folders[1]));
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
                // Several pairs at once: each runs on its worker's thread alone.
                TMergeTuning alone;
                alone.readAhead = alone.writeBehind = workers == 1;
                MergeCommand(merge, alone, notes);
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
    return allMerged ? 0 : kExitFailure;
}
