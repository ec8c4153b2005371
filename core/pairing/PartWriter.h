// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Merge.h"
#include "TPaneLines.h"
#include "TextRules.h"
#include "PairByTime.h"
#include "TimedBlocks.h"

#include <span>

// The text lines the blocks hold.
template <class TBlocks>
int TextLines(const TTimedBlocks& parsed, const TBlocks& blocks)
{
    int lines = 0;
    for (const int b : blocks)
        lines += parsed.blocks[size_t(b)].textCount;
    return lines;
}

// Writes the text lines of blocks, one part: wrapped in the colour's tags
// when it is on, the opening tag on the first line and the closing on the last.
class TPartWriter {
public:
    TPartWriter(TPaneLines& output, const TColoring& coloring) : m_output(output), m_tags(coloring) {}

    template <class TBlocks>
    void Write(const TPaneLines& pane, const TTimedBlocks& parsed, const TBlocks& blocks)
    {
        const int total = TextLines(parsed, blocks);
        int written = 0;
        for (int b : blocks) {
            const TTimedBlock& block = parsed.blocks[size_t(b)];
            for (int k = 0; k < block.textCount; ++k, ++written) {
                const QStringView line = TextLine(pane, parsed, block, k);
                const bool first = written == 0, last = written == total - 1;
                if (m_tags.Tagged(first, last))
                    m_tags.AddTagged(m_output, line, first, last);
                else
                    m_output.AddShared(pane, line);
            }
        }
    }

private:
    TPaneLines& m_output;
    TLineTags m_tags;
};

// Writes pairs of a pairing by time or by sentence as SRT blocks, in the
// form how asks: its number, its timing, each side's text lines (the
// follow's first where asked and it has some), in the colour form as two
// subtitles with the one timing where the follow has text and a lead block
// is there; a blank line. The lines are handed on as they fill.
class TPairSrtWriter : public TTimedPairs {
public:
    TPairSrtWriter(const TTimedSide& lead, const TTimedSide& follow, const TTimeWriting& how, TPaneLines& output)
        : m_lead(lead), m_follow(follow), m_how(how), m_output(output),
          m_leadPart(output, how.form != TMergeForm::Plain ? lead.coloring : TColoring{}),
          m_followPart(output, how.form != TMergeForm::Plain ? follow.coloring : TColoring{})
    {
    }
    // A pair timed by the timing line of lead block timedBy as it stands,
    // or, for -1, by timing.
    void Write(std::span<const int> leads, std::span<const int> follows, int timedBy, const QString& timing) override
    {
        const auto addTiming = [&] {
            if (timedBy >= 0)
                m_output.AddShared(m_lead.pane,
                                   TimingView(m_lead.pane.Get(m_lead.blocks.blocks[size_t(timedBy)].timingLine)));
            else
                m_output.Add(timing);
        };
        const int followText = TextLines(m_follow.blocks, follows);
        const bool followGoesFirst = m_how.followFirst && followText > 0;
        const auto writeLead = [&] { m_leadPart.Write(m_lead.pane, m_lead.blocks, leads); };
        const auto writeFollow = [&] { m_followPart.Write(m_follow.pane, m_follow.blocks, follows); };
        m_output.Add(TNumberText(m_number++).View());
        addTiming();
        followGoesFirst ? writeFollow() : writeLead();
        if (m_how.form == TMergeForm::Color && !leads.empty() && followText > 0) {
            m_output.Add(QStringView());
            m_output.Add(TNumberText(m_number++).View());
            addTiming();
        }
        followGoesFirst ? writeLead() : writeFollow();
        m_output.Add(QStringView());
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
    const TTimedSide m_lead;  // a copy: it holds views only
    const TTimedSide m_follow;
    const TTimeWriting& m_how;
    TPaneLines& m_output;
    TPartWriter m_leadPart;
    TPartWriter m_followPart;
    qint64 m_number = 1;
};
