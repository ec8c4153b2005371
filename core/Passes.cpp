#include "Passes.h"

#include "TextRules.h"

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

// One pane's side of a colour-form pair: the opening tag goes on the first
// text line written from the block, the closing tag on the line that ends it.
class TTagger {
public:
    TTagger(const TPaneLines& pane, const TColouring& colouring)
        : m_pane(pane), m_on(colouring.on), m_openTag(OpenTag(colouring.colorText)) {}

    void StartBlock() { m_open = false; }

    // Adds the trimmed line at index to output, coloured when this pane's
    // colouring is on. endsText tells whether a following line (already
    // trimmed) ends the text.
    template <class EndsText>
    void Add(TPaneLines& output, QStringView trimmedLine, int index, EndsText&& endsText)
    {
        if (!m_on) {
            output.AddShared(m_pane, trimmedLine);
            return;
        }
        const bool opens = !m_open;
        m_open = true;
        const bool closes = endsText(TrimmedView(m_pane.Get(index + 1)));
        if (!opens && !closes)
            output.AddShared(m_pane, trimmedLine);
        else
            output.AddJoined({opens ? QStringView(m_openTag) : QStringView(), trimmedLine,
                              closes ? QStringView(kCloseTag) : QStringView()});
    }

private:
    const TPaneLines& m_pane;
    bool m_on;
    QString m_openTag;
    bool m_open = false;
};

} // namespace

void RenumberBlocks(TPaneLines& pane, QStringView progressPrefix, TProgress& progress)
{
    qint64 nextNumber = 1;
    int lineIndex = 0;
    for (;;) {
        progress.Progress(progressPrefix, qint64(lineIndex) + 1);
        const bool previousEmpty = lineIndex == 0 || IsBlank(pane.Get(lineIndex - 1));
        const bool currentEmpty = IsBlank(pane.Get(lineIndex));
        if (!currentEmpty && previousEmpty) {
            pane.Put(lineIndex, TNumberText(nextNumber).View());
            ++nextNumber;
        } else if (currentEmpty && previousEmpty) {
            pane.Delete(lineIndex);
            --lineIndex;
        }
        ++lineIndex;
        if (lineIndex >= pane.Count())
            return;
    }
}

void MergeBilingual(const TPaneLines& lead, const TPaneLines& follow, TPaneLines& output,
                    TMergeForm form, const TColouring& leadColouring,
                    const TColouring& followColouring, TProgress& progress)
{
    const bool colour = form == TMergeForm::Colour;
    TTagger leadTagger(lead, colour ? leadColouring : TColouring{});
    TTagger followTagger(follow, colour ? followColouring : TColouring{});

    qint64 n = 1;
    int leadIndex = 0;
    int followIndex = 0;
    TNumberText numberText(n);  // the number sought in both panes
    TNumberText nextNumberText(n + 1);

    for (;;) {
        const qint64 shownNumber = colour ? 2 * n - 1 : n;
        progress.Progress(kMergePrefix, shownNumber);

        if (!IsNumberLine(lead.Get(leadIndex), numberText.View())) {
            ++leadIndex;
        } else {
            // Number and timing of the lead block.
            output.Add(TNumberText(shownNumber).View());
            ++leadIndex;
            const QStringView timing = TrimmedView(lead.Get(leadIndex));
            output.AddShared(lead, timing);

            // Lead text, up to a blank line or the end of the pane.
            leadTagger.StartBlock();
            for (;;) {
                ++leadIndex;
                const QStringView line = TrimmedView(lead.Get(leadIndex));
                if (line.isEmpty())
                    break;
                leadTagger.Add(output, line, leadIndex, [](QStringView next) { return next.isEmpty(); });
            }

            // Search the follow pane forward for block n.
            followTagger.StartBlock();
            bool found = false;
            for (;;) {
                if (IsNumberLine(follow.Get(followIndex), numberText.View())) {
                    found = true;
                    break;
                }
                ++followIndex;
                if (followIndex >= follow.Count()) {
                    followIndex = -1;
                    break;
                }
            }

            if (found) {
                followIndex += 2;
                if (colour) {
                    output.Add(QStringView());
                    output.Add(TNumberText(2 * n).View());
                    output.AddShared(lead, timing);
                }
                if (followIndex <= follow.Count() - 1) {
                    // The follow text ends at a blank line, at the next number
                    // line or at the end of the pane; each of these closes its tag.
                    const QStringView next = nextNumberText.View();
                    const auto endsText = [next](QStringView following) {
                        return following.isEmpty() || following == next;
                    };
                    QStringView line = TrimmedView(follow.Get(followIndex));
                    while (!line.isEmpty() && line != next) {
                        followTagger.Add(output, line, followIndex, endsText);
                        ++followIndex;
                        if (followIndex >= follow.Count())
                            break;
                        line = TrimmedView(follow.Get(followIndex));
                    }
                }
            }

            // End of the pair.
            output.Add(QStringView());
            ++n;
            numberText = nextNumberText;
            nextNumberText = TNumberText(n + 1);
        }

        if (leadIndex >= lead.Count() || followIndex >= follow.Count() || followIndex == -1)
            return;
    }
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

    const TColourSettings colours = host.ColourSettings();
    const TMergeForm form =
        colours.srt1.on || colours.srt2.on ? TMergeForm::Colour : TMergeForm::Plain;

    // Colour form swaps the roles: the pane named second on the command leads.
    const bool srt1Leads = (order == TMergeOrder::Srt1Srt2) == (form == TMergeForm::Plain);
    const TPaneLines& lead = srt1Leads ? panes.richEdit1 : panes.richEdit2;
    const TPaneLines& follow = srt1Leads ? panes.richEdit2 : panes.richEdit1;
    const TColouring& leadColouring = srt1Leads ? colours.srt1 : colours.srt2;
    const TColouring& followColouring = srt1Leads ? colours.srt2 : colours.srt1;

    MergeBilingual(lead, follow, panes.richEdit3, form, leadColouring, followColouring, host);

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
