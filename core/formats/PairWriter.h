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

// The pairs of a plain-form merge one by one, read back as shapes tells
// them (see BilingualBlocks), into one block whose lines are views of the
// merged pane.
class TPairReader {
public:
    TPairReader(const TPaneLines& merged, const std::vector<TBlockShape>& shapes, bool srt1Leads)
        : m_merged(merged), m_shapes(shapes), m_srt1Leads(srt1Leads)
    {
    }
    // The next pair, or nullptr past the last; valid until the next call.
    const TBilingualBlock* Next();

private:
    const TPaneLines& m_merged;
    const std::vector<TBlockShape>& m_shapes;
    bool m_srt1Leads;
    size_t m_next = 0;
    int m_at = 0;  // the next block's number line
    TBilingualBlock m_block;
};
