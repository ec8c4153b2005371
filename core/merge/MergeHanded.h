// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Merge.h"
#include "MergeWalk.h"
#include "SrtWriter.h"
#include "TPaneLines.h"

#include <algorithm>
#include <functional>

// Calls take for each pair of the merge by number of lead and follow,
// handing output to hand some thousands of lines at a time (hand takes
// them and leaves its argument empty), the last ones at the end; take adds
// a pair's lines to output. The first batches are small, so that their
// writing starts early.
template <class TSource, class TTake>
void WalkHanded(TSource lead, TSource follow, bool colorForm, TTake&& take, TPaneLines& output,
                const std::function<void(TPaneLines&)>& hand, int batchLines)
{
    TMergeWalk walk(lead, follow, colorForm);
    batchLines = std::max(1, batchLines);
    int handAt = std::max(1, batchLines / 16);
    while (const TNumberPair* pair = walk.Next()) {
        take(*pair);
        if (output.Count() >= handAt) {
            // The next lines take about as much room as these: given at once,
            // it is one block that memory freed by the last ones can serve.
            const qsizetype stored = output.StoreSize();
            hand(output);
            const int grown = std::min(batchLines, 2 * handAt);
            output.Prepare(grown + grown / 8, stored * grown / handAt + stored / 8);
            handAt = grown;
        }
    }
    hand(output);
}

// The merge of MergeBilingual over any two line sources, without progress,
// for lines bound for a file: they are handed to hand in order, some
// thousands at a time (see WalkHanded), to be written while the merge goes
// on.
template <class TSource>
void MergeHanded(TSource lead, TSource follow, TMergeForm form, const TColoring& leadColoring,
                 const TColoring& followColoring, const std::function<void(TPaneLines&)>& hand,
                 int batchLines = kMergeHandLines)
{
    TSrtWriter writer(lead, follow, form, leadColoring, followColoring);
    TPaneLines output(TPaneLines::kUnlimited);
    WalkHanded(
        lead, follow, form == TMergeForm::Color, [&](const TNumberPair& pair) { writer.Write(pair, output); }, output,
        hand, batchLines);
}
