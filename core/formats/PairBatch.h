// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PairWriter.h"
#include "TPaneLines.h"
#include "TextRules.h"

#include <vector>

// Pairs gathered to be written elsewhere, later or on another thread: their
// text lines shared into one list, which keeps what they are views of, and
// each pair's timing and how many lines each language has there, SRT1's
// first.
struct TPairBatch {
    struct TEntry {
        TTiming timing;
        bool timed = false;
        int lines[2] = {0, 0};
    };
    TPaneLines lines{TPaneLines::kUnlimited};
    std::vector<TEntry> pairs;
    // The starts of the last timed pair before the batch and of the first
    // after it, -1 for none: what a writer of the batch alone must know.
    qint64 before = -1;
    qint64 after = -1;
};

// The batch's pairs, in order, through writer into out.
inline void WriteBatch(const TPairBatch& batch, TPairWriter& writer, TPaneLines& out)
{
    TBilingualBlock pair;
    int at = 0;
    writer.StartBatch(batch.before);
    for (const TPairBatch::TEntry& entry : batch.pairs) {
        pair.timing = entry.timing;
        pair.timed = entry.timed;
        for (int language = 0; language < 2; ++language) {
            pair.text[language].clear();
            for (int k = 0; k < entry.lines[language]; ++k)
                pair.text[language].push_back(batch.lines.Get(at++));
        }
        writer.Add(pair, out);
    }
    writer.EndBatch(batch.after, out);
}
