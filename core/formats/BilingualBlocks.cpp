// SPDX-License-Identifier: GPL-3.0-or-later
#include "BilingualBlocks.h"

std::vector<TBilingualBlock> BilingualBlocks(const TPaneLines& merged, const std::vector<TBlockShape>& shapes,
                                             bool srt1Leads)
{
    std::vector<TBilingualBlock> blocks;
    blocks.reserve(shapes.size());
    int at = 0;  // the block's number line
    for (const TBlockShape& shape : shapes) {
        TBilingualBlock block;
        block.timed = ParseTimingLine(merged.Get(at + 1), &block.timing);
        int line = at + 2;
        const int lead = srt1Leads ? 0 : 1;
        for (const bool follow : {shape.followFirst, !shape.followFirst}) {
            const int count = follow ? shape.followLines : shape.leadLines;
            std::vector<QStringView>& text = block.text[follow ? 1 - lead : lead];
            for (int k = 0; k < count; ++k)
                text.push_back(merged.Get(line++));
        }
        at = line + 1;  // past the blank line that ends the block
        blocks.push_back(std::move(block));
    }
    return blocks;
}
