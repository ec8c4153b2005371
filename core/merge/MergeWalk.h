// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The merge's walk over any source of lines: a pane, or lines that are still
// arriving. A source gives Get(index) and PastEnd(index) (either may wait for
// lines to come), Forget(index) (no line before index is read again) and
// AddShared(output, index, part), which adds part, a view of line index, to
// output without copying it where it can.

#include "BilingualBlocks.h"
#include "Merge.h"
#include "Progress.h"
#include "TPaneLines.h"
#include "TextRules.h"

#include <QString>
#include <QStringView>

#include <algorithm>
#include <functional>

// The lines a merge reads: a whole pane.
class TPaneSource {
public:
    explicit TPaneSource(const TPaneLines& pane) : m_pane(&pane) {}
    QStringView Get(int index) const { return m_pane->Get(index); }
    bool PastEnd(int index) const { return index >= m_pane->Count(); }
    void Forget(int) const {}
    // Adds part, a view of line index, to output without copying it.
    void AddShared(TPaneLines& output, int, QStringView part) const { output.AddShared(*m_pane, part); }

private:
    const TPaneLines* m_pane;
};

// One pane's side of a colour-form pair: the opening tag goes on the first
// text line written from the block, the closing tag on the line that ends it.
template <class TSource>
class TTagger {
public:
    TTagger(TSource pane, const TColoring& coloring) : m_pane(pane), m_tags(coloring) {}

    void StartBlock() { m_started = false; }

    // Adds the trimmed line at index to output, coloured when this pane's
    // colouring is on, and sent to the top of the screen when it starts the
    // block's text and the colouring says so. endsText tells whether a
    // following line (already trimmed) ends the text; it is asked only for
    // a coloured line, since it may wait for lines still to come.
    template <class EndsText>
    void Add(TPaneLines& output, QStringView trimmedLine, int index, EndsText&& endsText)
    {
        const bool first = !m_started;
        m_started = true;
        const bool last = m_tags.Colored() && endsText(TrimmedView(m_pane.Get(index + 1)));
        if (m_tags.Tagged(first, last))
            m_tags.AddTagged(output, trimmedLine, first, last);
        else
            m_pane.AddShared(output, index, trimmedLine);
    }

private:
    TSource m_pane;
    TLineTags m_tags;
    bool m_started = false;  // a text line of the block was added
};

// The merge's walk through both sources, a step at a time, so that the lines
// written so far can be taken away between steps. While the lead lasts, a
// step examines one lead line and writes a pair, or a lead block alone once
// the follow has no more partners; then each step writes one of the
// follow's remaining blocks alone, under its own timing. Nothing of either
// source is lost when the two differ in length. Blocks are numbered on
// without a gap (a colour-form pair takes two numbers).
//
// A search for the follow's next number that fails (a block whose timing
// line is broken kept its number as text, or the numbers have a gap) gives
// no more partners, but the follow's blocks from where that search began
// still stand alone after the lead's: there, a block is a line of digits
// above a timing line, whatever its number.
template <class TSource>
class TMergeWalk {
public:
    TMergeWalk(TSource lead, TSource follow, TMergeForm form, const TColoring& leadColoring,
               const TColoring& followColoring, TProgress* progress = nullptr,
               std::vector<TBlockShape>* shapes = nullptr)
        : m_lead(lead), m_follow(follow), m_color(form == TMergeForm::Color),
          m_leadTagger(lead, form != TMergeForm::Plain ? leadColoring : TColoring{}),
          m_followTagger(follow, form != TMergeForm::Plain ? followColoring : TColoring{}), m_progress(progress),
          m_shapes(shapes)
    {
    }

    // One step of the merge; false once the merge has ended.
    bool Step(TPaneLines& output)
    {
        switch (m_phase) {
        case TPhase::Lead: LeadStep(output); return true;
        case TPhase::FollowTail: FollowTailStep(output); return m_phase != TPhase::Done;
        case TPhase::LooseTail: LooseTailStep(output); return m_phase != TPhase::Done;
        case TPhase::Done: break;
        }
        return false;
    }

private:
    enum class TPhase { Lead, FollowTail, LooseTail, Done };

    void LeadStep(TPaneLines& output)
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

        if (!IsNumberLine(lead.Get(leadIndex), m_numberText.View())) {
            ++leadIndex;
        } else {
            // Number and timing of the lead block.
            const int blockStart = output.Count();
            output.Add(TNumberText(++m_written).View());
            ++leadIndex;
            const int timingIndex = leadIndex;
            const QStringView timing = TrimmedView(lead.Get(leadIndex));
            lead.AddShared(output, timingIndex, timing);

            // Lead text, up to a blank line or the end of the pane.
            m_leadTagger.StartBlock();
            for (;;) {
                ++leadIndex;
                const QStringView line = TrimmedView(lead.Get(leadIndex));
                if (line.isEmpty())
                    break;
                m_leadTagger.Add(output, line, leadIndex, [](QStringView next) { return next.isEmpty(); });
            }
            const int leadEnd = output.Count();

            // Search the follow forward for block n, unless it has no more.
            const int searchFrom = followIndex;
            if (!m_followDone && FindFollowNumber()) {
                followIndex += 2;
                if (m_color) {
                    output.Add(QStringView());
                    output.Add(TNumberText(++m_written).View());
                    lead.AddShared(output, timingIndex, timing);
                }
                m_followTagger.StartBlock();
                AddFollowText(output);
                m_followDone = follow.PastEnd(followIndex);
            } else if (m_tailFrom < 0 && !follow.PastEnd(searchFrom)) {
                m_tailFrom = searchFrom;
            }

            // End of the block.
            if (m_shapes)
                m_shapes->push_back({leadEnd - blockStart - 2, output.Count() - leadEnd, false});
            output.Add(QStringView());
            NextNumber();
        }

        if (lead.PastEnd(leadIndex)) {
            m_phase = !m_followDone && !follow.PastEnd(followIndex) ? TPhase::FollowTail
                : m_tailFrom >= 0                                   ? TPhase::LooseTail
                                                                    : TPhase::Done;
            if (m_phase == TPhase::LooseTail)
                followIndex = m_tailFrom;
        }
    }

    // One of the follow's blocks that the lead had no partner for, alone
    // with its own timing line.
    void FollowTailStep(TPaneLines& output)
    {
        const TSource& follow = m_follow;
        int& followIndex = m_followIndex;
        follow.Forget(followIndex);
        const int searchFrom = followIndex;
        if (!FindFollowNumber()) {
            m_phase = TPhase::LooseTail;
            followIndex = searchFrom;
            LooseTailStep(output);
            return;
        }
        const int blockStart = BeginAloneBlock(output);
        ++followIndex;
        const QStringView timing = TrimmedView(follow.Get(followIndex));
        if (timing.isEmpty())
            output.Add(QStringView());
        else
            follow.AddShared(output, followIndex, timing);
        ++followIndex;
        m_followTagger.StartBlock();
        AddFollowText(output);
        EndAloneBlock(output, blockStart);
        NextNumber();
        if (follow.PastEnd(followIndex))
            m_phase = TPhase::Done;
    }

    // The follow's next block after a failed search, alone: a line of
    // digits above a timing line, the timing line, then its text up to a
    // blank line or the end.
    void LooseTailStep(TPaneLines& output)
    {
        const TSource& follow = m_follow;
        int& followIndex = m_followIndex;
        for (;; ++followIndex) {
            follow.Forget(followIndex);
            if (follow.PastEnd(followIndex)) {
                m_phase = TPhase::Done;
                return;
            }
            if (IsDigitsOnly(TrimmedView(follow.Get(followIndex))) && !follow.PastEnd(followIndex + 1) &&
                IsTimingLine(follow.Get(followIndex + 1)))
                break;
        }
        const int blockStart = BeginAloneBlock(output);
        ++followIndex;
        follow.AddShared(output, followIndex, TrimmedView(follow.Get(followIndex)));
        m_followTagger.StartBlock();
        for (++followIndex; !follow.PastEnd(followIndex); ++followIndex) {
            const QStringView line = TrimmedView(follow.Get(followIndex));
            if (line.isEmpty())
                break;
            m_followTagger.Add(output, line, followIndex, [](QStringView next) { return next.isEmpty(); });
        }
        EndAloneBlock(output, blockStart);
        if (follow.PastEnd(followIndex))
            m_phase = TPhase::Done;
    }

    // Begins a follow block that stands alone: its number, told as progress.
    int BeginAloneBlock(TPaneLines& output)
    {
        const qint64 number = ++m_written;
        if (m_progress)
            m_progress->Progress(kMergePrefix, number);
        const int blockStart = output.Count();
        output.Add(TNumberText(number).View());
        return blockStart;
    }

    // Ends it: its shape where shapes are kept, and the blank line.
    void EndAloneBlock(TPaneLines& output, int blockStart)
    {
        if (m_shapes)
            m_shapes->push_back({0, output.Count() - blockStart - 2, false});
        output.Add(QStringView());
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
    // next number line or at the end of the pane, each of which closes its tag.
    void AddFollowText(TPaneLines& output)
    {
        const TSource& follow = m_follow;
        int& followIndex = m_followIndex;
        if (follow.PastEnd(followIndex))
            return;
        const QStringView next = m_nextNumberText.View();
        const auto endsText = [next](QStringView following) { return following.isEmpty() || following == next; };
        QStringView line = TrimmedView(follow.Get(followIndex));
        while (!line.isEmpty() && line != next) {
            m_followTagger.Add(output, line, followIndex, endsText);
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
    TTagger<TSource> m_leadTagger;
    TTagger<TSource> m_followTagger;
    TProgress* m_progress;
    std::vector<TBlockShape>* m_shapes;  // when given, each block's as it is written
    TPhase m_phase = TPhase::Lead;
    bool m_followDone = false;  // a follow search failed, or the follow index reached its end
    int m_tailFrom = -1;        // where the first failed search began, when one failed before the end
    qint64 m_n = 1;             // the number sought in both panes
    qint64 m_written = 0;       // the last number written
    int m_leadIndex = 0;
    int m_followIndex = 0;
    TNumberText m_numberText{1};  // of n
    TNumberText m_nextNumberText{2};
};

// The merge of MergeBilingual over any two line sources, without progress,
// for lines bound for a file: they are handed to hand in order, some
// thousands at a time (hand takes them and leaves its argument empty), to be
// written while the merge goes on. With shapes, each block's shape is
// added as it is written: a batch holds whole blocks.
template <class TSource>
void MergeHanded(TSource lead, TSource follow, TMergeForm form, const TColoring& leadColoring,
                 const TColoring& followColoring, const std::function<void(TPaneLines&)>& hand,
                 int batchLines = kMergeHandLines, std::vector<TBlockShape>* shapes = nullptr)
{
    TMergeWalk walk(lead, follow, form, leadColoring, followColoring, nullptr, shapes);
    TPaneLines output(TPaneLines::kUnlimited);
    // The first batches are small, so that their writing starts early.
    batchLines = std::max(1, batchLines);
    int handAt = std::max(1, batchLines / 16);
    while (walk.Step(output)) {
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
