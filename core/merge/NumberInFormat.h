// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "MergeWalk.h"
#include "PairWriter.h"
#include "TextRules.h"

// A pair of the merge by number as another format's writer takes it:
// SRT1's lines and SRT2's (srt1Leads says whose the lead's are), timed by
// its timing line. block's views are the pair's.
inline void AsBilingual(const TNumberPair& pair, bool srt1Leads, TBilingualBlock& block)
{
    block.timed = ParseTimingLine(pair.timing, &block.timing);
    const auto take = [](std::span<const TLineAt> lines, std::vector<QStringView>& text) {
        text.clear();
        for (const TLineAt& line : lines)
            text.push_back(line.text);
    };
    take(pair.lead, block.text[srt1Leads ? 0 : 1]);
    take(pair.follow, block.text[srt1Leads ? 1 : 0]);
}
