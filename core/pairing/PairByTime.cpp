// SPDX-License-Identifier: GPL-3.0-or-later
#include "PairByTime.h"

#include "PartWriter.h"
#include "SearchFrom.h"
#include "TextRules.h"

#include <algorithm>
#include <bit>
#include <span>
#include <numeric>

namespace {

// A follow block covers [start, end), never empty.
qint64 CoverEnd(qint64 start, qint64 end)
{
    return std::max(end, start + 1);
}

// The lead blocks in order of start (stable), in groups of equal start, with
// the interval over which each group pairs: from its start to the latest of
// its ends, at least 1 ms, but never past the next group's start. The
// intervals are sorted and do not overlap.
struct TLeadIntervals {
    std::vector<int> order;       // block indexes by start
    std::vector<size_t> members;  // group g is order[members[g], members[g + 1])
    std::vector<qint64> lo, hi;   // per group

    explicit TLeadIntervals(const TTimedBlocks& lead)
    {
        const auto& blocks = lead.blocks;
        order.resize(blocks.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return blocks[size_t(a)].start < blocks[size_t(b)].start; });
        for (size_t i = 0; i < order.size(); ++i) {
            const TTimedBlock& block = blocks[size_t(order[i])];
            if (lo.empty() || block.start != lo.back()) {
                if (!hi.empty())
                    hi.back() = std::min(hi.back(), block.start);
                members.push_back(i);
                lo.push_back(block.start);
                hi.push_back(CoverEnd(block.start, block.end));
            } else {
                hi.back() = std::max(hi.back(), CoverEnd(block.start, block.end));
            }
        }
        members.push_back(order.size());
    }
    size_t Groups() const { return lo.size(); }
    qint64 Overlap(size_t g, qint64 a, qint64 b) const
    {
        return std::max<qint64>(0, std::min(b, hi[g]) - std::max(a, lo[g]));
    }
};

// The longest of the intervals first..last, the earliest among equals, in
// O(1) after O(n log n): a follow block may span many lead blocks.
class TLongestInterval {
public:
    explicit TLongestInterval(const TLeadIntervals& intervals) : m_intervals(intervals) {}

    size_t Find(size_t first, size_t last)
    {
        if (m_levels.empty())
            Build();
        const int level = std::bit_width(last - first + 1) - 1;
        const size_t a = m_levels[size_t(level)][first];
        const size_t b = m_levels[size_t(level)][last + 1 - (size_t(1) << level)];
        return Length(b) > Length(a) ? b : a;
    }

private:
    qint64 Length(size_t i) const { return m_intervals.hi[i] - m_intervals.lo[i]; }
    void Build()
    {
        const size_t n = m_intervals.lo.size();
        m_levels.emplace_back(n);
        std::iota(m_levels[0].begin(), m_levels[0].end(), 0u);
        for (size_t width = 2; width <= n; width *= 2) {
            const std::vector<unsigned>& below = m_levels.back();
            std::vector<unsigned> level(n - width + 1);
            for (size_t i = 0; i < level.size(); ++i) {
                const unsigned a = below[i], b = below[i + width / 2];
                level[i] = Length(b) > Length(a) ? b : a;
            }
            m_levels.push_back(std::move(level));
        }
    }

    const TLeadIntervals& m_intervals;
    std::vector<std::vector<unsigned>> m_levels;
};

// A follow block, its times mapped, and the lead group it pairs with (-1
// for none).
struct TAssigned {
    qint64 start;
    qint64 end;
    int block;
    int lead;
};

// Each follow block goes to the lead interval it overlaps longest (the
// earlier on a tie), or stands alone: partners by lead, then by mapped
// start, then in file order; the blocks standing alone first, by mapped
// start, then in file order.
std::vector<TAssigned> Assigned(const TLeadIntervals& intervals, const TTimedBlocks& followBlocks, const TTimeMap& map)
{
    TLongestInterval longest(intervals);
    std::vector<TAssigned> assigned;
    assigned.reserve(followBlocks.blocks.size());
    size_t first = 0, past = 0;  // of the block before, where this one's search begins
    for (size_t j = 0; j < followBlocks.blocks.size(); ++j) {
        const TTiming m = map.Map(followBlocks.blocks[j].start, followBlocks.blocks[j].end);
        const qint64 a = m.start, b = CoverEnd(m.start, m.end);
        int best = -1;
        first = SearchFrom(intervals.hi, first, [a](qint64 hi) { return hi <= a; });  // the first ending after a
        past = SearchFrom(intervals.lo, past, [b](qint64 lo) { return lo < b; });     // the first starting at b or later
        if (first < past) {
            const size_t last = past - 1;
            size_t pick = first;
            qint64 most = intervals.Overlap(first, a, b);
            if (last > first + 1) {
                const size_t inner = longest.Find(first + 1, last - 1);
                if (intervals.Overlap(inner, a, b) > most) {
                    pick = inner;
                    most = intervals.Overlap(inner, a, b);
                }
            }
            if (last > first && intervals.Overlap(last, a, b) > most) {
                pick = last;
                most = intervals.Overlap(last, a, b);
            }
            if (most > 0)
                best = int(pick);
        }
        assigned.push_back({m.start, m.end, int(j), best});
    }
    std::sort(assigned.begin(), assigned.end(), [](const TAssigned& x, const TAssigned& y) {
        if (x.lead != y.lead)
            return x.lead < y.lead;
        if (x.start != y.start)
            return x.start < y.start;
        return x.block < y.block;
    });
    return assigned;
}

}  // namespace

TTimeMerged MergeByTime(const TTimedSide& leadSide, const TTimedSide& followSide, const TTimeMap& map,
                        const TTimeWriting& how, TPaneLines& output)
{
    const TTimedBlocks& followBlocks = followSide.blocks;
    const TLeadIntervals intervals(leadSide.blocks);
    const size_t groups = intervals.Groups();

    const std::vector<TAssigned> assigned = Assigned(intervals, followBlocks, map);
    const size_t alone =
        size_t(std::find_if(assigned.begin(), assigned.end(), [](const TAssigned& x) { return x.lead >= 0; }) -
               assigned.begin());

    TPairSrtWriter srt(leadSide, followSide, how, output);
    TTimedPairs& writer = how.pairs ? *how.pairs : srt;
    std::vector<int> partners;
    size_t nextAlone = 0;
    size_t nextPartner = alone;
    TTimeMerged result;
    // A follow block alone stands at its own time, mapped.
    const auto writeAlone = [&](const TAssigned& orphan) {
        const int block = orphan.block;
        writer.Write({}, std::span<const int>(&block, 1), -1, TimingText(orphan.start, orphan.end, &result.clamped));
    };
    // A lead block, at its timing, and the follow blocks that go with it.
    const auto writePair = [&](int leadBlock, std::span<const int> mine) {
        writer.Write(std::span<const int>(&leadBlock, 1), mine, leadBlock, QString());
    };
    for (size_t g = 0; g < groups; ++g) {
        const qint64 start = intervals.lo[g];
        for (; nextAlone < alone && std::max<qint64>(0, assigned[nextAlone].start) < start; ++nextAlone)
            writeAlone(assigned[nextAlone]);
        partners.clear();
        for (; nextPartner < assigned.size() && assigned[nextPartner].lead == int(g); ++nextPartner)
            partners.push_back(assigned[nextPartner].block);
        // The group's partners, by start, go to its members in file order:
        // one each, the rest to the last.
        const size_t first = intervals.members[g], members = intervals.members[g + 1] - first;
        for (size_t k = 0; k < members; ++k) {
            const size_t from = std::min(k, partners.size());
            const size_t to = k + 1 < members ? std::min(k + 1, partners.size()) : partners.size();
            writePair(intervals.order[first + k], std::span<const int>(partners.data() + from, to - from));
        }
    }
    for (; nextAlone < alone; ++nextAlone)
        writeAlone(assigned[nextAlone]);
    writer.Finish();
    result.alone = int(alone);
    return result;
}

TNumberPairing CheckNumberPairing(const std::vector<TTiming>& lead, const std::vector<TTiming>& follow)
{
    TNumberPairing result;
    const size_t pairs = std::min(lead.size(), follow.size());
    result.pairs = int(pairs);
    std::vector<bool> meets(pairs);
    for (size_t k = 0; k < pairs; ++k) {
        const TTiming& x = lead[k];
        const TTiming& y = follow[k];
        meets[k] = std::max(x.start, y.start) < std::min(CoverEnd(x.start, x.end), CoverEnd(y.start, y.end));
        if (meets[k])
            ++result.overlapping;
    }
    result.followExtra = int(std::max<qsizetype>(0, qsizetype(follow.size()) - qsizetype(lead.size())));
    result.leadExtra = int(std::max<qsizetype>(0, qsizetype(lead.size()) - qsizetype(follow.size())));
    // Counted from the end, so that every start k is tried in one pass.
    std::vector<int> apartFrom(pairs + 1, 0);
    for (size_t k = pairs; k-- > 0;)
        apartFrom[k] = apartFrom[k + 1] + (meets[k] ? 0 : 1);
    for (size_t k = 0; k + kMispairedRun <= pairs; ++k) {
        if (10 * qint64(apartFrom[k]) >= 9 * qint64(pairs - k)) {
            result.mispairedFrom = int(k);
            result.mispaired = apartFrom[k];
            break;
        }
    }
    return result;
}
