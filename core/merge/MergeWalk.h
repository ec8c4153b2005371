// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The merge's walk over any source of lines: a pane, or lines that are still
// arriving. A source gives Get(index) and PastEnd(index) (either may wait for
// lines to come), Forget(index) (no line before index is read again) and,
// for the writers, AddShared(output, index, part), which adds part, a view
// of line index, to output without copying it where it can.

#include "Merge.h"
#include "Progress.h"
#include "SrtWriter.h"
#include "TPaneLines.h"
#include "TextRules.h"

#include <QString>
#include <QStringView>

#include <algorithm>
#include <span>
#include <vector>

// One pair of the merge by number as the walk finds it, as the SRT writer
// takes it: a lead block with the follow block of its number (split in the
// colour form), a lead block alone, or a follow block alone after the
// lead's with its own timing line (empty where it has none). Its views are
// of the sources' lines and hold until the walk's next step.
using TNumberPair = TSrtPair;

// The merge's walk through both sources, a pair at a time, so that the
// lines written so far can be taken away between pairs. While the lead
// lasts, a step examines one lead line and gives a pair, or a lead block
// alone once the follow has no more partners; then each step gives one of
// the follow's remaining blocks alone, under its own timing. Nothing of
// either source is lost when the two differ in length. It writes nothing:
// the writer of the output's form numbers the blocks (a colour-form pair
// takes two numbers; the walk counts them too, for its progress).
//
// A search for the follow's next number that fails (a block whose timing
// line is broken kept its number as text, or the numbers have a gap) gives
// no more partners, but the follow's blocks from where that search began
// still stand alone after the lead's: there, a block is a line of digits
// above a timing line, whatever its number.
template <class TSource>
class TMergeWalk {
public:
    TMergeWalk(TSource lead, TSource follow, bool colorForm, TProgress* progress = nullptr)
        : m_lead(lead), m_follow(follow), m_color(colorForm), m_progress(progress)
    {
    }

    // The next pair, or nullptr once the merge has ended.
    const TNumberPair* Next()
    {
        for (;;) {
            bool found = false;
            switch (m_phase) {
            case TPhase::Lead: found = LeadStep(); break;
            case TPhase::FollowTail: found = FollowTailStep(); break;
            case TPhase::LooseTail: found = LooseTailStep(); break;
            case TPhase::Done: return nullptr;
            }
            if (found) {
                m_pair.lead = std::span(m_lines[0].data(), m_counts[0]);
                m_pair.follow = std::span(m_lines[1].data(), m_counts[1]);
                return &m_pair;
            }
        }
    }

private:
    enum class TPhase { Lead, FollowTail, LooseTail, Done };

    // One lead line: a pair where it is the number line sought.
    bool LeadStep()
    {
        const TSource& lead = m_lead;
        const TSource& follow = m_follow;
        int& leadIndex = m_leadIndex;
        int& followIndex = m_followIndex;
        if (m_progress)
            m_progress->Progress(kMergePrefix, m_written + 1);
        // A step reads on from where the last one stopped, never before.
        lead.Forget(leadIndex);
        if (!m_followDone)
            follow.Forget(followIndex);

        const bool found = IsNumberLine(lead.Get(leadIndex), m_numberText.View());
        if (!found) {
            ++leadIndex;
        } else {
            // Timing and text of the lead block, up to a blank line or the end.
            ++m_written;
            ++leadIndex;
            StartPair(true, TrimmedView(lead.Get(leadIndex)), leadIndex);
            for (;;) {
                ++leadIndex;
                const QStringView line = TrimmedView(lead.Get(leadIndex));
                if (line.isEmpty())
                    break;
                Take(0, line, leadIndex);
            }

            // Search the follow forward for block n, unless it has no more.
            const int searchFrom = followIndex;
            if (!m_followDone && FindFollowNumber()) {
                followIndex += 2;
                m_pair.split = true;  // partnered: in the colour form, two subtitles
                if (m_color)
                    ++m_written;
                TakeFollowText();
                m_followDone = follow.PastEnd(followIndex);
            } else if (m_tailFrom < 0 && !follow.PastEnd(searchFrom)) {
                m_tailFrom = searchFrom;
            }
            NextNumber();
        }

        if (lead.PastEnd(leadIndex)) {
            m_phase = !m_followDone && !follow.PastEnd(followIndex) ? TPhase::FollowTail
                : m_tailFrom >= 0                                   ? TPhase::LooseTail
                                                                    : TPhase::Done;
            if (m_phase == TPhase::LooseTail)
                followIndex = m_tailFrom;
        }
        return found;
    }

    // One of the follow's blocks that the lead had no partner for, alone
    // with its own timing line.
    bool FollowTailStep()
    {
        const TSource& follow = m_follow;
        int& followIndex = m_followIndex;
        follow.Forget(followIndex);
        const int searchFrom = followIndex;
        if (!FindFollowNumber()) {
            m_phase = TPhase::LooseTail;
            followIndex = searchFrom;
            return LooseTailStep();
        }
        BeginAloneBlock();
        ++followIndex;
        StartPair(false, TrimmedView(follow.Get(followIndex)), followIndex);
        ++followIndex;
        TakeFollowText();
        NextNumber();
        if (follow.PastEnd(followIndex))
            m_phase = TPhase::Done;
        return true;
    }

    // The follow's next block after a failed search, alone: a line of
    // digits above a timing line, the timing line, then its text up to a
    // blank line or the end.
    bool LooseTailStep()
    {
        const TSource& follow = m_follow;
        int& followIndex = m_followIndex;
        for (;; ++followIndex) {
            follow.Forget(followIndex);
            if (follow.PastEnd(followIndex)) {
                m_phase = TPhase::Done;
                return false;
            }
            if (IsDigitsOnly(TrimmedView(follow.Get(followIndex))) && !follow.PastEnd(followIndex + 1) &&
                IsTimingLine(follow.Get(followIndex + 1)))
                break;
        }
        BeginAloneBlock();
        ++followIndex;
        StartPair(false, TrimmedView(follow.Get(followIndex)), followIndex);
        for (++followIndex; !follow.PastEnd(followIndex); ++followIndex) {
            const QStringView line = TrimmedView(follow.Get(followIndex));
            if (line.isEmpty())
                break;
            Take(1, line, followIndex);
        }
        if (follow.PastEnd(followIndex))
            m_phase = TPhase::Done;
        return true;
    }

    void StartPair(bool timedByLead, QStringView timing, int timingIndex)
    {
        m_pair.timingFrom = timedByLead ? TSrtPair::TTimingFrom::Lead : TSrtPair::TTimingFrom::Follow;
        m_pair.timing = {timing, timingIndex};
        m_pair.split = false;
        m_counts[0] = m_counts[1] = 0;
    }

    // A text line of the lead's side (0) or the follow's (1): kept in room
    // that lasts from pair to pair.
    void Take(int side, QStringView line, int index)
    {
        std::vector<TLineAt>& lines = m_lines[side];
        size_t& count = m_counts[side];
        if (count == lines.size())
            lines.resize(std::max<size_t>(8, 2 * count));
        lines[count++] = {line, index};
    }

    // A follow block that stands alone: its number, told as progress.
    void BeginAloneBlock()
    {
        ++m_written;
        if (m_progress)
            m_progress->Progress(kMergePrefix, m_written);
    }

    // Moves the follow index forward to the number line of block n; false,
    // with the follow marked done, when the follow has none.
    bool FindFollowNumber()
    {
        for (;;) {
            if (IsNumberLine(m_follow.Get(m_followIndex), m_numberText.View()))
                return true;
            ++m_followIndex;
            if (m_follow.PastEnd(m_followIndex)) {
                m_followDone = true;
                return false;
            }
        }
    }

    // The follow text from the follow index: it ends at a blank line, at the
    // next number line or at the end of the pane.
    void TakeFollowText()
    {
        const TSource& follow = m_follow;
        int& followIndex = m_followIndex;
        if (follow.PastEnd(followIndex))
            return;
        const QStringView next = m_nextNumberText.View();
        QStringView line = TrimmedView(follow.Get(followIndex));
        while (!line.isEmpty() && line != next) {
            Take(1, line, followIndex);
            ++followIndex;
            if (follow.PastEnd(followIndex))
                break;
            line = TrimmedView(follow.Get(followIndex));
        }
    }

    void NextNumber()
    {
        ++m_n;
        m_numberText = m_nextNumberText;
        m_nextNumberText = TNumberText(m_n + 1);
    }

    TSource m_lead;
    TSource m_follow;
    bool m_color;
    TProgress* m_progress;
    TNumberPair m_pair;
    std::vector<TLineAt> m_lines[2];  // the pair's text lines, the first m_counts of each
    size_t m_counts[2] = {0, 0};
    TPhase m_phase = TPhase::Lead;
    bool m_followDone = false;  // a follow search failed, or the follow index reached its end
    int m_tailFrom = -1;        // where the first failed search began, when one failed before the end
    qint64 m_n = 1;             // the number sought in both panes
    qint64 m_written = 0;       // the blocks written so far, for the progress
    int m_leadIndex = 0;
    int m_followIndex = 0;
    TNumberText m_numberText{1};  // of n
    TNumberText m_nextNumberText{2};
};
