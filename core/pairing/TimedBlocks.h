// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TPaneLines.h"
#include "TextRules.h"

#include <vector>

// The blocks of a pane as their timing lines tell them, for pairing by
// time, the sync and the steps that move times. Times are milliseconds.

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

// Text line k of block, as a pairing shows it: a leading U+FEFF (a second
// byte-order mark) is no text.
inline QStringView TextLine(const TPaneLines& pane, const TTimedBlocks& parsed, const TTimedBlock& block, int k)
{
    return TimingView(pane.Get(parsed.textLines[size_t(block.firstText + k)]));
}

// A block is its timing line; its number line is the line above when that is
// only ASCII digits; its text is every non-blank line up to the next block's
// first line. The non-blank lines before the first block (a credit, a block
// whose timing line is malformed) begin the first block's text, so that no
// line is lost.
TTimedBlocks ParseTimedBlocks(const TPaneLines& pane);

// The timings of the timing lines of lines, appended to timings: those of
// the blocks ParseTimedBlocks finds, without their texts.
void AppendTimings(const TPaneLines& lines, std::vector<TTiming>& timings);

// Moves the times of every timing line by ms, none below zero nor past
// kLatestTime, and writes them as HH:MM:SS,mmm --> HH:MM:SS,mmm; what
// followed the second time (a position, say) stays. Returns how many times
// were past kLatestTime.
int ShiftTimings(TPaneLines& pane, qint64 ms);
