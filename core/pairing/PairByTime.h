// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PairWriter.h"
#include "Merge.h"
#include "TPaneLines.h"
#include "TextRules.h"
#include "TimedBlocks.h"

#include <QString>

#include <algorithm>
#include <functional>
#include <span>
#include <vector>

// Pairing by time: the blocks of two panes are paired by how their timings
// overlap rather than by their numbers, for files cut from different
// timings. Times are milliseconds.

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
// is written before the lead's (the lead still gives the timing). With
// hand, the lines are handed on some thousands at a time as the merge goes
// (hand takes them and leaves its argument empty), the last ones before it
// returns.
struct TTimeMerged {
    int alone = 0;    // follow blocks that overlap no lead block: they stand alone
    int clamped = 0;  // their times mapped past kLatestTime, written as it
};
// One side of a pairing by time: a pane, the blocks ParseTimedBlocks finds
// in it (which point into it), and the colouring of its text.
struct TTimedSide {
    const TPaneLines& pane;
    const TTimedBlocks& blocks;
    TColoring coloring;
};
// Where the pairs of a pairing by time or by sentence go when they are not
// written as SRT: each pair's lead and follow blocks, and the lead block
// whose timing line times it, or (-1) the timing to write.
class TTimedPairs {
public:
    virtual ~TTimedPairs() = default;
    virtual void Write(std::span<const int> leads, std::span<const int> follows, int timedBy,
                       const QString& timing) = 0;
    virtual void Finish() = 0;
};

// How the pairs are written: the form, the follow's text first or not, and
// with hand as above; with pairs, they go there instead.
struct TTimeWriting {
    TMergeForm form = TMergeForm::Plain;
    bool followFirst = false;
    std::function<void(TPaneLines&)> hand;
    TTimedPairs* pairs = nullptr;
};
TTimeMerged MergeByTime(const TTimedSide& lead, const TTimedSide& follow, const TTimeMap& map, const TTimeWriting& how,
                        TPaneLines& output);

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
