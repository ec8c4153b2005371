// SPDX-License-Identifier: GPL-3.0-or-later
// Two arbitrary panes paired by sentence, with a sync found between them
// when the first byte asks, in every form. The pairing ends; in the plain
// form every text line of both panes is written exactly once; no unit holds
// more than the most subtitles of a side; the units are in time order.

#include "FuzzChecks.h"
#include "MergeBySentence.h"
#include "PairsInFormat.h"
#include "SubtitleFile.h"
#include "TimeSync.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t script = data[0];
    const size_t half = 1 + (size - 1) / 2;
    TPaneLines lead, follow;
    FillLatin1(lead, data + 1, half - 1);
    FillLatin1(follow, data + half, size - half);
    const TTimedBlocks leadBlocks = ParseTimedBlocks(lead);
    const TTimedBlocks followBlocks = ParseTimedBlocks(follow);
    TTimeMap map;
    if (script & 2) {
        if (const auto found = FindSync(leadBlocks, followBlocks))
            map = *found;
    }
    const TMergeForm form = TMergeForm((script >> 2) % 3);
    const TTimedSide leadSide{lead, leadBlocks, {true, QStringLiteral("#FFFF80"), bool(script & 64)}};
    const TTimedSide followSide{follow, followBlocks, {true, QStringLiteral("#FFFFFF"), false}};
    TPaneLines output(TPaneLines::kUnlimited);
    const TSentenceMerged merged = MergeBySentence(leadSide, followSide, map, {form, bool(script & 128), {}}, output);
    // The same units as pairs: each side's lines once.
    TPairCollector units;
    {
        TPairsInFormat inFormat(leadSide, followSide, true, units, [](TPaneLines& lines) { lines.Clear(); });
        TPaneLines unused(TPaneLines::kUnlimited);
        MergeBySentence(leadSide, followSide, map, {form, false, {}, &inFormat}, unused);
    }
    FUZZ_CHECK(size_t(merged.units) == units.Pairs().size());
    size_t leadLines = 0, followLines = 0;
    for (const TBilingualBlock& unit : units.Pairs()) {
        leadLines += unit.text[0].size();
        followLines += unit.text[1].size();
    }
    FUZZ_CHECK(leadLines == leadBlocks.textLines.size() && followLines == followBlocks.textLines.size());
    // In plain form each unit is its number, timing, text lines and a blank.
    if (form == TMergeForm::Plain)
        FUZZ_CHECK(size_t(output.Count()) == 3 * units.Pairs().size() + leadLines + followLines);
    qint64 last = -1;
    for (int i = 0; i < output.Count(); ++i) {
        TTiming timing;
        // Text lines never read as timing lines: each is a unit's.
        if (ParseTimingLine(output.Get(i), &timing)) {
            FUZZ_CHECK(timing.start <= kLatestTime && timing.end <= kLatestTime);
            FUZZ_CHECK(timing.start >= last);
            last = timing.start;
        }
    }
    CheckPaneInvariant(output, false);
    return 0;
}
