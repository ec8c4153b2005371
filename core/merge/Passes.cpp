// SPDX-License-Identifier: GPL-3.0-or-later
#include "Passes.h"

#include "TextRules.h"

#include <algorithm>

namespace {

bool IsContinuationStart(QStringView trimmed)
{
    return !trimmed.isEmpty() && trimmed.front() >= u'a' && trimmed.front() <= u'z';
}

}  // namespace

// Examines the lines from the walk's start on. A block start is a non-blank
// line after a blank one (or the pane's first): a timing line there lacks its
// number, which goes in above it; a line above a timing line is the block's
// number place; any other line is text that a blank line cut off from the
// subtitle above, and goes back to it. Unless toEnd, the walk stops where the
// next line lies past the pane, and the caller keeps the rest back.
void TRenumberWalk::Run(TPaneLines& pane, bool toEnd, QStringView progressPrefix, TProgress& progress)
{
    int lineIndex = m_keptExamined ? 1 : 0;
    m_keptExamined = false;
    const auto goOn = [&] { return toEnd ? lineIndex < pane.Count() : lineIndex + 1 < pane.Count(); };
    // A pane examines its line 0 even when it is empty: that iteration shows
    // the first progress text.
    for (bool more = toEnd || goOn(); more; more = goOn()) {
        progress.Progress(progressPrefix, qint64(lineIndex) + 1);
        const bool previousEmpty = lineIndex == 0 || IsBlank(pane.Get(lineIndex - 1));
        const QStringView current = pane.Get(lineIndex);
        const bool currentEmpty = IsBlank(current);
        if (!currentEmpty && previousEmpty) {
            const TNumberText number(m_nextNumber);
            if (IsTimingLine(current)) {
                pane.Insert(lineIndex, number.View());
                m_growth += number.View().size() + 1;
                m_inserted = m_changed = true;
                ++m_nextNumber;
                ++lineIndex;
            } else if (IsTimingLine(pane.Get(lineIndex + 1))) {
                m_growth += std::max<qsizetype>(0, number.View().size() - current.size());
                m_changed |= current != number.View();
                pane.Put(lineIndex, number.View());
                ++m_nextNumber;
            } else if (lineIndex > 0) {
                pane.Delete(lineIndex - 1);
                m_changed = true;
                --lineIndex;
            }
        } else if (currentEmpty && previousEmpty) {
            pane.Delete(lineIndex);
            m_changed = true;
            --lineIndex;
        }
        ++lineIndex;
    }
    if (toEnd)
        return;
    // Kept back: the line the walk stopped at and those after it, with the
    // line before it, which a block start there may still remove.
    const int from = std::max(0, lineIndex - 1);
    m_keptExamined = lineIndex > 0;
    m_kept.reserve(size_t(pane.Count() - from));
    for (int i = from; i < pane.Count(); ++i)
        m_kept.push_back(pane.Get(i).toString());
    while (pane.Count() > from)
        pane.Delete(pane.Count() - 1);
}

// The lines kept back go in front of the batch.
void TRenumberWalk::TakeBack(TPaneLines& batch)
{
    for (size_t k = m_kept.size(); k > 0; --k)
        batch.Insert(0, m_kept[k - 1]);
    m_kept.clear();
}

void TRenumberWalk::Walk(TPaneLines& batch)
{
    TakeBack(batch);
    TNullProgress quiet;
    Run(batch, false, QStringView(), quiet);
}

void TRenumberWalk::Finish(TPaneLines& last)
{
    last.Clear();
    TakeBack(last);
    TNullProgress quiet;
    Run(last, true, QStringView(), quiet);
}

void RenumberBlocks(TPaneLines& pane, QStringView progressPrefix, TProgress& progress)
{
    TRenumberWalk().Run(pane, true, progressPrefix, progress);
}

bool RenumberedChanged(TPaneLines& pane, QStringView progressPrefix, TProgress& progress)
{
    TRenumberWalk walk;
    walk.Run(pane, true, progressPrefix, progress);
    return walk.m_changed;
}

void BuildNewSrt(TMergeOrder order, TPanes panes, TMergeHost& host)
{
    TCommandFrame frame(host);
    frame.BusyOn();
    host.ProcessMessages();

    panes.richEdit3.Clear();

    if (host.ByNumberTicked()) {
        frame.Lock(TPaneId::RichEdit1);
        RenumberBlocks(panes.richEdit1, kRenumberPrefix1, host);
        frame.Release(TPaneId::RichEdit1);
        frame.Lock(TPaneId::RichEdit2);
        RenumberBlocks(panes.richEdit2, kRenumberPrefix2, host);
        frame.Release(TPaneId::RichEdit2);
        host.UntickByNumber();
    }

    host.ProcessMessages();

    frame.Lock(TPaneId::RichEdit1);
    frame.Lock(TPaneId::RichEdit2);
    frame.Lock(TPaneId::RichEdit3);

    const TMergeRoles roles = MergeRoles(order, panes.richEdit1, panes.richEdit2, host.ColorSettings());
    MergeBilingual(*roles.lead, *roles.follow, panes.richEdit3, roles.form, roles.leadColoring, roles.followColoring,
                   host);

    frame.ReleaseAll();
    frame.BusyOff();
    host.ProcessMessages();
}

void JoinSplitSentences(TPaneLines& pane)
{
    TSentenceJoiner joiner;
    TPaneLines joined(pane.Capacity());
    joiner.Add(pane, joined);
    joiner.Finish(joined);
    pane.TakeLines(joined);
}

void TSentenceJoiner::Hold(const TPaneLines& batch, QStringView line, TPaneLines& out)
{
    if (m_holding) {
        if (m_owned)
            out.Add(m_own);
        else
            out.AddShared(batch, m_held);
        KeepTiming(m_owned ? QStringView(m_own) : m_held);
    }
    m_held = line;
    m_holding = true;
    m_owned = false;
}

void TSentenceJoiner::Add(const TPaneLines& batch, TPaneLines& out)
{
    TNumberText expectedText(m_expected);
    for (int i = 0; i < batch.Count(); ++i) {
        const QStringView line = batch.Get(i);
        m_lastJoined = false;
        // The number line of the next block, its timing line and its first
        // text line are not examined.
        if (m_skip > 0) {
            --m_skip;
            Hold(batch, line, out);
            continue;
        }
        const QStringView s = TrimmedView(line);
        if (s == expectedText.View()) {
            m_skip = 2;
            expectedText = TNumberText(++m_expected);
            Hold(batch, line, out);
            continue;
        }
        if (s.isEmpty() || !IsContinuationStart(s) || !m_holding) {
            Hold(batch, line, out);
            continue;
        }
        // Join onto the line above: trimmed upper text, one space, s; the
        // held text grows where it stands, so a long run of continuation
        // lines costs linear time.
        if (!m_owned) {
            m_own.resize(0);  // its room kept: it was handed out as a copy
            m_own += TrimmedView(m_held);
            m_owned = true;
        } else if (const QStringView upper = TrimmedView(m_own); upper.size() != m_own.size()) {
            m_own = upper.toString();  // a join onto a blank line began with the space
        }
        m_own += u' ';
        m_own += s;
        m_lastJoined = true;
    }
    // The held line outlives the batch it is a view of.
    if (m_holding && !m_owned) {
        m_own.resize(0);
        m_own += m_held;
        m_owned = true;
    }
    m_endsWithLineBreak = batch.EndsWithLineBreak();
}

void TSentenceJoiner::Finish(TPaneLines& out)
{
    if (!m_holding)
        return;
    // A last line joined onto the one above leaves a line break after it,
    // as deleting a pane's last line does.
    if (m_endsWithLineBreak || m_lastJoined)
        out.Add(m_own);
    else
        out.Put(out.Count(), m_own);
    KeepTiming(m_own);
    m_holding = false;
}

void TSentenceJoiner::KeepTiming(QStringView line)
{
    TTiming timing;
    if (m_timings && ParseTimingLine(line, &timing))
        m_timings->push_back({timing.start, std::max(timing.end, timing.start)});
}
