// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BilingualBlocks.h"
#include "Merge.h"
#include "TPaneLines.h"
#include "TextRules.h"

#include <QString>

#include <algorithm>
#include <functional>
#include <vector>

// Pairing by time: the blocks of two panes are paired by how their timings
// overlap rather than by their numbers, for files cut from different
// timings. Times are milliseconds.

// A block as its timing line shows it.
struct TTimedBlock {
    qint64 start = 0;
    qint64 end = 0;      // never before start
    int timingLine = 0;  // its index in the pane
    int firstText = 0;   // its text: TTimedBlocks::textLines[firstText, firstText + textCount)
    int textCount = 0;
};

struct TTimedBlocks {
    std::vector<TTimedBlock> blocks;  // in pane order
    std::vector<int> textLines;       // indexes of the non-blank text lines, block after block
    int unplaced = 0;                 // non-blank lines no block can hold: the pane has no block
};

// A block is its timing line; its number line is the line above when that is
// only ASCII digits; its text is every non-blank line up to the next block's
// first line. The non-blank lines before the first block (a credit, a block
// whose timing line is malformed) begin the first block's text, so that no
// line is lost.
TTimedBlocks ParseTimedBlocks(const TPaneLines& pane);

// A later part of a time map: from the follow's own time from on (the start
// of the part's first block), times move by shift instead.
struct TTimePart {
    qint64 from = 0;
    qint64 shift = 0;
};

// t maps to floor((2tp + q) / (2q)) + the shift of t's part: shift before
// the first of parts, else that of the last part that begins at or before
// t. A block's end moves with its start.
struct TTimeMap {
    qint64 p = 1;
    qint64 q = 1;
    qint64 shift = 0;
    std::vector<TTimePart> parts;  // in time order

    qint64 Scaled(qint64 t) const { return (2 * t * p + q) / (2 * q); }
    qint64 ShiftAt(qint64 t) const
    {
        const auto after = std::upper_bound(parts.begin(), parts.end(), t,
                                            [](qint64 x, const TTimePart& part) { return x < part.from; });
        return after == parts.begin() ? shift : (after - 1)->shift;
    }
    qint64 Map(qint64 t) const { return Scaled(t) + ShiftAt(t); }
    // Both times of a block mapped; the end never before the start.
    TTiming Map(qint64 start, qint64 end) const
    {
        const qint64 moved = ShiftAt(start);
        const qint64 mapped = Scaled(start) + moved;
        return {mapped, std::max(Scaled(end) + moved, mapped)};
    }
    bool IsIdentity() const { return p == q && shift == 0 && parts.empty(); }
};

// The two panes paired by time, follow times mapped by map, appended to
// output in the form with the lead's timing: every block of both panes and
// every text line appears once. With followFirst the follow's text of a pair
// is written before the lead's (the lead still gives the timing).
// The blocks are those ParseTimedBlocks finds in each pane. With hand, the
// lines are handed on some thousands at a time as the merge goes (hand takes
// them and leaves its argument empty), the last ones before it returns.
struct TTimeMerged {
    int alone = 0;    // follow blocks that overlap no lead block: they stand alone
    int clamped = 0;  // their times mapped past kLatestTime, written as it
};
TTimeMerged MergeByTime(const TPaneLines& lead, const TTimedBlocks& leadBlocks, const TPaneLines& follow,
                        const TTimedBlocks& followBlocks, const TTimeMap& map, TMergeForm form,
                        const TColoring& leadColoring, const TColoring& followColoring, TPaneLines& output,
                        const std::function<void(TPaneLines&)>& hand = {}, bool followFirst = false,
                        std::vector<TBlockShape>* shapes = nullptr);

// The timings of the timing lines of lines, appended to timings: those of
// the blocks ParseTimedBlocks finds, without their texts.
void AppendTimings(const TPaneLines& lines, std::vector<TTiming>& timings);

// Moves the times of every timing line by ms, none below zero nor past
// kLatestTime, and writes them as HH:MM:SS,mmm --> HH:MM:SS,mmm; what
// followed the second time (a position, say) stays. Returns how many times
// were past kLatestTime.
int ShiftTimings(TPaneLines& pane, qint64 ms);

// What pairing by number would make of two files, for telling the user that
// their timings differ.
struct TNumberPairing {
    int pairs = 0;        // block k with block k, for k up to the smaller count
    int overlapping = 0;  // of them, the pairs whose intervals meet
    int followExtra = 0;  // follow blocks beyond the lead's count
    int leadExtra = 0;    // lead blocks beyond the follow's count
    // The earliest pair from which on, over at least kMispairedRun pairs, at
    // least nine in ten do not meet (a film whose two files part ways there),
    // -1 for none; and how many of those pairs do not meet.
    int mispairedFrom = -1;
    int mispaired = 0;
};
constexpr int kMispairedRun = 20;
TNumberPairing CheckNumberPairing(const std::vector<TTiming>& lead, const std::vector<TTiming>& follow);
