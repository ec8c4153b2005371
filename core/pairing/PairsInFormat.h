// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PairByTime.h"
#include "PairWriter.h"

#include <functional>

// The pairs of a pairing by time or by sentence straight through another
// format's writer, each as the pair the plain form would hold: SRT1's lines
// and SRT2's, and the timing read from the line that form would write.
// The writer's lines are handed on a batch at a time.
class TPairsInFormat : public TTimedPairs {
public:
    TPairsInFormat(const TTimedSide& lead, const TTimedSide& follow, bool srt1Leads, TPairWriter& writer,
                   std::function<void(TPaneLines&)> hand);
    void Write(std::span<const int> leads, std::span<const int> follows, int timedBy, const QString& timing) override;
    void Finish() override;

private:
    const TTimedSide m_lead;  // a copy: it holds views only
    const TTimedSide m_follow;
    bool m_srt1Leads;
    TPairWriter& m_writer;
    std::function<void(TPaneLines&)> m_hand;
    TPaneLines m_out{TPaneLines::kUnlimited};
    TBilingualBlock m_pair;
};
