// SPDX-License-Identifier: GPL-3.0-or-later
#include "BilingualBlocks.h"

const TBilingualBlock* TPairReader::Next()
{
    if (m_next >= m_shapes.size())
        return nullptr;
    const TBlockShape& shape = m_shapes[m_next++];
    m_block.timed = ParseTimingLine(m_merged.Get(m_at + 1), &m_block.timing);
    m_block.text[0].clear();
    m_block.text[1].clear();
    int line = m_at + 2;
    const int lead = m_srt1Leads ? 0 : 1;
    for (const bool follow : {shape.followFirst, !shape.followFirst}) {
        const int count = follow ? shape.followLines : shape.leadLines;
        // With SRT2 leading, lead is 1, so follow lines land in text[0].
        std::vector<QStringView>& text = m_block.text[follow ? 1 - lead : lead];
        for (int k = 0; k < count; ++k)
            text.push_back(m_merged.Get(line++));
    }
    m_at = line + 1;  // past the blank line that ends the block
    return &m_block;
}

std::vector<TBilingualBlock> BilingualBlocks(const TPaneLines& merged, const std::vector<TBlockShape>& shapes,
                                             bool srt1Leads)
{
    std::vector<TBilingualBlock> blocks;
    blocks.reserve(shapes.size());
    TPairReader pairs(merged, shapes, srt1Leads);
    // Copied because Next refills one block; the copied views still need merged alive.
    while (const TBilingualBlock* pair = pairs.Next())
        blocks.push_back(*pair);
    return blocks;
}
