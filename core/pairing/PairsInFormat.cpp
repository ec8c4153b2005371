// SPDX-License-Identifier: GPL-3.0-or-later
#include "PairsInFormat.h"

#include "Merge.h"
#include "TextRules.h"

// Gathers each pair's timing and text views into the reused m_pair and passes it to the format's
// writer, which adds lines to m_out. Construction begins the output, and Finish must follow the
// last Write, or the tail stays in m_out.
TPairsInFormat::TPairsInFormat(const TTimedSide& lead, const TTimedSide& follow, bool srt1Leads, TPairWriter& writer,
                               std::function<void(TPaneLines&)> hand)
    : m_lead(lead), m_follow(follow), m_srt1Leads(srt1Leads), m_writer(writer), m_hand(std::move(hand))
{
    m_writer.Begin(m_out);
}

void TPairsInFormat::Write(std::span<const int> leads, std::span<const int> follows, int timedBy, const QString& timing)
{
    m_pair.timed = timedBy >= 0
        ? ParseTimingLine(TimingView(m_lead.pane.Get(m_lead.blocks.blocks[size_t(timedBy)].timingLine)), &m_pair.timing)
        : ParseTimingLine(timing, &m_pair.timing);
    const auto take = [](const TTimedSide& side, std::span<const int> blocks, std::vector<QStringView>& text) {
        text.clear();
        for (const int b : blocks) {
            const TTimedBlock& block = side.blocks.blocks[size_t(b)];
            for (int k = 0; k < block.textCount; ++k)
                text.push_back(TextLine(side.pane, side.blocks, block, k));
        }
    };
    // Slots go by file, not by role: with m_srt1Leads false the lead's lines land in text[1].
    take(m_lead, leads, m_pair.text[m_srt1Leads ? 0 : 1]);
    take(m_follow, follows, m_pair.text[m_srt1Leads ? 1 : 0]);
    m_writer.Add(m_pair, m_out);
    // Tested only after a whole pair, so a batch may exceed kMergeHandLines.
    if (m_out.Count() >= kMergeHandLines)
        m_hand(m_out);
}

void TPairsInFormat::Finish()
{
    // End gets m_out too, so it must run before the last hand-over.
    m_writer.End(m_out);
    m_hand(m_out);
}
