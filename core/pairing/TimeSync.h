// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PairByTime.h"

#include <QString>

#include <functional>
#include <optional>

// How well a time map brings the follow's starts onto the lead's: the lead
// starts that meet a mapped follow start, corrected for the meetings chance
// would give, as a share of the most there could be (score), and in standard
// deviations above chance (z).
struct TSyncFigures {
    double score = 0;
    double z = 0;
    int meeting = 0;
};

// The frame-rate ratio and offsets (one, or one per part of a file cut in
// parts) that bring the follow blocks onto the lead blocks' timing, when the
// evidence is clear: the identity when they are in time already, nothing
// when no map stands clearly above chance (and for times past 500 hours,
// where the exact comparisons would overflow). figures, when given, gets
// those of the best map found, applied or not.
//
// The frame-rate ratios are tried apart from each other, through run where
// given: it runs task(0) ... task(count - 1) and returns once all have ended,
// in any order or at once (the tasks write nothing they share); without it,
// one after another.
using TTaskRunner = std::function<void(int count, const std::function<void(int)>& task)>;
std::optional<TTimeMap> FindSync(const TTimedBlocks& lead, const TTimedBlocks& follow, TSyncFigures* figures = nullptr,
                                 const TTaskRunner& run = {});

// "shifted by +2.314 s", "scaled 25/23.976 and shifted by -0.300 s",
// "shifted by -0.041 s, and from 00:41:07,250 on by -3.458 s".
QString DescribeTimeMap(const TTimeMap& map);
