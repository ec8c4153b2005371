// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringView>

#include <vector>

// Pairing by sentence: two translations made apart are timed and cut each
// their own way, so a subtitle of one file may translate two of the other,
// or half of one. The subtitles are grouped into units, each the few
// subtitles of both files that translate one another, by a monotone
// dynamic programme over both files in time order. Times are milliseconds,
// the follow's already mapped onto the lead's timing.

// What the pairing needs of one subtitle: its time and what its text says
// of where a sentence ends.
struct TSentenceBlock {
    qint64 start = 0;
    qint64 end = 0;
    int letters = 0;      // letters and digits of its spoken text
    float final = 0;      // 1: its text ends a sentence (or trails off: ...)
    bool spoken = false;  // it holds more than a sound cue or tags
    // It goes on with what the subtitle before said: it begins in lower
    // case or with "...", so that one ended no sentence.
    bool continues = false;
};

// Reads the spoken text of a subtitle's lines: tags, sound cues in
// brackets and speaker labels are not counted.
TSentenceBlock SentenceBlock(qint64 start, qint64 end, const std::vector<QStringView>& lines);

// A unit: the indexes of its lead and follow subtitles, each in time order.
// One side may be empty (a subtitle with no counterpart).
struct TSentenceUnit {
    std::vector<int> lead;
    std::vector<int> follow;
};

constexpr int kMostInUnit = 4;  // subtitles of one file a unit may hold

// The units of the two files, in time order: every subtitle of both in
// exactly one unit, none with more than kMostInUnit of a side.
std::vector<TSentenceUnit> PairBySentence(const std::vector<TSentenceBlock>& lead,
                                          const std::vector<TSentenceBlock>& follow);
