// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one writer of merged pairs as SRT, for every pairing and the window:
// plain, colour and inline forms, and the top-of-screen tag.

#include "Merge.h"
#include "TPaneLines.h"
#include "TextRules.h"

#include <QStringView>

#include <span>

// The lines a merge reads: a whole pane. Sources of lines give
// AddShared(output, index, part), which adds part, a view of line index, to
// output without copying it where it can.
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

// A line of a pair: its text, a view of its source's line index.
struct TLineAt {
    QStringView text;
    int index = 0;
};

// A pair as the SRT writer takes it: its timing line (a view of the lead's
// line, or of the follow's, or a text of its own), the lead's text lines and
// the follow's, whether the colour form writes it as two subtitles with the
// one timing, and whether the follow's lines go first. Views hold until the
// pair is written.
struct TSrtPair {
    enum class TTimingFrom { Lead, Follow, Text };
    TLineAt timing;
    TTimingFrom timingFrom = TTimingFrom::Lead;
    bool split = false;
    bool followFirst = false;
    std::span<const TLineAt> lead, follow;
};

// Writes pairs as SRT blocks in the form asked: numbered on without a gap,
// the timing line, the first side's text, then the other's (in the colour
// form, a split pair is two blocks with the one timing), a blank line.
// Where a language is coloured, the opening tag goes on the first text line
// of its part and the closing tag on the last. Lines are shared with the
// sources, not copied, where they can.
template <class TSource>
class TSrtWriter {
public:
    TSrtWriter(TSource lead, TSource follow, TMergeForm form, const TColoring& leadColoring,
               const TColoring& followColoring)
        : m_lead(lead), m_follow(follow), m_color(form == TMergeForm::Color),
          m_leadTags(form != TMergeForm::Plain ? leadColoring : TColoring{}),
          m_followTags(form != TMergeForm::Plain ? followColoring : TColoring{})
    {
    }

    void Write(const TSrtPair& pair, TPaneLines& output)
    {
        const auto addTiming = [&] {
            switch (pair.timingFrom) {
            case TSrtPair::TTimingFrom::Lead: m_lead.AddShared(output, pair.timing.index, pair.timing.text); break;
            case TSrtPair::TTimingFrom::Follow: m_follow.AddShared(output, pair.timing.index, pair.timing.text); break;
            case TSrtPair::TTimingFrom::Text: output.Add(pair.timing.text); break;
            }
        };
        const auto addLead = [&] { AddText(m_lead, m_leadTags, pair.lead, output); };
        const auto addFollow = [&] { AddText(m_follow, m_followTags, pair.follow, output); };
        output.Add(TNumberText(++m_number).View());
        addTiming();
        pair.followFirst ? addFollow() : addLead();
        if (m_color && pair.split) {
            output.Add(QStringView());
            output.Add(TNumberText(++m_number).View());
            addTiming();
        }
        pair.followFirst ? addLead() : addFollow();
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
