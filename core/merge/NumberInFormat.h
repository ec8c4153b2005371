// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "MergeWalk.h"
#include "PairBatch.h"
#include "PairWriter.h"
#include "TextRules.h"

#include <algorithm>
#include <functional>
#include <memory>

// A pair of the merge by number as another format's writer takes it:
// SRT1's lines and SRT2's (srt1Leads says whose the lead's are), timed by
// its timing line. block's views are the pair's.
inline void AsBilingual(const TNumberPair& pair, bool srt1Leads, TBilingualBlock& block)
{
    block.timed = ParseTimingLine(pair.timing.text, &block.timing);
    const auto take = [](std::span<const TLineAt> lines, std::vector<QStringView>& text) {
        text.clear();
        for (const TLineAt& line : lines)
            text.push_back(line.text);
    };
    take(pair.lead, block.text[srt1Leads ? 0 : 1]);
    take(pair.follow, block.text[srt1Leads ? 1 : 0]);
}

// A pair of the merge by number added to batch, its lines shared from the
// sources.
template <class TSource>
void AddToBatch(const TNumberPair& pair, const TSource& lead, const TSource& follow, bool srt1Leads,
                TPairBatch& batch)
{
    TPairBatch::TEntry& entry = batch.pairs.emplace_back();
    entry.timed = ParseTimingLine(pair.timing.text, &entry.timing);
    const auto share = [&batch](const TSource& source, std::span<const TLineAt> lines) {
        for (const TLineAt& line : lines)
            source.AddShared(batch.lines, line.index, line.text);
        return int(lines.size());
    };
    if (srt1Leads) {
        entry.lines[0] = share(lead, pair.lead);
        entry.lines[1] = share(follow, pair.follow);
    } else {
        entry.lines[0] = share(follow, pair.follow);
        entry.lines[1] = share(lead, pair.lead);
    }
}

// The pairs of the merge by number of lead and follow, in batches of some
// thousands of lines handed to hand as they fill (the first ones small, so
// that their writing starts early), the last one at the end. A batch is
// handed once the next timed pair is known, for its after.
template <class TSource>
void BatchPairs(TSource lead, TSource follow, bool srt1Leads,
                const std::function<void(std::unique_ptr<TPairBatch>)>& hand, int batchLines)
{
    TMergeWalk walk(lead, follow, false);
    std::unique_ptr<TPairBatch> full;  // waits for the first timed pair after it
    auto batch = std::make_unique<TPairBatch>();
    qint64 lastStart = -1;  // of the last timed pair
    batchLines = std::max(1, batchLines);
    int handAt = std::max(1, batchLines / 16);
    while (const TNumberPair* pair = walk.Next()) {
        AddToBatch(*pair, lead, follow, srt1Leads, *batch);
        const TPairBatch::TEntry& entry = batch->pairs.back();
        if (entry.timed) {
            if (full) {
                full->after = entry.timing.start;
                hand(std::move(full));
            }
            lastStart = entry.timing.start;
        }
        if (batch->lines.Count() >= handAt && !full) {
            full = std::move(batch);
            batch = std::make_unique<TPairBatch>();
            batch->before = lastStart;
            handAt = std::min(batchLines, 2 * handAt);
        }
    }
    if (full)
        hand(std::move(full));
    hand(std::move(batch));
}
