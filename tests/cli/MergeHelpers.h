// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "../core/PaneHelpers.h"
#include "StreamedSave.h"

// The merge of the command line the usual way: both files read into panes,
// renumbered, then merged into the file.
inline void MergeOfPanes(const QString& path1, const QString& path2, bool renumber, const QString& out,
                         TMergeOrder order, const TColourSettings& colours,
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
    MergeIntoFile(out, order, richEdit1, richEdit2, colours);
}
