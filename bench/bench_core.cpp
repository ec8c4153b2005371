// Time of each pass and file operation, per size of a realistic pair and on
// the pathological panes. items_per_second counts pane characters.

#include "Generator.h"
#include "Passes.h"
#include "SubtitleFile.h"
#include "TPaneLines.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace Generator;

namespace {

class TNoProgress final : public TProgress {
public:
    void Progress(QStringView prefix, qint64 number) override
    {
        benchmark::DoNotOptimize(prefix);
        benchmark::DoNotOptimize(number);
    }
};

TWindowlessHost QuietHost(bool colour)
{
    return TWindowlessHost(false, {{colour, QStringLiteral("#FFFF80")}, {colour, QStringLiteral("#FFFFFF")}});
}

constexpr qsizetype kUnlimited = qsizetype(1) << 40;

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

const TInput& Pair(qsizetype chars)
{
    static std::map<qsizetype, std::unique_ptr<TInput>> cache;
    auto& slot = cache[chars];
    if (!slot) {
        slot = std::make_unique<TInput>();
        const QString en = RealisticSrt(TLanguage::Latin, chars);
        const QString ru = RealisticSrt(TLanguage::Cyrillic, chars, CountBlocks(en));
        slot->enPath = TempDir().filePath(QStringLiteral("pair-%1.en.srt").arg(chars));
        slot->ruPath = TempDir().filePath(QStringLiteral("pair-%1.ru.srt").arg(chars));
        WriteUtf8(slot->enPath, en);
        WriteUtf8(slot->ruPath, ru);
        slot->en.SetText(en);
        slot->ru.SetText(ru);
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
        TPaneLines pane = input.en;
        state.ResumeTiming();
        RenumberBlocks(pane, kRenumberPrefix1, progress);
        benchmark::DoNotOptimize(pane.Count());
    }
    state.SetItemsProcessed(state.iterations() * input.chars);
}
BENCHMARK(BM_Renumber)->Apply(SizeArgs);

void MergeBench(benchmark::State& state, bool colour)
{
    const TInput& input = Pair(state.range(0));
    // The merged text of two full panes passes one pane's capacity.
    TPaneLines en = input.en, ru = input.ru, out(kUnlimited);
    for (auto _ : state) {
        TWindowlessHost host = QuietHost(colour);
        BuildNewSrt(TMergeOrder::Srt1Srt2, TPanes{en, ru, out}, host);
        benchmark::DoNotOptimize(out.Count());
    }
    state.SetItemsProcessed(state.iterations() * (input.en.TextLength() + input.ru.TextLength()));
}
void BM_MergePlain(benchmark::State& state) { MergeBench(state, false); }
void BM_MergeColour(benchmark::State& state) { MergeBench(state, true); }
BENCHMARK(BM_MergePlain)->Apply(SizeArgs);
BENCHMARK(BM_MergeColour)->Apply(SizeArgs);

void BM_Save(benchmark::State& state)
{
    const TInput& input = Pair(state.range(0));
    TPaneLines en = input.en, ru = input.ru, out(kUnlimited);
    TWindowlessHost host = QuietHost(false);
    BuildNewSrt(TMergeOrder::Srt1Srt2, TPanes{en, ru, out}, host);
    const QString path = TempDir().filePath(QStringLiteral("out.srt"));
    for (auto _ : state)
        SaveSubtitleFile(path, out);
    state.SetItemsProcessed(state.iterations() * out.TextLength());
}
BENCHMARK(BM_Save)->Apply(SizeArgs);

// Pathological panes, each near the 10M capacity.

void BM_RenumberBlankLines(benchmark::State& state)
{
    TPaneLines blank;
    blank.SetText(BlankLines(10'000'000));
    TNoProgress progress;
    for (auto _ : state) {
        state.PauseTiming();
        TPaneLines pane = blank;
        state.ResumeTiming();
        RenumberBlocks(pane, kRenumberPrefix1, progress);
        benchmark::DoNotOptimize(pane.Count());
    }
    state.SetItemsProcessed(state.iterations() * blank.TextLength());
}
BENCHMARK(BM_RenumberBlankLines)->Unit(benchmark::kMillisecond);

void BM_JoinLongRun(benchmark::State& state)
{
    TPaneLines run;
    run.SetText(LongContinuationRun(1'000'000));
    for (auto _ : state) {
        state.PauseTiming();
        TPaneLines pane = run;
        state.ResumeTiming();
        JoinSplitSentences(pane);
        benchmark::DoNotOptimize(pane.Count());
    }
    state.SetItemsProcessed(state.iterations() * run.TextLength());
}
BENCHMARK(BM_JoinLongRun)->Unit(benchmark::kMillisecond);

void PaneBench(benchmark::State& state, const QString& text, bool renumber)
{
    TPaneLines source;
    source.SetText(text);
    TNoProgress progress;
    for (auto _ : state) {
        state.PauseTiming();
        TPaneLines pane = source;
        state.ResumeTiming();
        if (renumber)
            RenumberBlocks(pane, kRenumberPrefix1, progress);
        else
            JoinSplitSentences(pane);
        benchmark::DoNotOptimize(pane.Count());
    }
    state.SetItemsProcessed(state.iterations() * source.TextLength());
}
void BM_RenumberNoBlankLines(benchmark::State& state)
{
    PaneBench(state, RealisticSrt(TLanguage::Latin, 10'000'000, 0, 1, false), true);
}
void BM_JoinNoBlankLines(benchmark::State& state)
{
    PaneBench(state, RealisticSrt(TLanguage::Latin, 10'000'000, 0, 1, false), false);
}
void BM_JoinNumberedFrom5(benchmark::State& state)
{
    PaneBench(state, RealisticSrt(TLanguage::Latin, 10'000'000, 0, 5), false);
}
void BM_RenumberNumberedFrom5(benchmark::State& state)
{
    PaneBench(state, RealisticSrt(TLanguage::Latin, 10'000'000, 0, 5), true);
}
BENCHMARK(BM_RenumberNoBlankLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JoinNoBlankLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenumberNumberedFrom5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JoinNumberedFrom5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
