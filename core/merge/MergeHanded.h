// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Merge.h"
#include "MergeWalk.h"
#include "SrtWriter.h"
#include "TPaneLines.h"

#include <algorithm>
#include <functional>

// The merge of MergeBilingual over any two line sources, without progress,
// for lines bound for a file: they are handed to hand in order, some
// thousands at a time (hand takes them and leaves its argument empty), the
// last ones at the end, to be written while the merge goes on. The first
// batches are small, so that their writing starts early.
template <class TSource>
void MergeHanded(TSource lead, TSource follow, TMergeForm form, const TColoring& leadColoring,
                 const TColoring& followColoring, const std::function<void(TPaneLines&)>& hand,
                 int batchLines = kMergeHandLines)
{
    TMergeWalk walk(lead, follow, form == TMergeForm::Color);
    TSrtWriter writer(lead, follow, form, leadColoring, followColoring);
    TPaneLines output(TPaneLines::kUnlimited);
    batchLines = std::max(1, batchLines);
    int handAt = std::max(1, batchLines / 16);
    while (const TNumberPair* pair = walk.Next()) {
        writer.Write(*pair, output);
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
