// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TPaneLines.h"
#include "TextRules.h"

#include <QString>
#include <QStringView>

#include <vector>

// The blocks of a plain-form merge read back as both languages' text, for
// the writers of other output formats (ASS, WebVTT).

// What one block of a plain-form merge holds after its number and timing
// lines: the lead's text lines and the follow's, the follow's first when
// followFirst is set. A block alone holds one file's lines only.
struct TBlockShape {
    int leadLines = 0;
    int followLines = 0;
    bool followFirst = false;
};

struct TBilingualBlock {
    TTiming timing;
    bool timed = false;                // the timing line could be read
    std::vector<QStringView> text[2];  // SRT1's lines and SRT2's: views of the merged pane
};

// How the other formats lay out the two languages.
struct TBilingualLayout {
    int first = 0;      // the language written first, above the other: 0 for SRT1, 1 for SRT2
    int top = -1;       // the language shown at the top of the screen on its own, or -1: both at the bottom
    QString colors[2];  // "#RRGGBB" of SRT1 and SRT2
};

// The pairs of a plain-form merge one by one, read back as shapes tells
// them (see BilingualBlocks), into one block whose lines are views of the
// merged pane.
class TPairReader {
public:
    TPairReader(const TPaneLines& merged, const std::vector<TBlockShape>& shapes, bool srt1Leads)
        : m_merged(merged), m_shapes(shapes), m_srt1Leads(srt1Leads)
    {
    }
    // The next pair, or nullptr past the last; valid until the next call.
    const TBilingualBlock* Next();

private:
    const TPaneLines& m_merged;
    const std::vector<TBlockShape>& m_shapes;
    bool m_srt1Leads;
    size_t m_next = 0;
    int m_at = 0;  // the next block's number line
    TBilingualBlock m_block;
};

// The merged pane's blocks, as shapes tells them; srt1Leads says whose lines
// the lead's are.
std::vector<TBilingualBlock> BilingualBlocks(const TPaneLines& merged, const std::vector<TBlockShape>& shapes,
                                             bool srt1Leads);
