// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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
};

// A block is its timing line; its number line is the line above when that is
// only ASCII digits; its text is every non-blank line up to the next block's
// first line. Lines before the first block are no block's.
TTimedBlocks ParseTimedBlocks(const TPaneLines& pane);

// t maps to floor((2tp + q) / (2q)) + shift.
struct TTimeMap {
    qint64 p = 1;
    qint64 q = 1;
    qint64 shift = 0;
    qint64 Map(qint64 t) const { return (2 * t * p + q) / (2 * q) + shift; }
    // Both times of a block mapped; the end never before the start.
    TTiming Map(qint64 start, qint64 end) const
    {
        const qint64 mapped = Map(start);
        return {mapped, std::max(Map(end), mapped)};
    }
    bool IsIdentity() const { return p == q && shift == 0; }
};

// The two panes paired by time, follow times mapped by map, appended to
// output in the form with the lead's timing: every block of both panes and
// every text line appears once. With followFirst the follow's text of a pair
// is written before the lead's (the lead still gives the timing).
// The blocks are those ParseTimedBlocks finds in each pane. With hand, the
// lines are handed on some thousands at a time as the merge goes (hand takes
// them and leaves its argument empty), the last ones before it returns.
// Returns how many follow blocks overlap no lead block (they stand alone).
int MergeByTime(const TPaneLines& lead, const TTimedBlocks& leadBlocks, const TPaneLines& follow,
                const TTimedBlocks& followBlocks, const TTimeMap& map, TMergeForm form,
                const TColouring& leadColouring, const TColouring& followColouring, TPaneLines& output,
                const std::function<void(TPaneLines&)>& hand = {}, bool followFirst = false);

// The timings of the timing lines of lines, appended to timings: those of
// the blocks ParseTimedBlocks finds, without their texts.
void AppendTimings(const TPaneLines& lines, std::vector<TTiming>& timings);

// Moves the times of every timing line by ms, none below zero, and writes
// them as HH:MM:SS,mmm --> HH:MM:SS,mmm; what followed the second time
// (a position, say) stays.
void ShiftTimings(TPaneLines& pane, qint64 ms);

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
