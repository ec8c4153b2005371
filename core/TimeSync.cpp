// SPDX-License-Identifier: GPL-3.0-or-later
#include "TimeSync.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

// The follow file's times are tried under a few frame-rate ratios; under
// each, every lead start votes for the offsets to the follow starts near it,
// the offsets most voted for become candidates, and each candidate is scored
// by how much more the two files' covered time overlaps than chance would
// make it. All in integers, so that the same files always sync the same way.
namespace {

struct TRatio {
    qint64 p;
    qint64 q;
    const char* name;
};
constexpr std::array<TRatio, 7> kRatios{{{1, 1, ""},
                                         {3125, 2997, "25/23.976"},
                                         {2997, 3125, "23.976/25"},
                                         {25, 24, "25/24"},
                                         {24, 25, "24/25"},
                                         {1000, 999, "24/23.976"},
                                         {999, 1000, "23.976/24"}}};
constexpr qint64 kReach = 60'000;  // a lead start votes for follow starts this near
constexpr int kMostVoters = 64;
constexpr qint64 kBin = 100;
constexpr qint64 kBins = 2 * kReach / kBin + 1;  // bins -600 ... 600
constexpr int kCandidates = 5;
constexpr qint64 kMostTime = qint64(500) * 3600 * 1000;

// A lift as a fraction num / den with den > 0; compared exactly.
struct TLift {
    qint64 num;
    qint64 den;
};
constexpr TLift kNoScore{-1'000'000'000, 1};
bool Greater(TLift a, TLift b)
{
    return __int128(a.num) * b.den > __int128(b.num) * a.den;
}
bool Equal(TLift a, TLift b)
{
    return __int128(a.num) * b.den == __int128(b.num) * a.den;
}

struct TSpan {
    qint64 start;
    qint64 end;
};
using TUnion = std::vector<TSpan>;  // sorted, disjoint, none empty

// The union of spans sorted by start.
TUnion UnionOfSorted(const std::vector<TSpan>& spans)
{
    TUnion merged;
    for (const TSpan& span : spans) {
        if (span.end <= span.start)
            continue;
        if (!merged.empty() && span.start <= merged.back().end)
            merged.back().end = std::max(merged.back().end, span.end);
        else
            merged.push_back(span);
    }
    return merged;
}

// The blocks' spans, sorted by start.
std::vector<TSpan> SortedSpans(const TTimedBlocks& blocks)
{
    std::vector<TSpan> spans;
    spans.reserve(blocks.blocks.size());
    for (const TTimedBlock& block : blocks.blocks)
        spans.push_back({block.start, block.end});
    std::sort(spans.begin(), spans.end(), [](TSpan a, TSpan b) { return a.start < b.start; });
    return spans;
}

qint64 Covered(const TUnion& u)
{
    qint64 total = 0;
    for (const TSpan& span : u)
        total += span.end - span.start;
    return total;
}

// Length of a ∩ (b shifted by shift).
qint64 Intersection(const TUnion& a, const TUnion& b, qint64 shift)
{
    // Without a branch on which side moves on, which no predictor guesses.
    qint64 total = 0;
    const TSpan* x = a.data();
    const TSpan* const xEnd = x + a.size();
    const TSpan* y = b.data();
    const TSpan* const yEnd = y + b.size();
    while (x != xEnd && y != yEnd) {
        const qint64 ye = y->end + shift;
        total += std::max<qint64>(0, std::min(x->end, ye) - std::max(x->start, y->start + shift));
        const bool xEnds = x->end < ye;
        x += xEnds;
        y += !xEnds;
    }
    return total;
}

class TScorer {
public:
    TScorer(const TUnion& lead, const TUnion& follow)
        : m_lead(lead), m_follow(follow), m_leadCovered(Covered(lead)), m_followCovered(Covered(follow))
    {
    }

    TLift Score(qint64 shift) const
    {
        if (m_lead.empty() || m_follow.empty())
            return kNoScore;
        const qint64 cl = m_leadCovered, cf = m_followCovered;
        const qint64 span = std::max(m_lead.back().end, m_follow.back().end + shift) -
            std::min(m_lead.front().start, m_follow.front().start + shift);
        const qint64 chance = cl * cf;
        const qint64 den = std::min(cl, cf) * span - chance;
        if (den <= 0)
            return kNoScore;
        return {Intersection(m_lead, m_follow, shift) * span - chance, den};
    }

private:
    const TUnion& m_lead;
    const TUnion& m_follow;
    qint64 m_leadCovered;
    qint64 m_followCovered;
};

// The follow starts that each lead start votes for: the (at most 64)
// nearest mapped follow starts within reach, ties going to the smaller
// start. They lie side by side in the sorted follow starts, and as both
// lists are sorted, each lead start's window only moves on from the last.
struct TVoters {
    int first;
    int past;
};
std::vector<TVoters> VotersOf(const std::vector<qint64>& leadStarts, const std::vector<qint64>& followStarts)
{
    std::vector<TVoters> voters;
    voters.reserve(leadStarts.size());
    const int count = int(followStarts.size());
    int lo = 0, hi = 0, at = 0;
    for (const qint64 s : leadStarts) {
        while (lo < count && followStarts[size_t(lo)] < s - kReach)
            ++lo;
        while (hi < count && followStarts[size_t(hi)] <= s + kReach)
            ++hi;
        if (hi - lo <= kMostVoters) {
            voters.push_back({lo, hi});
            continue;
        }
        at = std::max(at, lo);
        while (at < hi && followStarts[size_t(at)] < s)
            ++at;
        int left = at, right = at;
        for (int taken = 0; taken < kMostVoters; ++taken) {
            if (right == hi || (left > lo && s - followStarts[size_t(left - 1)] <= followStarts[size_t(right)] - s))
                --left;
            else
                ++right;
        }
        voters.push_back({left, right});
    }
    return voters;
}

struct TCandidate {
    int ratio;
    qint64 shift;
    qint64 windowVotes;
    TLift lift;
};

// The best-voted offsets under one ratio, each the lower median of the
// votes in its window of three bins. A vote for offset d goes to bin
// floor(d / 100).
std::vector<TCandidate> Candidates(int ratio, const std::vector<qint64>& leadStarts,
                                   const std::vector<qint64>& followStarts)
{
    const std::vector<TVoters> voters = VotersOf(leadStarts, followStarts);
    // Counted from bin 0 up: the reach is whole bins.
    // Offsets from bin 0 up lie in [0, 2 * reach]: 32-bit unsigned division.
    std::vector<qint64> count(size_t(kBins), 0);
    for (size_t i = 0; i < leadStarts.size(); ++i) {
        const qint64 from = leadStarts[i] + kReach;
        for (int f = voters[i].first; f < voters[i].past; ++f)
            ++count[std::uint32_t(from - followStarts[size_t(f)]) / std::uint32_t(kBin)];
    }
    const auto window = [&](qint64 b) {
        return (b > 0 ? count[size_t(b - 1)] : 0) + count[size_t(b)] + (b + 1 < kBins ? count[size_t(b + 1)] : 0);
    };
    std::vector<qint64> bins;
    for (qint64 b = 0; b < kBins; ++b)
        if (count[size_t(b)] > 0)
            bins.push_back(b);
    const auto better = [&](qint64 x, qint64 y) {
        if (window(x) != window(y))
            return window(x) > window(y);
        const qint64 bx = x - kBins / 2, by = y - kBins / 2;
        if (std::abs(100 * bx + 50) != std::abs(100 * by + 50))
            return std::abs(100 * bx + 50) < std::abs(100 * by + 50);
        return bx < by;
    };
    const size_t kept = std::min<size_t>(kCandidates, bins.size());
    std::partial_sort(bins.begin(), bins.begin() + qsizetype(kept), bins.end(), better);
    bins.resize(kept);

    std::vector<TCandidate> candidates;
    for (size_t c = 0; c < kept; ++c) {
        // The votes in the window [low, low + 300) by offset, for its median:
        // from the follow starts in (s - low - 300, s - low], which move on
        // with s.
        constexpr qint64 kWidth = 3 * kBin;
        const qint64 low = (bins[c] - kBins / 2 - 1) * kBin;
        std::array<qint64, size_t(kWidth)> offsets{};
        size_t begin = 0, end = 0;
        for (size_t i = 0; i < leadStarts.size(); ++i) {
            const qint64 s = leadStarts[i];
            while (begin < followStarts.size() && followStarts[begin] <= s - low - kWidth)
                ++begin;
            while (end < followStarts.size() && followStarts[end] <= s - low)
                ++end;
            const size_t first = std::max(begin, size_t(voters[i].first));
            const size_t past = std::min(end, size_t(voters[i].past));
            for (size_t f = first; f < past; ++f)
                ++offsets[size_t(s - followStarts[f] - low)];
        }
        const qint64 votes = window(bins[c]);
        qint64 seen = 0, k = 0;
        while (seen + offsets[size_t(k)] <= (votes - 1) / 2)
            seen += offsets[size_t(k++)];
        candidates.push_back({ratio, low + k, votes, kNoScore});
    }
    return candidates;
}

}  // namespace

std::optional<TTimeMap> FindSync(const TTimedBlocks& lead, const TTimedBlocks& follow)
{
    for (const TTimedBlocks* blocks : {&lead, &follow})
        for (const TTimedBlock& block : blocks->blocks)
            if (block.end > kMostTime)
                return std::nullopt;

    const std::vector<TSpan> leadSpans = SortedSpans(lead);
    std::vector<qint64> leadStarts;
    leadStarts.reserve(leadSpans.size());
    for (const TSpan& span : leadSpans)
        leadStarts.push_back(span.start);
    const TUnion leadUnion = UnionOfSorted(leadSpans);

    // Every ratio maps times in order, so the follow spans sorted once stay
    // sorted under each.
    const std::vector<TSpan> followSpans = SortedSpans(follow);
    std::vector<TUnion> followUnions;
    std::vector<TCandidate> all;
    std::vector<TSpan> mapped(followSpans.size());
    std::vector<qint64> followStarts(followSpans.size());
    for (int r = 0; r < int(kRatios.size()); ++r) {
        const TTimeMap map{kRatios[size_t(r)].p, kRatios[size_t(r)].q, 0};
        for (size_t j = 0; j < followSpans.size(); ++j) {
            const TTiming m = map.Map(followSpans[j].start, followSpans[j].end);
            mapped[j] = {m.start, m.end};
            followStarts[j] = m.start;
        }
        followUnions.push_back(UnionOfSorted(mapped));
        const TScorer scorer(leadUnion, followUnions.back());
        for (TCandidate& candidate : Candidates(r, leadStarts, followStarts)) {
            candidate.lift = scorer.Score(candidate.shift);
            all.push_back(candidate);
        }
    }
    if (all.empty())
        return std::nullopt;

    // Highest lift; then the earlier ratio, the smaller offset, the first found.
    TCandidate best = all.front();
    for (const TCandidate& candidate : all) {
        if (Greater(candidate.lift, best.lift) ||
            (Equal(candidate.lift, best.lift) && candidate.ratio == best.ratio &&
             std::abs(candidate.shift) < std::abs(best.shift)))
            best = candidate;
    }
    const TScorer scorer(leadUnion, followUnions[size_t(best.ratio)]);
    for (qint64 step = 64; step >= 1; step /= 2) {
        const qint64 from = best.shift;
        for (const qint64 shift : {from - step, from + step}) {
            const TLift lift = scorer.Score(shift);
            if (Greater(lift, best.lift)) {
                best.shift = shift;
                best.lift = lift;
            }
        }
    }

    // Applied only when clearly better than leaving the times alone.
    const TLift none = TScorer(leadUnion, followUnions[0]).Score(0);
    const TLift& lift = best.lift;
    const bool highEnough = 2 * __int128(lift.num) >= __int128(lift.den);
    const bool beatsNone =
        10 * __int128(lift.num) * none.den >= 10 * __int128(none.num) * lift.den + __int128(lift.den) * none.den;
    const bool wellVoted = best.windowVotes >= 10 && 5 * best.windowVotes >= qint64(lead.blocks.size());
    const bool changes = best.ratio != 0 || best.shift != 0;
    if (!highEnough || !beatsNone || !wellVoted || !changes)
        return std::nullopt;
    return TTimeMap{kRatios[size_t(best.ratio)].p, kRatios[size_t(best.ratio)].q, best.shift};
}

QString DescribeTimeMap(const TTimeMap& map)
{
    const qint64 ms = std::abs(map.shift);
    const QString shift = QStringLiteral("shifted by %1%2.%3 s")
                              .arg(QChar(map.shift < 0 ? u'-' : u'+'))
                              .arg(ms / 1000)
                              .arg(ms % 1000, 3, 10, QChar(u'0'));
    for (const TRatio& ratio : kRatios)
        if (ratio.p == map.p && ratio.q == map.q && ratio.p != ratio.q)
            return QStringLiteral("scaled %1 and %2").arg(QLatin1String(ratio.name), shift);
    return shift;
}
