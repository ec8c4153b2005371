// SPDX-License-Identifier: GPL-3.0-or-later
// Two arbitrary panes paired by sentence, with a sync found between them
// when the first byte asks, in every form. The pairing ends; in the plain
// form every text line of both panes is written exactly once; no unit holds
// more than the most subtitles of a side; the units are in time order.

#include "FuzzChecks.h"
#include "MergeBySentence.h"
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
    TPaneLines output(TPaneLines::kUnlimited);
    std::vector<TBlockShape> shapes;
    const TSentenceMerged merged =
        MergeBySentence({lead, leadBlocks, {true, QStringLiteral("#FFFF80"), bool(script & 64)}},
                        {follow, followBlocks, {true, QStringLiteral("#FFFFFF"), false}}, map,
                        {form, bool(script & 128), {}, &shapes}, output);
    FUZZ_CHECK(size_t(merged.units) == shapes.size());
    size_t leadLines = 0, followLines = 0;
    for (const TBlockShape& shape : shapes) {
        leadLines += size_t(shape.leadLines);
        followLines += size_t(shape.followLines);
    }
    FUZZ_CHECK(leadLines == leadBlocks.textLines.size() && followLines == followBlocks.textLines.size());
    // In plain form each unit is its number, timing, text lines and a blank.
    if (form == TMergeForm::Plain)
        FUZZ_CHECK(size_t(output.Count()) == 3 * shapes.size() + leadLines + followLines);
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
