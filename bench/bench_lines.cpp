// SPDX-License-Identifier: GPL-3.0-or-later
// One long line of text through each reader, writer and cleaning step, in
// the shapes that a scan with backtracking takes quadratic time on: a "<"
// or "{" without its end, many of them, an unclosed ruby reading, tags
// that open again and again. items_per_second counts characters: it stays
// the same from 1M to 10M when the time grows with the length alone.

#include "AssReader.h"
#include "AssWriter.h"
#include "CleanText.h"
#include "SrtMarkup.h"
#include "TPaneLines.h"
#include "VttWriter.h"
#include "WebVttCueText.h"
#include "WebVttReader.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <functional>

namespace {

// Builds as many whole copies of piece as fit in chars, but at least one: "<font " at 1,000,000
// gives 166,666 copies, 999,996 characters. An empty piece would divide by zero.
QString Repeated(const char* piece, qsizetype chars)
{
    const QString one = QString::fromLatin1(piece);
    return one.repeated(std::max<qsizetype>(1, chars / one.size()));
}

// The line is built by the caller before the timed loop, so only step is measured. Step returns a
// size that goes to DoNotOptimize, which keeps the compiler from dropping the work as unused.
void Run(benchmark::State& state, const QString& line, const std::function<qsizetype(const QString&)>& step)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(step(line));
    // Counts the real length, not the one asked for, so the rounding in Repeated does not skew the
    // rate.
    state.SetItemsProcessed(state.iterations() * line.size());
}

// Each Arg comes back in a benchmark as state.range(0), the wanted length in characters.
void LineArgs(benchmark::internal::Benchmark* b)
{
    for (qsizetype chars : {1'000'000, 2'500'000, 5'000'000, 10'000'000})
        b->Arg(chars);
    b->Unit(benchmark::kMillisecond);
}

void BM_VttReadOpenAngleThenLetters(benchmark::State& state)
{
    Run(state, QStringLiteral("<") + Repeated("a", state.range(0)),
        [](const QString& line) { return WebVttCueText(line).size(); });
}
// Half openings, half letters: at 1,000,000, a scan to the end from every "<" would pass over the
// 500,000 letters 500,000 times.
void BM_VttReadAnglesThenLetters(benchmark::State& state)
{
    Run(state, Repeated("<", state.range(0) / 2) + Repeated("a", state.range(0) / 2),
        [](const QString& line) { return WebVttCueText(line).size(); });
}
void BM_VttReadRubyReadings(benchmark::State& state)
{
    Run(state, Repeated("<rt ", state.range(0)), [](const QString& line) { return WebVttCueText(line).size(); });
}
void BM_VttWriteFontOpenings(benchmark::State& state)
{
    Run(state, Repeated("<font ", state.range(0)), [](const QString& line) { return HtmlText(line).size(); });
}
void BM_AssWriteFontOpenings(benchmark::State& state)
{
    Run(state, Repeated("<font ", state.range(0)), [](const QString& line) { return AssText(line, true).size(); });
}
// The piece is two characters, a brace and one backslash, so 1,000,000 characters hold 500,000
// openings.
void BM_AssWriteOverrideOpenings(benchmark::State& state)
{
    Run(state, Repeated("{\\", state.range(0)), [](const QString& line) { return AssText(line, true).size(); });
}
void BM_AssReadBraces(benchmark::State& state)
{
    Run(state, Repeated("{", state.range(0)), [](const QString& line) { return AssEventLines(line).size(); });
}
void BM_StripFontOpenings(benchmark::State& state)
{
    Run(state, Repeated("<font ", state.range(0)), [](const QString& line) { return StripFontTags(line).size(); });
}
// The one ")" stands at the very end, so a search for it from any "(" succeeds, but only after
// crossing the rest of the line.
void BM_NoSdhOpenParentheses(benchmark::State& state)
{
    Run(state, Repeated("(a", state.range(0)) + u')', [](const QString& line) { return RemoveSdh(line).size(); });
}
// The only lower-case letter comes just before the ")", so a test for capitals alone would fail
// only at the end.
void BM_NoSdhUpperParentheses(benchmark::State& state)
{
    Run(state, Repeated("(A", state.range(0)) + QStringLiteral("a)"),
        [](const QString& line) { return RemoveSdh(line).size(); });
}
// Whole WebVTT files through the reader: many tiny cues, one cue of many
// lines, and cues of unclosed tags.
void VttFileBench(benchmark::State& state, const QString& cue, int perCue)
{
    QString text = QStringLiteral("WEBVTT\n");
    // Adds whole cues until the length is reached, so the text may overshoot by part of a cue.
    for (qint64 k = 0; text.size() < state.range(0); ++k) {
        const qint64 start = k * 1000;
        text += QStringLiteral("\n%1.000 --> %2.500\n").arg(start / 1000).arg(start / 1000);
        for (int line = 0; line < perCue; ++line)
            text += cue + u'\n';
    }
    TPaneLines in(TPaneLines::kUnlimited);
    in.SetText(text);
    for (auto _ : state) {
        // A fresh store each round keeps results from piling up; making and freeing it is timed
        // too.
        TPaneLines srt(TPaneLines::kUnlimited);
        ReadWebVtt(in, srt);
        benchmark::DoNotOptimize(srt.Count());
    }
    state.SetItemsProcessed(state.iterations() * text.size());
}
void BM_VttFileTinyCues(benchmark::State& state)
{
    VttFileBench(state, QStringLiteral("Hi &amp; <i>bye</i>"), 1);
}
void BM_VttFileOneLongCue(benchmark::State& state)
{
    // A line is 41 characters and its break, so 1,000,000 / 40 = 25,000 lines make 1,050,000
    // characters and the loop in VttFileBench stops after one cue.
    VttFileBench(state, QStringLiteral("<c.yellow>a line of the one cue</c> &lt;3"), int(state.range(0) / 40));
}
void BM_VttFileUnclosedTags(benchmark::State& state)
{
    VttFileBench(state, QStringLiteral("<c.x <i <b text that no tag closes &no"), 1);
}
// Apply runs LineArgs on the registration, giving each benchmark all four lengths.
BENCHMARK(BM_VttFileTinyCues)->Apply(LineArgs);
BENCHMARK(BM_VttFileOneLongCue)->Apply(LineArgs);
BENCHMARK(BM_VttFileUnclosedTags)->Apply(LineArgs);

BENCHMARK(BM_VttReadOpenAngleThenLetters)->Apply(LineArgs);
BENCHMARK(BM_VttReadAnglesThenLetters)->Apply(LineArgs);
BENCHMARK(BM_VttReadRubyReadings)->Apply(LineArgs);
BENCHMARK(BM_VttWriteFontOpenings)->Apply(LineArgs);
BENCHMARK(BM_AssWriteFontOpenings)->Apply(LineArgs);
BENCHMARK(BM_AssWriteOverrideOpenings)->Apply(LineArgs);
BENCHMARK(BM_AssReadBraces)->Apply(LineArgs);
BENCHMARK(BM_StripFontOpenings)->Apply(LineArgs);
BENCHMARK(BM_NoSdhOpenParentheses)->Apply(LineArgs);
BENCHMARK(BM_NoSdhUpperParentheses)->Apply(LineArgs);

}  // namespace

BENCHMARK_MAIN();
