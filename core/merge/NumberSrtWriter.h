// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Merge.h"
#include "MergeWalk.h"
#include "TPaneLines.h"

#include <algorithm>
#include <functional>

// Writes the pairs of the merge by number as SRT blocks in the form asked:
// numbered on without a gap, the timing line as it stands, the lead's text,
// then the follow's (in the colour form, a partnered pair is two blocks
// with the one timing), a blank line. Where a language is coloured, the
// opening tag goes on the first text line of its block and the closing tag
// on the last. Lines are shared with the sources, not copied, where they can.
template <class TSource>
class TNumberSrtWriter {
public:
    TNumberSrtWriter(TSource lead, TSource follow, TMergeForm form, const TColoring& leadColoring,
                     const TColoring& followColoring)
        : m_lead(lead), m_follow(follow), m_color(form == TMergeForm::Color),
          m_leadTags(form != TMergeForm::Plain ? leadColoring : TColoring{}),
          m_followTags(form != TMergeForm::Plain ? followColoring : TColoring{})
    {
    }

    void Write(const TNumberPair& pair, TPaneLines& output)
    {
        const auto addTiming = [&] {
            const TSource& source = pair.timedByLead ? m_lead : m_follow;
            source.AddShared(output, pair.timingIndex, pair.timing);
        };
        output.Add(TNumberText(++m_number).View());
        addTiming();
        AddText(m_lead, m_leadTags, pair.lead, output);
        if (m_color && pair.partnered) {
            output.Add(QStringView());
            output.Add(TNumberText(++m_number).View());
            addTiming();
        }
        AddText(m_follow, m_followTags, pair.follow, output);
        output.Add(QStringView());
    }

private:
    static void AddText(const TSource& source, const TLineTags& tags, std::span<const TLineAt> lines,
                        TPaneLines& output)
    {
        for (size_t k = 0; k < lines.size(); ++k) {
            const bool first = k == 0, last = tags.Colored() && k + 1 == lines.size();
            if (tags.Tagged(first, last))
                tags.AddTagged(output, lines[k].text, first, last);
            else
                source.AddShared(output, lines[k].index, lines[k].text);
        }
    }

    TSource m_lead;
    TSource m_follow;
    bool m_color;
    TLineTags m_leadTags;
    TLineTags m_followTags;
    qint64 m_number = 0;  // the last number written
};

// Calls take for each pair of the merge by number of lead and follow,
// handing output to hand some thousands of lines at a time (hand takes
// them and leaves its argument empty), the last ones at the end; take adds
// a pair's lines to output. The first batches are small, so that their
// writing starts early.
template <class TSource, class TTake>
void WalkHanded(TSource lead, TSource follow, bool colorForm, TTake&& take, TPaneLines& output,
                const std::function<void(TPaneLines&)>& hand, int batchLines)
{
    TMergeWalk walk(lead, follow, colorForm);
    batchLines = std::max(1, batchLines);
    int handAt = std::max(1, batchLines / 16);
    while (const TNumberPair* pair = walk.Next()) {
        take(*pair);
        if (output.Count() >= handAt) {
            // The next lines take about as much room as these: given at once,
            // it is one block that memory freed by the last ones can serve.
            const qsizetype stored = output.StoreSize();
            hand(output);
            const int grown = std::min(batchLines, 2 * handAt);
            output.Prepare(grown + grown / 8, stored * grown / handAt + stored / 8);
            handAt = grown;
        }
    }
    hand(output);
}

// The merge of MergeBilingual over any two line sources, without progress,
// for lines bound for a file: they are handed to hand in order, some
// thousands at a time (see WalkHanded), to be written while the merge goes
// on.
template <class TSource>
void MergeHanded(TSource lead, TSource follow, TMergeForm form, const TColoring& leadColoring,
                 const TColoring& followColoring, const std::function<void(TPaneLines&)>& hand,
                 int batchLines = kMergeHandLines)
{
    TNumberSrtWriter writer(lead, follow, form, leadColoring, followColoring);
    TPaneLines output(TPaneLines::kUnlimited);
    WalkHanded(
        lead, follow, form == TMergeForm::Color, [&](const TNumberPair& pair) { writer.Write(pair, output); }, output,
        hand, batchLines);
}
