// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PairByTime.h"

// The two panes paired by sentence (PairBySentence), the follow's times
// mapped by map, appended to output in the form, as MergeByTime does: each
// unit one subtitle (two in the colour form, with one timing), timed from
// the first start to the last end of its lead subtitles (of its follow
// ones, mapped, where it has no lead), in time order; units that would
// share one timing are one. Every block and text line of both panes
// appears once.
struct TSentenceMerged {
    int units = 0;
    int joining = 0;  // units with more than one subtitle of a side
    int alone = 0;    // follow subtitles in a unit with no lead subtitle
    int clamped = 0;  // times mapped past kLatestTime, written as it
};
TSentenceMerged MergeBySentence(const TTimedSide& lead, const TTimedSide& follow, const TTimeMap& map,
                                const TTimeWriting& how, TPaneLines& output);
