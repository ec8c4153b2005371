// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Merge.h"
#include "TPaneLines.h"
#include "TextRules.h"
#include "TimedBlocks.h"

// Writes the text lines of blocks, one part: wrapped in the colour's tags
// when it is on, the opening tag on the first line and the closing on the last.
class TPartWriter {
public:
    TPartWriter(TPaneLines& output, const TColoring& coloring) : m_output(output), m_tags(coloring) {}

    template <class TBlocks>
    void Write(const TPaneLines& pane, const TTimedBlocks& parsed, const TBlocks& blocks)
    {
        int total = 0;
        for (int b : blocks)
            total += parsed.blocks[size_t(b)].textCount;
        int written = 0;
        for (int b : blocks) {
            const TTimedBlock& block = parsed.blocks[size_t(b)];
            for (int k = 0; k < block.textCount; ++k, ++written) {
                // Leading U+FEFF (a second byte-order mark) is no text.
                const QStringView line = TimingView(pane.Get(parsed.textLines[size_t(block.firstText + k)]));
                const bool first = written == 0, last = written == total - 1;
                if (m_tags.Tagged(first, last))
                    m_tags.AddTagged(m_output, line, first, last);
                else
                    m_output.AddShared(pane, line);
            }
        }
    }

private:
    TPaneLines& m_output;
    TLineTags m_tags;
};
