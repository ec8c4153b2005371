// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "../core/PaneHelpers.h"
#include "Commands.h"
#include "Merge.h"
#include "SubtitleSave.h"

// The command line's merge of two UTF-8 files into out, over an old one,
// without warnings.
inline TMergeRequest FilesMerge(const QString& path1, const QString& path2, const QString& out)
{
    TMergeRequest request;
    request.inputs[0].path = path1;
    request.inputs[1].path = path2;
    request.out = out;
    request.force = true;
    request.quiet = true;
    return request;
}

// What the command line's merge tells where it fails, or nothing.
inline QString MergeFailure(const TMergeRequest& request, const TMergeTuning& tuning)
{
    try {
        QStringList notes;
        MergeCommand(request, tuning, notes);
    } catch (const TError& error) {
        return error.Description();
    }
    return QString();
}

// The merge as the window makes it: both files read into panes, renumbered,
// merged into a pane (of no limit) and saved to the file.
inline void MergeOfPanes(const QString& path1, const QString& path2, bool renumber, const QString& out,
                         TMergeOrder order, const TColorSettings& colors,
                         qsizetype capacity = TPaneLines::kDefaultCapacity)
{
    TPaneLines richEdit1(capacity), richEdit2(capacity);
    LoadSubtitleFile(path1, richEdit1);
    LoadSubtitleFile(path2, richEdit2);
    if (renumber) {
        TNullProgress quiet;
        RenumberBlocks(richEdit1, kRenumberPrefix1, quiet);
        RenumberBlocks(richEdit2, kRenumberPrefix2, quiet);
    }
    const TMergeRoles roles = MergeRoles(order, richEdit1, richEdit2, colors);
    TPaneLines merged(TPaneLines::kUnlimited);
    TNullProgress quiet;
    MergeBilingual(*roles.lead, *roles.follow, merged, roles.form, roles.leadColoring, roles.followColoring, quiet);
    SaveSubtitleFile(out, merged);
}
