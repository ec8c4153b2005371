// SPDX-License-Identifier: GPL-3.0-or-later
// Two arbitrary panes paired by time, with a sync found between them and a
// shift the first bytes pick, in every form. The pairing ends, every text
// line of both panes is written once, and every timing line written holds
// times the parser reads back.

#include "FuzzChecks.h"
#include "AssWriter.h"
#include "PairByTime.h"
#include "PairsInFormat.h"
#include "SubtitleFile.h"
#include "TimeSync.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const uint8_t script = data[0];
    const qint64 shift = (qint64(int8_t(data[1])) * 997) << (script >> 4);
    const size_t half = 2 + (size - 2) / 2;
    TPaneLines lead, follow;
    FillLatin1(lead, data + 2, half - 2);
    FillLatin1(follow, data + half, size - half);
    if (script & 1)
        ShiftTimings(follow, shift);
    const TTimedBlocks leadBlocks = ParseTimedBlocks(lead);
    const TTimedBlocks followBlocks = ParseTimedBlocks(follow);
    TTimeMap map;
    if (script & 2) {
        if (const auto found = FindSync(leadBlocks, followBlocks))
            map = *found;
    }
    const TMergeForm form = TMergeForm((script >> 2) % 3);
    TPaneLines output(TPaneLines::kUnlimited);
    const TTimeMerged merged = MergeByTime({lead, leadBlocks, {true, QStringLiteral("#FFFF80"), bool(script & 64)}},
                                           {follow, followBlocks, {true, QStringLiteral("#FFFFFF"), false}}, map,
                                           {form, bool(script & 128), {}, nullptr}, output);

    // In plain form every block written is its number, timing, text lines
    // and a blank line: with a lead block for every lead block and one for
    // each follow block alone, every text line of both is written once.
    if (form == TMergeForm::Plain) {
        const size_t blocks = leadBlocks.blocks.size() + size_t(merged.alone);
        FUZZ_CHECK(size_t(output.Count()) == 3 * blocks + leadBlocks.textLines.size() + followBlocks.textLines.size());
    }
    for (int i = 0; i < output.Count(); ++i) {
        const QStringView line = output.Get(i);
        TTiming timing;
        if (ParseTimingLine(line, &timing))
            FUZZ_CHECK(timing.start <= kLatestTime && timing.end <= kLatestTime);
    }
    CheckPaneInvariant(output, false);

    // The pairs handed straight to a format's writer are the plain form's
    // blocks: the timing its timing line reads, the lead's lines, then the
    // follow's; and the ASS writer writes an event for each with text.
    if (form == TMergeForm::Plain) {
        const TTimedSide leadSide{lead, leadBlocks, {}}, followSide{follow, followBlocks, {}};
        TPaneLines plain(TPaneLines::kUnlimited);
        MergeByTime(leadSide, followSide, map, {form, false, {}}, plain);
        TPairCollector pairs;
        {
            TPairsInFormat inFormat(leadSide, followSide, true, pairs, [](TPaneLines& lines) { lines.Clear(); });
            TPaneLines unused(TPaneLines::kUnlimited);
            MergeByTime(leadSide, followSide, map, {form, false, {}, &inFormat}, unused);
            FUZZ_CHECK(unused.Count() == 0);
        }
        int at = 0;
        for (const TBilingualBlock& pair : pairs.Pairs()) {
            TTiming timing;
            FUZZ_CHECK(ParseTimingLine(plain.Get(at + 1), &timing) == pair.timed);
            FUZZ_CHECK(!pair.timed || (timing.start == pair.timing.start && timing.end == pair.timing.end));
            at += 2;
            for (const auto& text : pair.text)
                for (const QStringView line : text)
                    FUZZ_CHECK(plain.Get(at++) == line);
            FUZZ_CHECK(plain.Get(at++).isEmpty());
        }
        FUZZ_CHECK(at == plain.Count());
        const TBilingualLayout layout{int(script >> 5 & 1), int(script >> 6 & 1) - 1, {"#FFFF80", "#FFFFFF"}};
        TPaneLines ass(TPaneLines::kUnlimited);
        TAssWriter writer(layout, {});
        WritePairs(writer, pairs.Pairs(), ass);
        int events = 0;
        for (int i = 0; i < ass.Count(); ++i)
            events += ass.Get(i).startsWith(u"Dialogue: ");
        int expected = 0;
        for (const TBilingualBlock& pair : pairs.Pairs())
            if (pair.timed)
                expected += layout.top < 0 ? (!pair.text[0].empty() || !pair.text[1].empty())
                                           : int(!pair.text[0].empty()) + int(!pair.text[1].empty());
        FUZZ_CHECK(events == expected);
    }
    return 0;
}
