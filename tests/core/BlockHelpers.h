// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BilingualBlocks.h"
#include "TPaneLines.h"
#include "TextRules.h"

#include <QStringList>

#include <vector>

// Blocks of a plain-form merge: "timing|SRT1 lines|SRT2 lines", lines split
// by "~"; their lines are kept in holder.
inline std::vector<TBilingualBlock> Blocks(const QStringList& blocks, TPaneLines& holder)
{
    std::vector<TBilingualBlock> result;
    for (const QString& described : blocks) {
        const QStringList parts = described.split(u'|');
        TBilingualBlock block;
        block.timed = ParseTimingLine(parts[0], &block.timing);
        for (int l = 0; l < 2; ++l)
            for (const QString& line : parts[l + 1].split(u'~', Qt::SkipEmptyParts))
                block.text[l].push_back(holder.Get(holder.Add(line)));
        result.push_back(std::move(block));
    }
    return result;
}
