// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TPaneLines.h"
#include "TextRules.h"

#include <QString>
#include <QStringView>

#include <vector>

// A pair of the merge as the writers of every format take it: its timing
// and both languages' text lines.
struct TBilingualBlock {
    TTiming timing;
    bool timed = false;                // the timing line could be read
    std::vector<QStringView> text[2];  // SRT1's lines and SRT2's: views of the inputs
};

// How the other formats lay out the two languages.
struct TBilingualLayout {
    int first = 0;      // the language written first, above the other: 0 for SRT1, 1 for SRT2
    int top = -1;       // the language shown at the top of the screen on its own, or -1: both at the bottom
    QString colors[2];  // "#RRGGBB" of SRT1 and SRT2
};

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
    // Pairs may come in batches, each written apart by a writer of its own:
    // a batch begins after a timed pair that started at before, and the
    // first timed pair after it starts at after (-1: none). A writer that
    // looks at the pairs beside each one takes them from here and leaves
    // nothing waiting at a batch's end.
    virtual void StartBatch(qint64 /*before*/) {}
    virtual void EndBatch(qint64 /*after*/, TPaneLines& /*out*/) {}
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

// The pairs kept as they come, for those that need them all (the cards);
// their views must outlive it.
class TPairCollector : public TPairWriter {
public:
    void Begin(TPaneLines&) override {}
    void Add(const TBilingualBlock& pair, TPaneLines&) override { m_pairs.push_back(pair); }
    std::vector<TBilingualBlock>& Pairs() { return m_pairs; }

private:
    std::vector<TBilingualBlock> m_pairs;
};
