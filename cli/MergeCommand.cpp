// SPDX-License-Identifier: GPL-3.0-or-later
// The merge command: both inputs through their steps, paired by number or
// by time, written in the form asked.
#include "Commands.h"

#include "Failures.h"
#include "FormatBehind.h"
#include "Inputs.h"
#include "LineBatches.h"
#include "LineSink.h"
#include "MergeBySentence.h"
#include "MergeWalk.h"
#include "NumberInFormat.h"
#include "MergeHanded.h"
#include "MergeWarnings.h"
#include "Messages.h"
#include "Outputs.h"
#include "PairByTime.h"
#include "PairsInFormat.h"
#include "ReadAhead.h"
#include "Threads.h"
#include "TimeSync.h"
#include "WriteBehind.h"

#include <QStringList>

#include <exception>
#include <memory>
#include <optional>

namespace {

// Both inputs of a merge through their steps, each read ahead on a thread
// of its own where threads may run.
struct TMergeInputs {
    TMergeInputs(const TMergeRequest& request, bool whole, const TMergeTuning& tuning)
        : threadsFrom(tuning.threadsFrom), steps{{request.inputs[0], Plan(request, 0, whole, tuning)},
                                                 {request.inputs[1], Plan(request, 1, whole, tuning)}}
    {
        for (int k = 0; k < 2 && tuning.readAhead && Large(); ++k) {
            if (tuning.decodeAhead)
                steps[k].DecodeAhead();
            if (tuning.lookAndFind)
                steps[k].LookAndFindAtOnce();
            ahead[k] = std::make_unique<TReadAhead>(steps[k]);
        }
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
                           const std::function<void(TPaneLines&)>& hand, bool& srt1Times, QStringList& notes,
                           TPairWriter* format = nullptr, const TTaskRunner& sync = {})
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
        const auto found = FindSync(leadBlocks, followBlocks, nullptr, sync);
        if (found)
            map = *found;
        // "none" alone: the files are in time already; a refusal says so.
        if (!request.quiet)
            notes << (!found                 ? QStringLiteral("sync: none (no clear match)")
                          : map.IsIdentity() ? QStringLiteral("sync: none")
                                             : QStringLiteral("sync: %1 %2").arg(movedName, DescribeTimeMap(map)));
    }
    const TTimedSide leadSide{panes[lead], leadBlocks, sides.LeadColoring(request.colors)};
    const TTimedSide followSide{panes[follow], followBlocks, sides.FollowColoring(request.colors)};
    // In another format, the pairs go straight through its writer.
    std::optional<TPairsInFormat> inFormat;
    if (format)
        inFormat.emplace(leadSide, followSide, lead == 0, *format, hand);
    const TTimeWriting how{form, srt1Times != srt1First, hand, inFormat ? &*inFormat : nullptr};
    TTimeMerged merged;
    if (request.bySentence) {
        const TSentenceMerged units = MergeBySentence(leadSide, followSide, map, how, output);
        merged.alone = units.alone;
        merged.clamped = units.clamped;
        if (!request.quiet)
            notes << QStringLiteral("pairing: %1, %2 of them %3 several subtitles")
                         .arg(Counted(units.units, "unit"), Grouped(units.joining),
                              units.joining == 1 ? QStringLiteral("joins") : QStringLiteral("join"));
    } else {
        merged = MergeByTime(leadSide, followSide, map, how, output);
    }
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

std::vector<TBilingualBlock> PlainPairs(const TMergeRequest& request, const TPaneLines (&panes)[2],
                                        const TPrepared (&prepared)[2], QStringList& notes)
{
    const bool srt1First = request.order == TMergeOrder::Srt1Srt2;
    TPairCollector pairs;
    if (request.byTime) {
        TPaneLines unused(TPaneLines::kUnlimited);  // no SRT lines are written
        bool srt1Times = false;
        PairByTimeInto(request, panes, prepared, srt1First, TMergeForm::Plain, unused, [](TPaneLines& lines) {
            lines.Clear(); }, srt1Times, notes, &pairs);
        return std::move(pairs.Pairs());
    }
    const TSides sides = TSides::Leading(srt1First);
    TMergeWalk walk(TPaneSource(sides.Lead(panes)), TPaneSource(sides.Follow(panes)), false);
    TBilingualBlock block;
    while (const TNumberPair* pair = walk.Next()) {
        AsBilingual(*pair, srt1First, block);
        pairs.Pairs().push_back(block);
    }
    if (!request.quiet) {
        for (int k = 0; k < 2; ++k) {
            WarnAboutMalformed(prepared[k].malformed, kInputNames[k], notes);
            WarnAboutClamped(prepared[k].clamped, kInputNames[k], notes);
            WarnAboutInput(kInputNames[k], prepared[k].fonts, prepared[k].timed, true, notes);
        }
        WarnAboutNumberPairing(sides.Lead(prepared).timings, sides.Follow(prepared).timings, sides.LeadName(),
                               sides.FollowName(), notes);
    }
    return std::move(pairs.Pairs());
}

// How ASS and WebVTT lay out the languages the options ask for.
TBilingualLayout LayoutOf(const TMergeRequest& request)
{
    TBilingualLayout layout;
    layout.first = request.order == TMergeOrder::Srt1Srt2 ? 0 : 1;
    layout.top = request.colors.srt1.top ? 0 : request.colors.srt2.top ? 1 : -1;
    layout.colors[0] = request.colors.srt1.colorText;
    layout.colors[1] = request.colors.srt2.colorText;
    return layout;
}

std::unique_ptr<TPairWriter> WriterOf(const TMergeRequest& request)
{
    return FormatOf(request.format).writer(LayoutOf(request), request.look);
}

// What the other formats' writing tells: a language at the top that VLC
// does not show beside the other, and the pairs left out.
void WarnAboutOtherFormat(const TMergeRequest& request, int untimed, QStringList& notes)
{
    if (request.quiet)
        return;
    // Seen on VLC 3.0: of two WebVTT cues at once it shows one, however
    // they are timed or placed.
    const TFormatEntry& entry = FormatOf(request.format);
    const int top = LayoutOf(request).top;
    if (entry.topApart && top >= 0)
        notes << QStringLiteral("note: with --top%1, VLC 3 shows one language of this %2 file (one of two cues "
                                "at a time); ASS (-o NAME.ass) shows both in every player")
                     .arg(top + 1)
                     .arg(QLatin1String(entry.title));
    if (untimed > 0)
        notes << QStringLiteral("warning: %1 without a readable timing line %2 not written")
                     .arg(Subtitles(untimed), Was(untimed));
}

// The merge paired by time or by sentence as ASS or WebVTT: the pairs go
// through the format's writer a batch of lines at a time.
void MergeToOtherFormat(const TMergeRequest& request, const TPaneLines (&panes)[2], const TPrepared (&prepared)[2],
                        const TTaskRunner& sync, QStringList& notes)
{
    const std::unique_ptr<TPairWriter> writer = WriterOf(request);
    const std::unique_ptr<TLineSink> sink = OpenSink(request.out, request.force, *FormatOf(request.format).form, false);
    TPaneLines unused(TPaneLines::kUnlimited);  // no SRT lines are written
    bool srt1Times = false;
    PairByTimeInto(
        request, panes, prepared, request.order == TMergeOrder::Srt1Srt2, TMergeForm::Plain, unused,
        [&](TPaneLines& lines) { Written(request.out, [&] { sink->Hand(lines); }); }, srt1Times, notes,
        writer.get(), sync);
    Written(request.out, [&] { sink->Finish(); });
    WarnAboutOtherFormat(request, writer->Untimed(), notes);
}

// The merge by number, written as it goes: each input's lines come through
// its steps batch after batch (or whole, where a step needs that), so that
// neither file is held whole; nothing is put in the output's place unless
// every step succeeded.
void MergeByNumber(const TMergeRequest& request, const TMergeTuning& tuning, QStringList& notes)
{
    const TColorSettings& colors = request.colors;
    // Another format is written from the pairs by its writer.
    const bool srt = request.format == TOutputFormat::Srt;
    const TMergeForm form = srt ? MergeFormOf(colors) : TMergeForm::Plain;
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
    std::unique_ptr<TFormatBehind> behind;  // after the sink: gone before it
    try {
        sink = OpenSink(request.out, request.force, *FormatOf(request.format).form,
                        tuning.writeBehind && inputs.Large(), tuning.encoders, tuning.writeApart);
        TBatchReader leadReader(leadLines), followReader(followLines);
        const TBatchLines leadSource(leadReader), followSource(followReader);
        const auto hand = [&](TPaneLines& lines) { Written(request.out, [&] { sink->Hand(lines); }); };
        if (!srt) {
            // The pairs in batches to the format's writers, behind the walk
            // where the output is large enough for threads to pay; a quarter
            // of the SRT batch, as each writer holds a whole batch and its
            // lines in the format (the peak memory of WebVTT on the 10M pair:
            // 63 MB with whole ones and four waiting a writer, 38 with
            // quarters and two).
            behind = std::make_unique<TFormatBehind>([&] { return WriterOf(request); }, tuning.formatWriters, *sink,
                                                     tuning.writeBehind && tuning.formatBehind && inputs.Large());
            BatchPairs(
                leadSource, followSource, lead == 0,
                [&](std::unique_ptr<TPairBatch> batch) { Written(request.out, [&] { behind->Hand(std::move(batch)); }); },
                kMergeHandLines / 4);
        } else {
            MergeHanded(leadSource, followSource, form, sides.LeadColoring(colors), sides.FollowColoring(colors), hand);
        }
    } catch (...) {
        writing = std::current_exception();
    }
    inputs.ThrowFirstFailure(writing);
    Written(request.out, [&] {
        if (behind)
            behind->Finish();
        sink->Finish();
    });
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
    if (behind)
        WarnAboutOtherFormat(request, behind->Untimed(), notes);
}

}  // namespace

namespace {

void WarnAboutSameFile(const TMergeRequest& request, QStringList& notes)
{
    if (!request.quiet && request.inputs[0].path != kStandardStream && request.inputs[1].path != kStandardStream &&
        SameFolder(request.inputs[0].path, request.inputs[1].path))
        notes << QStringLiteral("warning: SRT1 and SRT2 are the same file");
}

}  // namespace

std::vector<TBilingualBlock> MergedPairs(const TMergeRequest& request, const TMergeTuning& tuning,
                                         TPaneLines (&panes)[2], QStringList& notes)
{
    WarnAboutSameFile(request, notes);
    TMergeInputs inputs(request, true, tuning);
    TPrepared prepared[2];
    PrepareBoth(request, inputs, panes, prepared, notes);
    return PlainPairs(request, panes, prepared, notes);
}

void MergeCommand(const TMergeRequest& request, const TMergeTuning& tuning, QStringList& notes)
{
    WarnAboutSameFile(request, notes);
    // By number the merge streams, in every format.
    if (!request.byTime) {
        MergeByNumber(request, tuning, notes);
        return;
    }
    TMergeInputs inputs(request, true, tuning);
    TPaneLines panes[2];
    TPrepared prepared[2];
    PrepareBoth(request, inputs, panes, prepared, notes);
    // The sync tries its frame-rate ratios at once where the files are
    // large enough for threads to pay.
    const TTaskRunner sync = tuning.syncThreads && inputs.Large() ? TTaskRunner(RunTasks) : TTaskRunner();
    if (request.format != TOutputFormat::Srt) {
        MergeToOtherFormat(request, panes, prepared, sync, notes);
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
        [&](TPaneLines& lines) { Written(request.out, [&] { sink->Hand(lines); }); }, srt1Times, notes, nullptr,
        sync);
    Written(request.out, [&] { sink->Finish(); });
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
