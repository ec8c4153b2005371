// SPDX-License-Identifier: GPL-3.0-or-later
#include "Passes.h"

#include "TextRules.h"

#include <algorithm>

namespace {

bool IsContinuationStart(QStringView trimmed)
{
    return !trimmed.isEmpty() && trimmed.front() >= u'a' && trimmed.front() <= u'z';
}

const QString kCloseTag = QStringLiteral("</font>");

QString OpenTag(const QString& colorText)
{
    return QStringLiteral("<font color=\"") + colorText + QStringLiteral("\">");
}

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

// Or lines still arriving.
class TQueueSource {
public:
    explicit TQueueSource(TLineQueue& queue) : m_queue(&queue) {}
    QStringView Get(int index) const { return m_queue->Get(index); }
    bool PastEnd(int index) const { return m_queue->PastEnd(index); }
    // No line before index is read again.
    void Forget(int index) const { m_queue->Forget(index); }
    void AddShared(TPaneLines& output, int index, QStringView part) const
    {
        if (part.isEmpty())
            output.Add(part);  // what AddShared makes of it, whichever line it came from
        else
            output.AddShared(m_queue->Holder(index), part);
    }

private:
    TLineQueue* m_queue;
};

// One pane's side of a colour-form pair: the opening tag goes on the first
// text line written from the block, the closing tag on the line that ends it.
template <class TSource>
class TTagger {
public:
    TTagger(TSource pane, const TColouring& colouring)
        : m_pane(pane), m_on(colouring.on), m_top(colouring.top), m_openTag(OpenTag(colouring.colorText)) {}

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
        const bool opens = m_on && first;
        const bool closes = m_on && endsText(TrimmedView(m_pane.Get(index + 1)));
        const bool top = m_top && first;
        if (!opens && !closes && !top)
            m_pane.AddShared(output, index, trimmedLine);
        else
            output.AddJoined({top ? QStringView(kTopOfScreen) : QStringView(),
                              opens ? QStringView(m_openTag) : QStringView(), trimmedLine,
                              closes ? QStringView(kCloseTag) : QStringView()});
    }

private:
    TSource m_pane;
    bool m_on;
    bool m_top;
    QString m_openTag;
    bool m_started = false;  // a text line of the block was added
};

} // namespace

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
                m_inserted = true;
                ++m_nextNumber;
                ++lineIndex;
            } else if (IsTimingLine(pane.Get(lineIndex + 1))) {
                m_growth += std::max<qsizetype>(0, number.View().size() - current.size());
                pane.Put(lineIndex, number.View());
                ++m_nextNumber;
            } else if (lineIndex > 0) {
                pane.Delete(lineIndex - 1);
                --lineIndex;
            }
        } else if (currentEmpty && previousEmpty) {
            pane.Delete(lineIndex);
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

// The lines kept back go in front of the piece.
void TRenumberWalk::TakeBack(TPaneLines& piece)
{
    for (size_t k = m_kept.size(); k > 0; --k)
        piece.Insert(0, m_kept[k - 1]);
    m_kept.clear();
}

void TRenumberWalk::Walk(TPaneLines& piece)
{
    TakeBack(piece);
    TNullProgress quiet;
    Run(piece, false, QStringView(), quiet);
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

namespace {

// The merge's walk through both panes, a turn at a time, so that the
// lines written so far can be taken away between two turns.
template <class TSource>
class TMergeWalk {
public:
    TMergeWalk(TSource lead, TSource follow, TMergeForm form,
               const TColouring& leadColouring, const TColouring& followColouring)
        : m_lead(lead), m_follow(follow), m_colour(form == TMergeForm::Colour),
          m_leadTagger(lead, form != TMergeForm::Plain ? leadColouring : TColouring{}),
          m_followTagger(follow, form != TMergeForm::Plain ? followColouring : TColouring{})
    {
    }

    qint64 ShownNumber() const { return m_colour ? 2 * m_n - 1 : m_n; }

    // One turn of the merge; false once the merge has ended.
    bool Step(TPaneLines& output)
    {
        const TSource& lead = m_lead;
        const TSource& follow = m_follow;
        qint64& n = m_n;
        int& leadIndex = m_leadIndex;
        int& followIndex = m_followIndex;
        const qint64 shownNumber = ShownNumber();
        // A turn reads on from where the last one stopped, never before.
        lead.Forget(leadIndex);
        follow.Forget(followIndex);

        if (!IsNumberLine(lead.Get(leadIndex), m_numberText.View())) {
            ++leadIndex;
        } else {
            // Number and timing of the lead block.
            output.Add(TNumberText(shownNumber).View());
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

            // Search the follow pane forward for block n.
            m_followTagger.StartBlock();
            bool found = false;
            for (;;) {
                if (IsNumberLine(follow.Get(followIndex), m_numberText.View())) {
                    found = true;
                    break;
                }
                ++followIndex;
                if (follow.PastEnd(followIndex)) {
                    followIndex = -1;
                    break;
                }
            }

            if (found) {
                followIndex += 2;
                if (m_colour) {
                    output.Add(QStringView());
                    output.Add(TNumberText(2 * n).View());
                    lead.AddShared(output, timingIndex, timing);
                }
                if (!follow.PastEnd(followIndex)) {
                    // The follow text ends at a blank line, at the next number
                    // line or at the end of the pane; each of these closes its tag.
                    const QStringView next = m_nextNumberText.View();
                    const auto endsText = [next](QStringView following) {
                        return following.isEmpty() || following == next;
                    };
                    QStringView line = TrimmedView(follow.Get(followIndex));
                    while (!line.isEmpty() && line != next) {
                        m_followTagger.Add(output, line, followIndex, endsText);
                        ++followIndex;
                        if (follow.PastEnd(followIndex))
                            break;
                        line = TrimmedView(follow.Get(followIndex));
                    }
                }
            }

            // End of the pair.
            output.Add(QStringView());
            ++n;
            m_numberText = m_nextNumberText;
            m_nextNumberText = TNumberText(n + 1);
        }

        return !(lead.PastEnd(leadIndex) || followIndex == -1 || follow.PastEnd(followIndex));
    }

private:
    TSource m_lead;
    TSource m_follow;
    bool m_colour;
    TTagger<TSource> m_leadTagger;
    TTagger<TSource> m_followTagger;
    qint64 m_n = 1;
    int m_leadIndex = 0;
    int m_followIndex = 0;
    TNumberText m_numberText{1};  // the number sought in both panes
    TNumberText m_nextNumberText{2};
};

} // namespace

void MergeBilingual(const TPaneLines& lead, const TPaneLines& follow, TPaneLines& output,
                    TMergeForm form, const TColouring& leadColouring,
                    const TColouring& followColouring, TProgress& progress)
{
    TMergeWalk walk(TPaneSource(lead), TPaneSource(follow), form, leadColouring, followColouring);
    for (;;) {
        progress.Progress(kMergePrefix, walk.ShownNumber());
        if (!walk.Step(output))
            return;
    }
}

namespace {

template <class TSource>
void WalkHanded(TSource lead, TSource follow, TMergeForm form, const TColouring& leadColouring,
                const TColouring& followColouring, const std::function<void(TPaneLines&)>& hand)
{
    TMergeWalk walk(lead, follow, form, leadColouring, followColouring);
    TPaneLines output(TPaneLines::kUnlimited);
    // The first pieces are small, so that their writing starts early.
    int handAt = kMergeHandLines / 16;
    while (walk.Step(output)) {
        if (output.Count() >= handAt) {
            // The next lines take about as much room as these: given at once,
            // it is one block that memory freed by the last ones can serve.
            const qsizetype stored = output.StoreSize();
            hand(output);
            const int grown = std::min(kMergeHandLines, 2 * handAt);
            output.Prepare(grown + grown / 8, stored * grown / handAt + stored / 8);
            handAt = grown;
        }
    }
    hand(output);
}

} // namespace

void MergeBilingualHanded(const TPaneLines& lead, const TPaneLines& follow, TMergeForm form,
                          const TColouring& leadColouring, const TColouring& followColouring,
                          const std::function<void(TPaneLines&)>& hand)
{
    WalkHanded(TPaneSource(lead), TPaneSource(follow), form, leadColouring, followColouring, hand);
}

void MergeBilingualHanded(TLineQueue& lead, TLineQueue& follow, TMergeForm form, const TColouring& leadColouring,
                          const TColouring& followColouring, const std::function<void(TPaneLines&)>& hand)
{
    WalkHanded(TQueueSource(lead), TQueueSource(follow), form, leadColouring, followColouring, hand);
}

TMergeForm MergeFormOf(const TColourSettings& colours)
{
    if (colours.inlineForm)
        return TMergeForm::Inline;
    return colours.srt1.on || colours.srt2.on ? TMergeForm::Colour : TMergeForm::Plain;
}

bool Srt1Leads(TMergeOrder order, TMergeForm form)
{
    // Colour form swaps the roles: the pane named second on the command leads.
    return (order == TMergeOrder::Srt1Srt2) == (form != TMergeForm::Colour);
}

TMergeRoles MergeRoles(TMergeOrder order, const TPaneLines& richEdit1, const TPaneLines& richEdit2,
                       const TColourSettings& colours)
{
    const TMergeForm form = MergeFormOf(colours);
    return Srt1Leads(order, form) ? TMergeRoles{&richEdit1, &richEdit2, form, colours.srt1, colours.srt2}
                     : TMergeRoles{&richEdit2, &richEdit1, form, colours.srt2, colours.srt1};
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

    const TMergeRoles roles = MergeRoles(order, panes.richEdit1, panes.richEdit2, host.ColourSettings());
    MergeBilingual(*roles.lead, *roles.follow, panes.richEdit3, roles.form, roles.leadColouring,
                   roles.followColouring, host);

    frame.ReleaseAll();
    frame.BusyOff();
    host.ProcessMessages();
}

void JoinSplitSentences(TPaneLines& pane)
{
    int lineIndex = 0;
    qint64 expectedNumber = 1;
    TNumberText expectedText(expectedNumber);
    for (;;) {
        if (lineIndex > pane.Count() - 1)
            return;
        const QStringView s = TrimmedView(pane.Get(lineIndex));
        if (s == expectedText.View()) {
            lineIndex += 3;
            expectedText = TNumberText(++expectedNumber);
            continue;
        }
        if (s.isEmpty() || !IsContinuationStart(s) || lineIndex == 0) {
            ++lineIndex;
            continue;
        }
        // Join onto the line above: trimmed upper text, one space, S. The
        // upper line is extended where it stands, so a long run of
        // continuation lines costs linear time rather than a copy per join.
        // Deleting the line leaves its characters in place for s.
        const int upper = lineIndex - 1;
        pane.Delete(lineIndex);
        const QStringView upperLine = pane.Get(upper);
        const QStringView upperTrimmed = TrimmedView(upperLine);
        pane.RewriteLine(upper, upperTrimmed.data() - upperLine.data(), upperTrimmed.size(), {QStringView(u" "), s});
    }
}

TCommandFrame::~TCommandFrame()
{
    try {
        ReleaseAll();
        if (m_busy)
            m_host.SetBusyCursor(false);
    } catch (...) {
        // Already leaving through a failure; the first one is reported.
    }
}

void TCommandFrame::BusyOn()
{
    m_busy = true;
    m_host.SetBusyCursor(true);
}

void TCommandFrame::BusyOff()
{
    m_busy = false;
    m_host.SetBusyCursor(false);
}

void TCommandFrame::Lock(TPaneId pane)
{
    m_locked[int(pane)] = true;
    m_host.LockPane(pane);
}

void TCommandFrame::Release(TPaneId pane)
{
    if (!m_locked[int(pane)])
        return;
    m_locked[int(pane)] = false;
    m_host.ReleasePane(pane);
}

void TCommandFrame::ReleaseAll()
{
    Release(TPaneId::RichEdit1);
    Release(TPaneId::RichEdit2);
    Release(TPaneId::RichEdit3);
}
