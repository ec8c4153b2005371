// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PairByTime.h"

#include <QString>

#include <optional>

// The frame-rate ratio and offset that bring the follow blocks onto the lead
// blocks' timing, when the evidence is clear; nothing otherwise (and nothing
// for times past 500 hours, where the exact comparisons would overflow).
std::optional<TTimeMap> FindSync(const TTimedBlocks& lead, const TTimedBlocks& follow);

// "shifted by +2.314 s", "scaled 25/23.976 and shifted by -0.300 s".
QString DescribeTimeMap(const TTimeMap& map);
