// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BilingualBlocks.h"
#include "TPaneLines.h"

// A writer of one output format: it takes the merged pairs in order and
// adds their lines to out, which the caller hands on to its sink as it
// fills, so that no whole second text is held.
class TPairWriter {
public:
    virtual ~TPairWriter() = default;
    // The lines before the first pair.
    virtual void Begin(TPaneLines& out) = 0;
    // A pair's lines, or those of the pair before it where the writer looks
    // one pair ahead.
    virtual void Add(const TBilingualBlock& pair, TPaneLines& out) = 0;
    // The lines after the last pair.
    virtual void End(TPaneLines&) {}
    // The pairs with no timing to write them at: left out.
    int Untimed() const { return m_untimed; }

protected:
    int m_untimed = 0;
};

// The pairs through writer, whole, into out; returns how many had no
// timing to write them at.
inline int WritePairs(TPairWriter& writer, const std::vector<TBilingualBlock>& pairs, TPaneLines& out)
{
    writer.Begin(out);
    for (const TBilingualBlock& pair : pairs)
        writer.Add(pair, out);
    writer.End(out);
    return writer.Untimed();
}
