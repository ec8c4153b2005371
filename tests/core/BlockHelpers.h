// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PairWriter.h"
#include "TPaneLines.h"
#include "TextRules.h"

#include <QStringList>

#include <vector>

// Blocks of a plain-form merge: "timing|SRT1 lines|SRT2 lines", lines split
// by "~"; their lines are kept in holder.
inline std::vector<TBilingualBlock> Blocks(const QStringList& blocks, TPaneLines& holder)
{
    // Every line is added first: a view of a line is good only until the
    // list next changes.
    std::vector<TBilingualBlock> result;
    std::vector<std::vector<int>> added[2];
    for (const QString& described : blocks) {
        const QStringList parts = described.split(u'|');
        TBilingualBlock block;
        block.timed = ParseTimingLine(parts[0], &block.timing);
        for (int l = 0; l < 2; ++l) {
            added[l].emplace_back();
            for (const QString& line : parts.value(l + 1).split(u'~', Qt::SkipEmptyParts))
                added[l].back().push_back(holder.Add(line));
        }
        result.push_back(std::move(block));
    }
    for (size_t b = 0; b < result.size(); ++b)
        for (int l = 0; l < 2; ++l)
            for (const int index : added[l][b])
                result[b].text[l].push_back(holder.Get(index));
    return result;
}
