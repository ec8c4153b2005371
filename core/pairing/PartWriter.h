// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Merge.h"
#include "PairByTime.h"
#include "SrtWriter.h"
#include "TPaneLines.h"
#include "TextRules.h"
#include "TimedBlocks.h"

#include <span>
#include <vector>

// Writes pairs of a pairing by time or by sentence through the SRT writer:
// the lead block whose timing line times a pair shares that line, a pair
// without one gets its timing text; the follow's text goes first where
// asked and it has some; in the colour form a pair is two subtitles with
// the one timing where the follow has text and a lead block is there. The
// lines are handed on as they fill.
class TPairSrtWriter : public TTimedPairs {
public:
    TPairSrtWriter(const TTimedSide& lead, const TTimedSide& follow, const TTimeWriting& how, TPaneLines& output)
        : m_lead(lead), m_follow(follow), m_how(how), m_output(output),
          m_writer(TPaneSource(lead.pane), TPaneSource(follow.pane), how.form, lead.coloring, follow.coloring)
    {
    }
    // A pair timed by the timing line of lead block timedBy as it stands,
    // or, for -1, by timing.
    void Write(std::span<const int> leads, std::span<const int> follows, int timedBy, const QString& timing) override
    {
        TSrtPair pair;
        if (timedBy >= 0) {
            const int line = m_lead.blocks.blocks[size_t(timedBy)].timingLine;
            pair.timing = {TimingView(m_lead.pane.Get(line)), line};
            pair.timingFrom = TSrtPair::TTimingFrom::Lead;
        } else {
            pair.timing = {timing, 0};
            pair.timingFrom = TSrtPair::TTimingFrom::Text;
        }
        pair.lead = Lines(m_lead, leads, m_leadLines);
        pair.follow = Lines(m_follow, follows, m_followLines);
        pair.followFirst = m_how.followFirst && !pair.follow.empty();
        pair.split = !leads.empty() && !pair.follow.empty();
        m_writer.Write(pair, m_output);
        if (m_how.hand && m_output.Count() >= kMergeHandLines)
            m_how.hand(m_output);
    }
    // The lines not yet handed on.
    void Finish() override
    {
        if (m_how.hand)
            m_how.hand(m_output);
    }

private:
    // The text lines of blocks of a side, kept in lines.
    static std::span<const TLineAt> Lines(const TTimedSide& side, std::span<const int> blocks,
                                          std::vector<TLineAt>& lines)
    {
        lines.clear();
        for (const int b : blocks) {
            const TTimedBlock& block = side.blocks.blocks[size_t(b)];
            for (int k = 0; k < block.textCount; ++k)
                lines.push_back({TextLine(side.pane, side.blocks, block, k), 0});
        }
        return lines;
    }

    const TTimedSide m_lead;  // a copy: it holds views only
    const TTimedSide m_follow;
    const TTimeWriting& m_how;
    TPaneLines& m_output;
    TSrtWriter<TPaneSource> m_writer;
    std::vector<TLineAt> m_leadLines, m_followLines;
};
