// SPDX-License-Identifier: GPL-3.0-or-later
#include "Merge.h"

#include "MergeHanded.h"
#include "MergeWalk.h"
#include "SrtWriter.h"

// Pairs go from the walk to the writer one at a time. A pair's views hold only until the next call
// of Next, so each is written before the walk moves on.
void MergeBilingual(const TPaneLines& lead, const TPaneLines& follow, TPaneLines& output, TMergeForm form,
                    const TColoring& leadColoring, const TColoring& followColoring, TProgress& progress)
{
    // The walk is told of colour form because a partnered pair then counts as two blocks in the
    // progress.
    TMergeWalk walk(TPaneSource(lead), TPaneSource(follow), form == TMergeForm::Color, &progress);
    TSrtWriter writer(TPaneSource(lead), TPaneSource(follow), form, leadColoring, followColoring);
    while (const TNumberPair* pair = walk.Next())
        writer.Write(*pair, output);
}

void MergeBilingualHanded(const TPaneLines& lead, const TPaneLines& follow, TMergeForm form,
                          const TColoring& leadColoring, const TColoring& followColoring,
                          const std::function<void(TPaneLines&)>& hand, int batchLines)
{
    MergeHanded(TPaneSource(lead), TPaneSource(follow), form, leadColoring, followColoring, hand, batchLines);
}

TLineTags::TLineTags(const TColoring& coloring)
    : m_on(coloring.on), m_top(coloring.top),
      m_openTag(QStringLiteral("<font color=\"") + coloring.colorText + QStringLiteral("\">"))
{
}

// A one-line text is both first and last, so it takes every tag: with top set and colour #FFFF80,
// "Hi" becomes {\an8}<font color="#FFFF80">Hi</font>.
void TLineTags::AddTagged(TPaneLines& output, QStringView line, bool first, bool last) const
{
    static const QString closeTag = QStringLiteral("</font>");
    output.AddJoined({m_top && first ? QStringView(kTopOfScreen) : QStringView(),
                      m_on && first ? QStringView(m_openTag) : QStringView(), line,
                      m_on && last ? QStringView(closeTag) : QStringView()});
}

// Inline wins over the colour switches; otherwise one coloured language is enough for colour form.
TMergeForm MergeFormOf(const TColorSettings& colors)
{
    if (colors.inlineForm)
        return TMergeForm::Inline;
    return colors.srt1.on || colors.srt2.on ? TMergeForm::Color : TMergeForm::Plain;
}

// Srt1Srt2 in plain or inline form compares true with true, so SRT1 leads; in colour form it
// compares true with false, so SRT2 does.
bool Srt1Leads(TMergeOrder order, TMergeForm form)
{
    // Colour form swaps the roles: the pane named second on the command leads.
    return (order == TMergeOrder::Srt1Srt2) == (form != TMergeForm::Color);
}

// The roles point at the caller's panes, which must outlive them; the colourings are copies.
TMergeRoles MergeRoles(TMergeOrder order, const TPaneLines& richEdit1, const TPaneLines& richEdit2,
                       const TColorSettings& colors)
{
    const TMergeForm form = MergeFormOf(colors);
    const TSides sides = TSides::Leading(Srt1Leads(order, form));
    const TPaneLines* const panes[2] = {&richEdit1, &richEdit2};
    return {sides.Lead(panes), sides.Follow(panes), form, sides.LeadColoring(colors), sides.FollowColoring(colors)};
}
