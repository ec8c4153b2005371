// SPDX-License-Identifier: GPL-3.0-or-later
#include "TimeSync.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

// The follow file's starts are tried under a few frame-rate ratios. Under
// each, lead starts vote for the offsets to the follow starts within reach;
// the peaks of the votes become candidates, each scored by how many lead
// starts a mapped follow start meets, beyond what chance would give. The
// best one's ratio then gets a walk through the follow's blocks that may
// change from one peak's offset to another's where the file was cut (an ad
// break, a removed intro). A map is applied only when it stands far above
// chance; durations take no part, so back-to-back and overlong subtitles do
// not matter.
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
constexpr qint64 kMostReach = qint64(2) * 3600 * 1000;  // offsets tried: up to this far, or the longer span
constexpr qint64 kBin = 100;                            // votes are counted in bins of this many ms
constexpr qint64 kPeakApart = 1000;                     // a peak has more votes than every bin this near
constexpr size_t kPeaks = 8;                            // per ratio
constexpr qint64 kVotes = 2'000'000;                    // at most, about, per ratio
constexpr qint64 kMeet = 300;                           // two starts meet this near
constexpr qint64 kNear = 1000;                          // nearest starts refine an offset this near
constexpr int kSwitchCost = 40;                         // blocks a change of offset must win
constexpr qint64 kOnePart = 1000;                       // offsets nearer than this are one part
constexpr double kLeastScore = 0.3;
constexpr double kLeastZ = 10;
constexpr qint64 kMostTime = qint64(500) * 3600 * 1000;

std::vector<qint64> SortedStarts(const TTimedBlocks& blocks)
{
    std::vector<qint64> starts;
    starts.reserve(blocks.blocks.size());
    for (const TTimedBlock& block : blocks.blocks)
        starts.push_back(block.start);
    std::sort(starts.begin(), starts.end());
    return starts;
}

// The offsets (lead minus follow) most voted for, best first: each the
// middle of a bin that has more votes than every other within kPeakApart.
// Every k-th lead start votes, k such that about kVotes votes are cast.
std::vector<qint64> Peaks(const std::vector<qint64>& lead, const std::vector<qint64>& follow, qint64 reach)
{
    const size_t count = follow.size();
    qint64 pairs = 0;
    for (size_t i = 0, lo = 0, hi = 0; i < lead.size(); ++i) {
        while (lo < count && follow[lo] < lead[i] - reach)
            ++lo;
        while (hi < count && follow[hi] <= lead[i] + reach)
            ++hi;
        pairs += qint64(hi - lo);
    }
    const size_t every = size_t(std::max<qint64>(1, (pairs + kVotes - 1) / kVotes));
    const qint64 bins = 2 * reach / kBin + 1;
    std::vector<std::uint32_t> votes(size_t(bins), 0);
    for (size_t i = 0, lo = 0, hi = 0; i < lead.size(); i += every) {
        const qint64 s = lead[i];
        while (lo < count && follow[lo] < s - reach)
            ++lo;
        while (hi < count && follow[hi] <= s + reach)
            ++hi;
        for (size_t f = lo; f < hi; ++f)
            ++votes[size_t((s - follow[f] + reach) / kBin)];
    }
    struct TPeak {
        std::uint32_t votes;
        qint64 offset;
    };
    std::vector<TPeak> peaks;
    const qint64 apart = kPeakApart / kBin;
    for (qint64 b = 0; b < bins; ++b) {
        const std::uint32_t v = votes[size_t(b)];
        if (v == 0)
            continue;
        bool peak = true;
        for (qint64 n = std::max<qint64>(0, b - apart); n <= std::min(bins - 1, b + apart) && peak; ++n)
            peak = n == b || votes[size_t(n)] < v;
        if (peak)
            peaks.push_back({v, b * kBin - reach + kBin / 2});
    }
    const size_t kept = std::min(kPeaks, peaks.size());
    std::partial_sort(peaks.begin(), peaks.begin() + qsizetype(kept), peaks.end(), [](TPeak a, TPeak b) {
        if (a.votes != b.votes)
            return a.votes > b.votes;
        return std::abs(a.offset) < std::abs(b.offset);
    });
    std::vector<qint64> offsets;
    for (size_t k = 0; k < kept; ++k)
        offsets.push_back(peaks[k].offset);
    return offsets;
}

// The index of the value in sorted nearest to t (the earlier on a tie).
size_t Nearest(const std::vector<qint64>& sorted, qint64 t)
{
    const size_t after = size_t(std::lower_bound(sorted.begin(), sorted.end(), t) - sorted.begin());
    if (after == 0)
        return 0;
    if (after == sorted.size() || t - sorted[after - 1] <= sorted[after] - t)
        return after - 1;
    return after;
}

// The offset of the follow starts [first, past) moved to land on the lead
// starts: by the median difference of the mutually nearest starts within
// kNear (the nearest lead start of a follow start, whose nearest follow
// start it is).
qint64 Refined(const std::vector<qint64>& lead, const std::vector<qint64>& follow, size_t first, size_t past,
               qint64 offset)
{
    std::vector<qint64> differences;
    for (size_t j = first; j < past; ++j) {
        const qint64 t = follow[j] + offset;
        const qint64 s = lead[Nearest(lead, t)];
        if (std::abs(s - t) <= kNear && Nearest(follow, s - offset) == j)
            differences.push_back(s - t);
    }
    if (differences.empty())
        return offset;
    const auto middle = differences.begin() + qsizetype((differences.size() - 1) / 2);
    std::nth_element(differences.begin(), middle, differences.end());
    return offset + *middle;
}

// The lead starts that a mapped follow start meets; both sorted.
int Meeting(const std::vector<qint64>& lead, const std::vector<qint64>& mapped)
{
    int meeting = 0;
    size_t j = 0;
    for (const qint64 s : lead) {
        while (j < mapped.size() && mapped[j] < s - kMeet)
            ++j;
        if (j < mapped.size() && mapped[j] <= s + kMeet)
            ++meeting;
    }
    return meeting;
}

// The meetings against chance: over the span both files cover, a lead start
// meets a follow start at random with p, the share of that span within
// kMeet of a follow start.
TSyncFigures FiguresOf(const std::vector<qint64>& lead, const std::vector<qint64>& mapped)
{
    TSyncFigures figures;
    if (lead.empty() || mapped.empty())
        return figures;
    figures.meeting = Meeting(lead, mapped);
    const qint64 lo = std::max(lead.front(), mapped.front()), hi = std::min(lead.back(), mapped.back());
    const auto within = [lo, hi](const std::vector<qint64>& starts) {
        return double(std::upper_bound(starts.begin(), starts.end(), hi) -
                      std::lower_bound(starts.begin(), starts.end(), lo));
    };
    const double p = hi > lo ? std::min(1.0, within(mapped) * double(2 * kMeet) / double(hi - lo)) : 1.0;
    const double expected = within(lead) * p;
    const double most = double(std::min(lead.size(), mapped.size())) - expected;
    const double above = double(figures.meeting) - expected;
    figures.score = most > 0 ? above / most : 0;
    const double variance = expected * (1 - p);
    figures.z = variance > 0 ? above / std::sqrt(variance) : 0;
    return figures;
}

// A part of the follow's starts (sorted) and its offset.
struct TPart {
    size_t first;
    size_t past;
    qint64 offset;
};

std::vector<qint64> Mapped(const std::vector<qint64>& follow, const std::vector<TPart>& parts)
{
    std::vector<qint64> mapped(follow.size());
    for (const TPart& part : parts)
        for (size_t j = part.first; j < part.past; ++j)
            mapped[j] = follow[j] + part.offset;
    std::sort(mapped.begin(), mapped.end());  // in order already where the parts keep it
    return mapped;
}

// The follow's starts in parts, each under one of the offsets: the parts
// that meet most lead starts, a change of part costing kSwitchCost. A part
// begins only at a start later than the one before it (own, so that its
// time names it), and its first start maps no earlier than the one before.
std::vector<TPart> Walk(const std::vector<qint64>& lead, const std::vector<qint64>& follow,
                        const std::vector<qint64>& own, const std::vector<qint64>& offsets)
{
    const size_t states = offsets.size(), count = follow.size();
    // A block meets under an offset when it and a lead start are each
    // other's nearest within kMeet: one lead start counts for one block only,
    // however many follow starts lie near it.
    std::vector<std::vector<std::uint8_t>> meets(states, std::vector<std::uint8_t>(count, 0));
    for (size_t k = 0; k < states; ++k) {
        for (size_t j = 0; j < count; ++j) {
            const qint64 t = follow[j] + offsets[k];
            const qint64 s = lead[Nearest(lead, t)];
            meets[k][j] = std::abs(s - t) <= kMeet && Nearest(follow, s - offsets[k]) == j;
        }
    }
    std::vector<qint64> score(states), next(states);
    std::vector<std::uint8_t> from(count * states);
    for (size_t k = 0; k < states; ++k)
        score[k] = meets[k][0];
    for (size_t j = 1; j < count; ++j) {
        const bool mayChange = own[j] > own[j - 1];
        for (size_t k = 0; k < states; ++k) {
            qint64 best = score[k];
            size_t pick = k;
            if (mayChange) {
                for (size_t c = 0; c < states; ++c) {
                    if (c == k || follow[j] + offsets[k] < follow[j - 1] + offsets[c])
                        continue;
                    if (score[c] - kSwitchCost > best) {
                        best = score[c] - kSwitchCost;
                        pick = c;
                    }
                }
            }
            next[k] = best + meets[k][j];
            from[j * states + k] = std::uint8_t(pick);
        }
        score.swap(next);
    }
    size_t state = size_t(std::max_element(score.begin(), score.end()) - score.begin());
    std::vector<TPart> parts;
    size_t past = count;
    for (size_t j = count; j-- > 0;) {
        const size_t before = j > 0 ? from[j * states + state] : state;
        if (j == 0 || before != state) {
            parts.push_back({j, past, offsets[state]});
            past = j;
            state = before;
        }
    }
    std::reverse(parts.begin(), parts.end());
    return parts;
}

// Each part's offset refined; neighbours nearer than kOnePart, or whose
// order the refining broke, become one part, refined again.
void Settle(const std::vector<qint64>& lead, const std::vector<qint64>& follow, std::vector<TPart>& parts)
{
    for (TPart& part : parts)
        part.offset = Refined(lead, follow, part.first, part.past, part.offset);
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            TPart& a = parts[i];
            const TPart& b = parts[i + 1];
            const bool near = std::abs(a.offset - b.offset) < kOnePart;
            const bool inOrder = follow[b.first] + b.offset >= follow[b.first - 1] + a.offset;
            if (!near && inOrder)
                continue;
            const size_t aBlocks = a.past - a.first, bBlocks = b.past - b.first;
            a.offset = Refined(lead, follow, a.first, b.past, aBlocks >= bBlocks ? a.offset : b.offset);
            a.past = b.past;
            parts.erase(parts.begin() + qsizetype(i) + 1);
            joined = true;
            break;
        }
    }
}

struct TFound {
    int ratio = 0;
    std::vector<TPart> parts;
    TSyncFigures figures;
};

// Whether a is better than b: the higher score, then the earlier ratio,
// then the smaller offset.
bool Better(const TFound& a, const TFound& b)
{
    if (a.figures.score != b.figures.score)
        return a.figures.score > b.figures.score;
    if (a.ratio != b.ratio)
        return a.ratio < b.ratio;
    return std::abs(a.parts.front().offset) < std::abs(b.parts.front().offset);
}

}  // namespace

std::optional<TTimeMap> FindSync(const TTimedBlocks& lead, const TTimedBlocks& follow, TSyncFigures* figures)
{
    if (figures)
        *figures = {};
    for (const TTimedBlocks* blocks : {&lead, &follow})
        for (const TTimedBlock& block : blocks->blocks)
            if (block.end > kMostTime)
                return std::nullopt;
    const std::vector<qint64> leadStarts = SortedStarts(lead);
    const std::vector<qint64> own = SortedStarts(follow);
    if (leadStarts.size() < 2 || own.size() < 2)
        return std::nullopt;
    const qint64 span = std::max(leadStarts.back() - leadStarts.front(), own.back() - own.front());
    const qint64 reach = std::clamp<qint64>(span, kPeakApart, kMostReach);

    // The best single offset of every ratio, and the peaks of each.
    TFound best;
    best.figures.score = -1;
    std::vector<std::vector<qint64>> peaksOf(kRatios.size());
    std::vector<qint64> scaled(own.size());
    for (int r = 0; r < int(kRatios.size()); ++r) {
        const TTimeMap map{kRatios[size_t(r)].p, kRatios[size_t(r)].q, 0, {}};
        for (size_t j = 0; j < own.size(); ++j)
            scaled[j] = map.Scaled(own[j]);
        for (qint64& offset : peaksOf[size_t(r)] = Peaks(leadStarts, scaled, reach)) {
            offset = Refined(leadStarts, scaled, 0, scaled.size(), offset);
            TFound found{r, {{0, scaled.size(), offset}}, {}};
            found.figures = FiguresOf(leadStarts, Mapped(scaled, found.parts));
            if (Better(found, best))
                best = found;
        }
    }
    if (best.parts.empty())
        return std::nullopt;

    // Under the best ratio, the file may be in parts.
    const TTimeMap ratio{kRatios[size_t(best.ratio)].p, kRatios[size_t(best.ratio)].q, 0, {}};
    for (size_t j = 0; j < own.size(); ++j)
        scaled[j] = ratio.Scaled(own[j]);
    std::vector<qint64> offsets = peaksOf[size_t(best.ratio)];
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    if (offsets.size() > 1) {
        TFound split{best.ratio, Walk(leadStarts, scaled, own, offsets), {}};
        Settle(leadStarts, scaled, split.parts);
        split.figures = FiguresOf(leadStarts, Mapped(scaled, split.parts));
        if (split.parts.size() > 1 && split.figures.score > best.figures.score)
            best = split;
    }
    if (figures)
        *figures = best.figures;
    if (best.figures.score < kLeastScore || best.figures.z < kLeastZ)
        return std::nullopt;

    TTimeMap map{ratio.p, ratio.q, best.parts.front().offset, {}};
    for (size_t i = 1; i < best.parts.size(); ++i)
        map.parts.push_back({own[best.parts[i].first], best.parts[i].offset});
    return map;
}

QString DescribeTimeMap(const TTimeMap& map)
{
    const auto seconds = [](qint64 shift) {
        const qint64 ms = std::abs(shift);
        return QStringLiteral("%1%2.%3 s")
            .arg(QChar(shift < 0 ? u'-' : u'+'))
            .arg(ms / 1000)
            .arg(ms % 1000, 3, 10, QChar(u'0'));
    };
    QString text = QStringLiteral("shifted by ") + seconds(map.shift);
    for (const TTimePart& part : map.parts)
        text += QStringLiteral(", and from %1 on by %2")
                    .arg(TimingText(part.from, 0).section(u' ', 0, 0), seconds(part.shift));
    for (const TRatio& ratio : kRatios)
        if (ratio.p == map.p && ratio.q == map.q && ratio.p != ratio.q)
            return QStringLiteral("scaled %1 and %2").arg(QLatin1String(ratio.name), text);
    return text;
}
