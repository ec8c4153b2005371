// SPDX-License-Identifier: GPL-3.0-or-later
#include "Merge.h"

#include "MergeWalk.h"

void MergeBilingual(const TPaneLines& lead, const TPaneLines& follow, TPaneLines& output, TMergeForm form,
                    const TColouring& leadColouring, const TColouring& followColouring, TProgress& progress,
                    std::vector<TBlockShape>* shapes)
{
    TMergeWalk walk(TPaneSource(lead), TPaneSource(follow), form, leadColouring, followColouring, &progress, shapes);
    // Each Step appends to output itself, so the body stays empty; false ends the merge.
    while (walk.Step(output)) {
    }
}

void MergeBilingualHanded(const TPaneLines& lead, const TPaneLines& follow, TMergeForm form,
                          const TColouring& leadColouring, const TColouring& followColouring,
                          const std::function<void(TPaneLines&)>& hand, int batchLines)
{
    MergeHanded(TPaneSource(lead), TPaneSource(follow), form, leadColouring, followColouring, hand, batchLines);
}

// The opening tag is joined once here, as it is the same for each block.
TLineTags::TLineTags(const TColouring& colouring)
    : m_on(colouring.on), m_top(colouring.top),
      m_openTag(QStringLiteral("<font color=\"") + colouring.colorText + QStringLiteral("\">"))
{
}

// A text of one line is both first and last and takes both tags. The top-of-screen mark goes
// before the opening tag and depends on m_top alone, so an uncoloured text can carry it too.
void TLineTags::AddTagged(TPaneLines& output, QStringView line, bool first, bool last) const
{
    static const QString closeTag = QStringLiteral("</font>");
    output.AddJoined({m_top && first ? QStringView(kTopOfScreen) : QStringView(),
                      m_on && first ? QStringView(m_openTag) : QStringView(), line,
                      m_on && last ? QStringView(closeTag) : QStringView()});
}

TMergeForm MergeFormOf(const TColourSettings& colours)
{
    // Inline wins even when a colouring is on; otherwise one coloured side is enough for Colour.
    if (colours.inlineForm)
        return TMergeForm::Inline;
    return colours.srt1.on || colours.srt2.on ? TMergeForm::Colour : TMergeForm::Plain;
}

// Srt1Srt2 in Plain or Inline gives true == true, so the first pane leads; in Colour it gives true
// == false, and the second does.
bool Srt1Leads(TMergeOrder order, TMergeForm form)
{
    // Colour form swaps the roles: the pane named second on the command leads.
    return (order == TMergeOrder::Srt1Srt2) == (form != TMergeForm::Colour);
}

TMergeRoles MergeRoles(TMergeOrder order, const TPaneLines& richEdit1, const TPaneLines& richEdit2,
                       const TColourSettings& colours)
{
    // The form comes first, since it helps decide who leads. Panes and colourings are then picked
    // through the same sides, so each colouring stays with its pane.
    const TMergeForm form = MergeFormOf(colours);
    const TSides sides = TSides::Leading(Srt1Leads(order, form));
    const TPaneLines* const panes[2] = {&richEdit1, &richEdit2};
    return {sides.Lead(panes), sides.Follow(panes), form, sides.LeadColouring(colours), sides.FollowColouring(colours)};
}
