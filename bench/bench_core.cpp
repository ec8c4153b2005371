// SPDX-License-Identifier: GPL-3.0-or-later
// Time of each pass and file operation, per size of a realistic pair and on
// the pathological panes. items_per_second counts pane characters.

#include "Generator.h"
#include "Commands.h"
#include "LineSink.h"
#include "Passes.h"
#include "SubtitleFile.h"
#include "SubtitleSave.h"
#include "TPaneLines.h"
#include "TimeSync.h"
#include "Threads.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace Generator;

namespace {

// Times the passes, the sync, the save and the whole merge command on generated subtitles. Pair
// makes the input of a given size once and keeps it both as files and as pane lines; the
// benchmarks take it before their loops, so that making it is not measured. Passes that change a
// pane work on a copy made while the clock is paused, and the file merges go through MergeFiles,
// which turns an exception into a failed run. Throughput comes from the items set after each loop.
class TNoProgress final : public TProgress {
public:
    void Progress(QStringView prefix, qint64 number) override
    {
        // Makes the compiler treat both arguments as used, so the work of producing them stays in
        // the measured time.
        benchmark::DoNotOptimize(prefix);
        benchmark::DoNotOptimize(number);
    }
};

// One flag serves both subtitles, so a merge is plain on both sides or coloured on both.
TWindowlessHost QuietHost(bool color)
{
    return TWindowlessHost(false, {{color, QStringLiteral("#FFFF80")}, {color, QStringLiteral("#FFFFFF")}});
}

// Created on first use and shared by all benchmarks here; the folder and its files are removed
// when the static is destroyed at exit.
QTemporaryDir& TempDir()
{
    static QTemporaryDir dir;
    return dir;
}

struct TInput {
    QString enPath, ruPath;
    TPaneLines en, ru;
    qsizetype chars = 0;
};

// The cache owns each input through a pointer and drops none, so the returned reference stays good
// until exit. Benchmarks of the same size share one input and must copy a pane before changing it.
const TInput& Pair(qsizetype chars)
{
    static std::map<qsizetype, std::unique_ptr<TInput>> cache;
    auto& slot = cache[chars];
    if (!slot) {
        slot = std::make_unique<TInput>();
        const QString en = RealisticSrt(TLanguage::Latin, chars);
        // The second text gets the block count of the first, not its length, so both are numbered
        // from 1 to the same last number and a merge by number finds a partner for each block. Its
        // own length may therefore differ from chars.
        const QString ru = RealisticSrt(TLanguage::Cyrillic, chars, CountBlocks(en));
        slot->enPath = TempDir().filePath(QStringLiteral("pair-%1.en.srt").arg(chars));
        slot->ruPath = TempDir().filePath(QStringLiteral("pair-%1.ru.srt").arg(chars));
        WriteUtf8(slot->enPath, en);
        WriteUtf8(slot->ruPath, ru);
        slot->en.SetText(en);
        slot->ru.SetText(ru);
        // Taken from the pane because the generator only comes near the requested size; throughput
        // then counts what is really there.
        slot->chars = slot->en.TextLength();
    }
    return *slot;
}

void SizeArgs(benchmark::internal::Benchmark* b)
{
    for (qsizetype chars : {1'000'000, 2'500'000, 5'000'000, 10'000'000})
        b->Arg(chars);
    b->Unit(benchmark::kMillisecond);
}

void BM_Load(benchmark::State& state)
{
    const TInput& input = Pair(state.range(0));
    for (auto _ : state) {
        // A new pane for each load, so its construction and destruction are timed with the reading
        // and decoding.
        TPaneLines pane;
        LoadSubtitleFile(input.ruPath, pane);
        benchmark::DoNotOptimize(pane.Count());
    }
    state.SetItemsProcessed(state.iterations() * input.ru.TextLength());
}
BENCHMARK(BM_Load)->Apply(SizeArgs);

void BM_Join(benchmark::State& state)
{
    const TInput& input = Pair(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // Joining changes the pane, so without a fresh copy the second iteration would time text
        // that is already joined. The copy is made with the clock paused, but its destruction at
        // the end of the loop body is timed.
        TPaneLines pane = input.en;
        state.ResumeTiming();
        JoinSplitSentences(pane);
        benchmark::DoNotOptimize(pane.Count());
    }
    state.SetItemsProcessed(state.iterations() * input.chars);
}
BENCHMARK(BM_Join)->Apply(SizeArgs);

void BM_Renumber(benchmark::State& state)
{
    const TInput& input = Pair(state.range(0));
    TNoProgress progress;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh copy for the same reason as in BM_Join. The generated blocks already count from
        // 1, so this is the case where the numbers are right beforehand; BM_RenumberNumberedFrom5
        // times the other.
        TPaneLines pane = input.en;
        state.ResumeTiming();
        RenumberBlocks(pane, kRenumberPrefix1, progress);
        benchmark::DoNotOptimize(pane.Count());
    }
    state.SetItemsProcessed(state.iterations() * input.chars);
}
BENCHMARK(BM_Renumber)->Apply(SizeArgs);

void MergeBench(benchmark::State& state, bool color)
{
    const TInput& input = Pair(state.range(0));
    // The merged text of two full panes passes one pane's capacity.
    TPaneLines en = input.en, ru = input.ru, out(TPaneLines::kUnlimited);
    for (auto _ : state) {
        // Each merge gets its own host, whose construction is timed, while the three panes are
        // made once and reused by all iterations.
        TWindowlessHost host = QuietHost(color);
        BuildNewSrt(TMergeOrder::Srt1Srt2, TPanes{en, ru, out}, host);
        benchmark::DoNotOptimize(out.Count());
    }
    state.SetItemsProcessed(state.iterations() * (input.en.TextLength() + input.ru.TextLength()));
}
void BM_MergePlain(benchmark::State& state)
{
    MergeBench(state, false);
}
void BM_MergeColor(benchmark::State& state)
{
    MergeBench(state, true);
}
BENCHMARK(BM_MergePlain)->Apply(SizeArgs);
BENCHMARK(BM_MergeColor)->Apply(SizeArgs);

// The sync of SRT1 against: SRT2, timed on its own (no match: every step
// runs, the refusal is the answer), SRT1 moved by 2.5 s, and SRT1 moved by
// 2.5 s in its first half and 6 s in its second (the walk through parts
// finds the break).
enum TSyncCase { kSyncUnrelated, kSyncShifted, kSyncBroken };
// Parsing and shifting happen before the loop, so only FindSync is timed.
void SyncBench(benchmark::State& state, TSyncCase which)
{
    const TInput& input = Pair(state.range(0));
    const TTimedBlocks lead = ParseTimedBlocks(input.en);
    // The two shifted cases start from a copy of SRT1's own blocks, so the shift is the only
    // difference the search has to find.
    TTimedBlocks follow = which == kSyncUnrelated ? ParseTimedBlocks(input.ru) : lead;
    if (which != kSyncUnrelated) {
        // Read before the loop moves any block, so the border stays put. There must be at least
        // one block, which the sizes in SyncArgs give.
        const qint64 middle = follow.blocks[follow.blocks.size() / 2].start;
        for (TTimedBlock& block : follow.blocks) {
            // In the broken case blocks before the middle one move by 2500 ms and the rest by
            // 6000, which leaves a jump of 3500 ms at the border. The test uses the block's start
            // before it is moved.
            const qint64 shift = which == kSyncBroken && block.start >= middle ? 6000 : 2500;
            block.start += shift;
            block.end += shift;
        }
    }
    bool found = false;
    for (auto _ : state) {
        const auto map = FindSync(lead, follow);
        found = map.has_value();
        benchmark::DoNotOptimize(map);
    }
    // The label shows the answer of the last iteration, so a case that stops matching, or starts
    // to, is visible in the report beside its time.
    state.SetLabel(found ? "synced" : "refused");
    // Counts timed blocks of both sides, not characters, because the search works on blocks.
    state.SetItemsProcessed(state.iterations() * qint64(lead.blocks.size() + follow.blocks.size()));
}
void SyncArgs(benchmark::internal::Benchmark* b)
{
    for (qsizetype chars : {150'000, 1'000'000, 10'000'000})  // a film of about 1,300 subtitles first
        b->Arg(chars);
    b->Unit(benchmark::kMillisecond);
}
void BM_SyncUnrelated(benchmark::State& state)
{
    SyncBench(state, kSyncUnrelated);
}
void BM_SyncShifted(benchmark::State& state)
{
    SyncBench(state, kSyncShifted);
}
void BM_SyncBroken(benchmark::State& state)
{
    SyncBench(state, kSyncBroken);
}
BENCHMARK(BM_SyncUnrelated)->Apply(SyncArgs);
BENCHMARK(BM_SyncShifted)->Apply(SyncArgs);
BENCHMARK(BM_SyncBroken)->Apply(SyncArgs);

void BM_Save(benchmark::State& state)
{
    const TInput& input = Pair(state.range(0));
    TPaneLines en = input.en, ru = input.ru, out(TPaneLines::kUnlimited);
    TWindowlessHost host = QuietHost(false);
    // The merge only prepares the text to save and stays outside the loop. The loop then saves to
    // one path, so iterations after the first meet an existing file.
    BuildNewSrt(TMergeOrder::Srt1Srt2, TPanes{en, ru, out}, host);
    const QString path = TempDir().filePath(QStringLiteral("out.srt"));
    for (auto _ : state)
        SaveSubtitleFile(path, out);
    state.SetItemsProcessed(state.iterations() * out.TextLength());
}
BENCHMARK(BM_Save)->Apply(SizeArgs);

// The merge written while it goes on, into a durable file (the generated
// panes are numbered from 1 as renumbering leaves them).
void BM_MergeAndSave(benchmark::State& state)
{
    const TInput& input = Pair(state.range(0));
    const QString path = TempDir().filePath(QStringLiteral("streamed.srt"));
    for (auto _ : state) {
        TFileSink sink(path, true);
        MergeBilingualHanded(input.en, input.ru, TMergeForm::Plain, {}, {},
                             [&](TPaneLines& lines) { sink.Hand(lines); });
        // Finishing belongs to the timed part; otherwise the sink's last work would be missing
        // from the figure.
        sink.Finish();
    }
    state.SetItemsProcessed(state.iterations() * (input.en.TextLength() + input.ru.TextLength()));
}
BENCHMARK(BM_MergeAndSave)->Apply(SizeArgs);

// The command line's merge from the two files to the merged one, as
// srtpair-cli merge runs it: each file read, decoded and renumbered ahead,
// merged, and the merged lines encoded and written behind.
TMergeRequest FilesMerge(const QString& path1, const QString& path2, const QString& out)
{
    TMergeRequest request;
    request.inputs[0].path = path1;
    request.inputs[1].path = path2;
    request.out = out;
    // The iterations write to one output path, so from the second on the file already exists.
    request.force = true;
    request.quiet = true;
    return request;
}

void MergeFiles(benchmark::State& state, const TMergeRequest& request, const TMergeTuning& tuning = {})
{
    QStringList notes;
    try {
        MergeCommand(request, tuning, notes);
    } catch (const TError& error) {
        // Reports the run as failed with the error's text; an exception leaving the benchmark
        // function would end the whole program and lose the benchmarks still to come.
        state.SkipWithError(qPrintable(error.Description()));
    }
}

void BM_MergeFiles(benchmark::State& state)
{
    const TInput& input = Pair(state.range(0));
    const TMergeRequest request = FilesMerge(input.enPath, input.ruPath, TempDir().filePath(QStringLiteral("m.srt")));
    for (auto _ : state)
        MergeFiles(state, request);
    state.SetItemsProcessed(state.iterations() * (input.en.TextLength() + input.ru.TextLength()));
}
BENCHMARK(BM_MergeFiles)->Apply(SizeArgs)->UseRealTime();  // the work is on several threads

// What each thread of the command line's merge buys, on the 10M pair, side
// by side: every thread, without the read-ahead of the inputs, without the
// write-behind of the output, and on the caller's thread alone.
enum TThreadsLeft { kAllThreads, kNoReadAhead, kNoWriteBehind, kOneThread };

void BM_ThreadsOfTheMerge(benchmark::State& state)
{
    const TInput& input = Pair(10'000'000);
    const auto left = TThreadsLeft(state.range(0));
    TMergeTuning tuning;
    // Each flag is on for the full set and for the case that drops the other one: kNoWriteBehind
    // keeps the read-ahead, kNoReadAhead keeps the write-behind, and kOneThread turns both off.
    tuning.readAhead = left == kAllThreads || left == kNoWriteBehind;
    tuning.writeBehind = left == kAllThreads || left == kNoReadAhead;
    const TMergeRequest request = FilesMerge(input.enPath, input.ruPath, TempDir().filePath(QStringLiteral("t.srt")));
    for (auto _ : state)
        MergeFiles(state, request, tuning);
    state.SetItemsProcessed(state.iterations() * (input.en.TextLength() + input.ru.TextLength()));
}
// The range runs from 0 to 3 through the values of TThreadsLeft, so the enum must stay contiguous,
// with these two at its ends. The report shows the cases by number.
BENCHMARK(BM_ThreadsOfTheMerge)->DenseRange(kAllThreads, kOneThread)->UseRealTime()->Unit(benchmark::kMillisecond);

// Pathological panes of 1M to 10M characters.

enum TPathological { kBlankLines, kLongRun, kNoBlankLines, kFrom5 };

QString PathologicalText(TPathological kind, qsizetype chars)
{
    switch (kind) {
    case kBlankLines: return BlankLines(chars);
    // For 1,000,000 characters this gives 142,842 lines of 7, or 999,894, and the 62 characters of
    // the block head fit into the 100 set aside.
    case kLongRun: return LongContinuationRun((chars - 100) / 7);  // "and on" and its break, after the block head
    case kNoBlankLines: return RealisticSrt(TLanguage::Latin, chars, 0, 1, false);
    case kFrom5: break;
    }
    // Numbering from 5 makes every block number differ from a count that starts at 1.
    return RealisticSrt(TLanguage::Latin, chars, 0, 5);
}

void PaneBench(benchmark::State& state, TPathological kind, bool renumber)
{
    TPaneLines source;
    source.SetText(PathologicalText(kind, state.range(0)));
    TNoProgress progress;
    for (auto _ : state) {
        state.PauseTiming();
        // Both passes edit in place, so each iteration starts from the untouched source.
        TPaneLines pane = source;
        state.ResumeTiming();
        if (renumber)
            RenumberBlocks(pane, kRenumberPrefix1, progress);
        else
            JoinSplitSentences(pane);
        benchmark::DoNotOptimize(pane.Count());
    }
    // Uses the source's length, since the pass may have changed the length of the copy.
    state.SetItemsProcessed(state.iterations() * source.TextLength());
}

void BM_RenumberBlankLines(benchmark::State& state)
{
    PaneBench(state, kBlankLines, true);
}
void BM_JoinLongRun(benchmark::State& state)
{
    PaneBench(state, kLongRun, false);
}
void BM_RenumberNoBlankLines(benchmark::State& state)
{
    PaneBench(state, kNoBlankLines, true);
}
void BM_JoinNoBlankLines(benchmark::State& state)
{
    PaneBench(state, kNoBlankLines, false);
}
void BM_RenumberNumberedFrom5(benchmark::State& state)
{
    PaneBench(state, kFrom5, true);
}
void BM_JoinNumberedFrom5(benchmark::State& state)
{
    PaneBench(state, kFrom5, false);
}
BENCHMARK(BM_RenumberBlankLines)->Apply(SizeArgs);
BENCHMARK(BM_JoinLongRun)->Apply(SizeArgs);
BENCHMARK(BM_RenumberNoBlankLines)->Apply(SizeArgs);
BENCHMARK(BM_JoinNoBlankLines)->Apply(SizeArgs);
BENCHMARK(BM_RenumberNumberedFrom5)->Apply(SizeArgs);
BENCHMARK(BM_JoinNumberedFrom5)->Apply(SizeArgs);

// The merge command on a pathological file against itself.
void FilesMergeBench(benchmark::State& state, TPathological kind)
{
    const QString text = PathologicalText(kind, state.range(0));
    // The name holds neither kind nor size, so the file is written anew on each call, before the
    // timed loop, and replaces what an earlier benchmark left.
    const QString in = TempDir().filePath(QStringLiteral("pathological.srt"));
    const QString out = TempDir().filePath(QStringLiteral("pathological-out.srt"));
    WriteUtf8(in, text);
    const TMergeRequest request = FilesMerge(in, in, out);
    for (auto _ : state)
        MergeFiles(state, request);
    // Doubled because the same file is read as both inputs.
    state.SetItemsProcessed(state.iterations() * 2 * text.size());
}

void BM_MergeFilesBlankLines(benchmark::State& state)
{
    FilesMergeBench(state, kBlankLines);
}
void BM_MergeFilesLongRun(benchmark::State& state)
{
    FilesMergeBench(state, kLongRun);
}
void BM_MergeFilesNoBlankLines(benchmark::State& state)
{
    FilesMergeBench(state, kNoBlankLines);
}
BENCHMARK(BM_MergeFilesBlankLines)->Apply(SizeArgs)->UseRealTime();
BENCHMARK(BM_MergeFilesLongRun)->Apply(SizeArgs)->UseRealTime();
BENCHMARK(BM_MergeFilesNoBlankLines)->Apply(SizeArgs)->UseRealTime();

}  // namespace

// The BENCHMARK lines above register their functions during static initialisation; this main then
// runs those that the command line selects.
BENCHMARK_MAIN();
