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
constexpr size_t kPeaks = 8;                            // per ratio, for the walk through parts
constexpr size_t kScored = 3;                           // of them, scored as single maps
constexpr qint64 kVotes = 1'000'000;                    // at most, about, per ratio
constexpr qint64 kMeet = 300;                           // two starts meet this near
constexpr qint64 kNear = 1000;                          // nearest starts refine an offset this near
constexpr int kSwitchCost = 20;                         // blocks a change of offset must win
constexpr qint64 kOnePart = 1000;                       // offsets nearer than this are one part
constexpr double kLeastScore = 0.3;
constexpr double kRatioMargin = 0.05;  // of score, by which a ratio must beat none
constexpr double kLeastZ = 10;
constexpr double kLeastWalkZ = 3;  // of the best single map, for the walk through parts to be tried
constexpr qint64 kMostTime = qint64(500) * 3600 * 1000;
constexpr double kSplitMargin = 0.05;  // of score, by which a map in parts must beat one map
// Translations timed apart: their starts seldom meet, but their subtitles
// cover the same speech. How much of it the mapped follow covers, beyond
// chance, is tried around each ratio's best offset.
constexpr qint64 kCoverReach = 2000;      // either side of that offset ...
constexpr qint64 kCoarseCoverStep = 500;  // ... in steps of this many ms, then around the best
constexpr qint64 kCoverStep = 100;        // in steps of this many
constexpr double kLeastCover = 0.3;
constexpr size_t kCoverRatios = 2;        // ratios besides none tried by cover
constexpr size_t kLeastCoverBlocks = 50;  // fewer subtitles a side tell little from chance
constexpr qint64 kInTime = 1000;          // a best offset this near none, that fits no better: none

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
    // Two cuts of one film wander by some 100 ms: a bin's votes count with
    // its neighbours', and of equal neighbours the first is the peak.
    std::vector<std::uint32_t> near(size_t(bins), 0);
    for (qint64 b = 0; b < bins; ++b)
        near[size_t(b)] =
            votes[size_t(b)] + (b > 0 ? votes[size_t(b - 1)] : 0) + (b + 1 < bins ? votes[size_t(b + 1)] : 0);
    struct TPeak {
        std::uint32_t votes;
        qint64 offset;
    };
    std::vector<TPeak> peaks;
    const qint64 apart = kPeakApart / kBin;
    for (qint64 b = 0; b < bins; ++b) {
        const std::uint32_t v = near[size_t(b)];
        if (v == 0)
            continue;
        // Most bins are not even above their neighbours: told at once.
        if ((b > 0 && near[size_t(b - 1)] >= v) || (b + 1 < bins && near[size_t(b + 1)] > v))
            continue;
        bool peak = true;
        for (qint64 n = std::max<qint64>(0, b - apart); n <= std::min(bins - 1, b + apart) && peak; ++n)
            peak = n == b || near[size_t(n)] < v || (near[size_t(n)] == v && n > b);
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

// The index of the value of a sorted list nearest to t (the earlier on a
// tie), for times t that never decrease from one call to the next: the
// search moves on from where the last one ended, so a pass is linear.
class TNearest {
public:
    explicit TNearest(const std::vector<qint64>& sorted) : m_sorted(sorted) {}
    size_t operator()(qint64 t)
    {
        while (m_after < m_sorted.size() && m_sorted[m_after] < t)
            ++m_after;
        if (m_after == 0)
            return 0;
        if (m_after == m_sorted.size() || t - m_sorted[m_after - 1] <= m_sorted[m_after] - t)
            return m_after - 1;
        return m_after;
    }

private:
    const std::vector<qint64>& m_sorted;
    size_t m_after = 0;
};

// Whether follow start j, moved by offset, and a lead start are each
// other's nearest within most; calls in order of j.
class TMutual {
public:
    TMutual(const std::vector<qint64>& lead, const std::vector<qint64>& follow, qint64 offset)
        : m_lead(lead), m_offset(offset), m_nearLead(lead), m_nearFollow(follow), m_follow(follow)
    {
    }
    // The lead start's distance (lead minus moved follow), or nothing.
    std::optional<qint64> operator()(size_t j, qint64 most)
    {
        const qint64 t = m_follow[j] + m_offset;
        const qint64 s = m_lead[m_nearLead(t)];
        if (std::abs(s - t) > most || m_nearFollow(s - m_offset) != j)
            return std::nullopt;
        return s - t;
    }

private:
    const std::vector<qint64>& m_lead;
    qint64 m_offset;
    TNearest m_nearLead;
    TNearest m_nearFollow;
    const std::vector<qint64>& m_follow;
};

// The offset of the follow starts [first, past) moved to land on the lead
// starts: by the median difference of the mutually nearest starts within
// kNear (the nearest lead start of a follow start, whose nearest follow
// start it is).
qint64 Refined(const std::vector<qint64>& lead, const std::vector<qint64>& follow, size_t first, size_t past,
               qint64 offset)
{
    std::vector<qint64> differences;
    TMutual mutual(lead, follow, offset);
    for (size_t j = first; j < past; ++j)
        if (const auto difference = mutual(j, kNear))
            differences.push_back(*difference);
    if (differences.empty())
        return offset;
    const auto middle = differences.begin() + qsizetype((differences.size() - 1) / 2);
    std::nth_element(differences.begin(), middle, differences.end());
    return offset + *middle;
}

// The lead starts that a follow start moved by offset meets; both sorted.
int Meeting(const std::vector<qint64>& lead, const std::vector<qint64>& follow, qint64 offset)
{
    int meeting = 0;
    size_t j = 0;
    for (const qint64 s : lead) {
        while (j < follow.size() && follow[j] + offset < s - kMeet)
            ++j;
        if (j < follow.size() && follow[j] + offset <= s + kMeet)
            ++meeting;
    }
    return meeting;
}

// The meetings against chance: over the span both files cover, a lead start
// meets a follow start at random with p, the share of that span within
// kMeet of a follow start.
TSyncFigures FiguresOf(const std::vector<qint64>& lead, const std::vector<qint64>& follow, qint64 offset = 0)
{
    TSyncFigures figures;
    if (lead.empty() || follow.empty())
        return figures;
    figures.meeting = Meeting(lead, follow, offset);
    const qint64 lo = std::max(lead.front(), follow.front() + offset);
    const qint64 hi = std::min(lead.back(), follow.back() + offset);
    const auto within = [](const std::vector<qint64>& starts, qint64 from, qint64 to) {
        return double(std::upper_bound(starts.begin(), starts.end(), to) -
                      std::lower_bound(starts.begin(), starts.end(), from));
    };
    const double p =
        hi > lo ? std::min(1.0, within(follow, lo - offset, hi - offset) * double(2 * kMeet) / double(hi - lo)) : 1.0;
    const double expected = within(lead, lo, hi) * p;
    const double most = double(std::min(lead.size(), follow.size())) - expected;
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
    if (!std::is_sorted(mapped.begin(), mapped.end()))  // the parts keep the order but where settling moved them
        std::sort(mapped.begin(), mapped.end());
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
        TMutual mutual(lead, follow, offsets[k]);
        for (size_t j = 0; j < count; ++j)
            meets[k][j] = mutual(j, kMeet).has_value();
    }
    std::vector<qint64> score(states), next(states);
    std::vector<std::uint8_t> from(count * states);
    for (size_t k = 0; k < states; ++k)
        score[k] = meets[k][0];
    for (size_t j = 1; j < count; ++j) {
        const bool mayChange = own[j] > own[j - 1];
        // The two best states to change from; any other only where the
        // order rules both out.
        size_t first = 0, second = states;
        for (size_t c = 1; c < states; ++c) {
            if (score[c] > score[first]) {
                second = first;
                first = c;
            } else if (second == states || score[c] > score[second]) {
                second = c;
            }
        }
        const auto inOrder = [&](size_t c, size_t k) { return follow[j] + offsets[k] >= follow[j - 1] + offsets[c]; };
        for (size_t k = 0; k < states; ++k) {
            qint64 best = score[k];
            size_t pick = k;
            if (mayChange) {
                size_t change = states;
                for (const size_t c : {first, second}) {
                    if (c < states && c != k && inOrder(c, k)) {
                        change = c;
                        break;
                    }
                }
                if (change == states) {
                    for (size_t c = 0; c < states; ++c)
                        if (c != k && inOrder(c, k) && (change == states || score[c] > score[change]))
                            change = c;
                }
                if (change < states && score[change] - kSwitchCost > best) {
                    best = score[change] - kSwitchCost;
                    pick = change;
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

// The times that the blocks cover, mapped: sorted spans that do not meet.
using TSpans = std::vector<std::pair<qint64, qint64>>;
TSpans Spans(const std::vector<TTiming>& byStart, const TTimeMap& map)
{
    TSpans spans;
    for (const TTiming& block : byStart) {
        const TTiming t = map.Map(block.start, block.end);
        if (!spans.empty() && t.start <= spans.back().second)
            spans.back().second = std::max(spans.back().second, t.end);
        else if (t.end > t.start)
            spans.emplace_back(t.start, t.end);
    }
    return spans;
}

// How much of the time both files span the lead covers along with the
// follow moved by shift, beyond what chance gives, as a share of the most
// there could be.
double CoverScore(const TSpans& lead, const TSpans& follow, qint64 shift)
{
    if (lead.empty() || follow.empty())
        return 0;
    const qint64 lo = std::max(lead.front().first, follow.front().first + shift);
    const qint64 hi = std::min(lead.back().second, follow.back().second + shift);
    if (hi <= lo)
        return 0;
    const auto covered = [&](const TSpans& spans, qint64 moved) {
        qint64 total = 0;
        for (const auto& [a, b] : spans)
            total += std::max<qint64>(0, std::min(b + moved, hi) - std::max(a + moved, lo));
        return double(total);
    };
    double both = 0;
    for (size_t i = 0, j = 0; i < lead.size() && j < follow.size();) {
        const qint64 a = std::max({lead[i].first, follow[j].first + shift, lo});
        const qint64 b = std::min({lead[i].second, follow[j].second + shift, hi});
        both += double(std::max<qint64>(0, b - a));
        lead[i].second < follow[j].second + shift ? ++i : ++j;
    }
    const double leadCover = covered(lead, 0), followCover = covered(follow, shift);
    const double expected = leadCover * followCover / double(hi - lo);
    const double most = std::min(leadCover, followCover) - expected;
    return most > 0 ? (both - expected) / most : 0;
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
    if (a.parts.empty() || b.parts.empty())
        return !a.parts.empty();  // anything found beats nothing
    if (a.figures.score != b.figures.score)
        return a.figures.score > b.figures.score;
    if (a.ratio != b.ratio)
        return a.ratio < b.ratio;
    return std::abs(a.parts.front().offset) < std::abs(b.parts.front().offset);
}

// The map by cover, when starts tell nothing clear: the ratio and offset
// that cover most, none preferred where it does about as well.
// Runs the tasks through run, or one after another.
void RunAll(const TTaskRunner& run, int count, const std::function<void(int)>& task)
{
    if (run) {
        run(count, task);
        return;
    }
    for (int k = 0; k < count; ++k)
        task(k);
}

std::optional<TTimeMap> SyncByCover(const TTimedBlocks& lead, const TTimedBlocks& follow,
                                    const std::vector<TFound>& singles, const TTaskRunner& run)
{
    if (lead.blocks.size() < kLeastCoverBlocks || follow.blocks.size() < kLeastCoverBlocks)
        return std::nullopt;
    const auto byStart = [](const TTimedBlocks& blocks) {
        std::vector<TTiming> timings;
        for (const TTimedBlock& block : blocks.blocks)
            timings.push_back({block.start, block.end});
        std::sort(timings.begin(), timings.end(), [](const TTiming& a, const TTiming& b) { return a.start < b.start; });
        return timings;
    };
    const std::vector<TTiming> leadTimes = byStart(lead), followTimes = byStart(follow);
    const TSpans leadSpans = Spans(leadTimes, TTimeMap{});
    struct TTried {
        TTimeMap map;
        double score = -1;
    };
    // None, and the two ratios whose starts meet best: a ratio whose
    // starts meet no better than others' is no better covered either.
    std::vector<size_t> ratios;
    for (size_t r = 1; r < kRatios.size(); ++r)
        if (!singles[r].parts.empty())
            ratios.push_back(r);
    std::sort(ratios.begin(), ratios.end(),
              [&](size_t a, size_t b) { return singles[a].figures.score > singles[b].figures.score; });
    std::vector<size_t> tried;
    if (!singles[0].parts.empty())
        tried.push_back(0);
    for (size_t k = 0; k < ratios.size() && k < kCoverRatios; ++k)
        tried.push_back(ratios[k]);
    std::vector<TTried> bestOf(kRatios.size());
    RunAll(run, int(tried.size()), [&](int k) {
        const size_t r = tried[size_t(k)];
        // A shift moves the spans as they are: they are made once a ratio.
        const TSpans followSpans = Spans(followTimes, TTimeMap{kRatios[r].p, kRatios[r].q, 0, {}});
        const auto tryAround = [&](qint64 around, qint64 reach, qint64 step) {
            for (qint64 d = -reach; d <= reach; d += step) {
                const double s = CoverScore(leadSpans, followSpans, around + d);
                if (s > bestOf[r].score)
                    bestOf[r] = {TTimeMap{kRatios[r].p, kRatios[r].q, around + d, {}}, s};
            }
        };
        // Coarse first: a subtitle lasts a second or more, so the cover
        // rises and falls over that.
        tryAround(singles[r].parts.front().offset, kCoverReach, kCoarseCoverStep);
        if (bestOf[r].score >= kLeastCover / 2)  // else no finer step will reach it
            tryAround(bestOf[r].map.shift, kCoarseCoverStep - kCoverStep, kCoverStep);
    });
    size_t best = 0;
    for (size_t r = 1; r < kRatios.size(); ++r)
        if (bestOf[r].score > bestOf[best].score + (best == 0 ? kRatioMargin : 0))
            best = r;
    if (bestOf[best].score < kLeastCover)
        return std::nullopt;
    TTimeMap map = bestOf[best].map;
    if (map.p == map.q && std::abs(map.shift) < kInTime &&
        CoverScore(leadSpans, Spans(followTimes, TTimeMap{}), 0) >= bestOf[best].score - kRatioMargin)
        return TTimeMap{};
    return map;
}

}  // namespace

std::optional<TTimeMap> FindSync(const TTimedBlocks& lead, const TTimedBlocks& follow, TSyncFigures* figures,
                                 const TTaskRunner& run)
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
    std::vector<TFound> bestOf(kRatios.size());
    std::vector<std::vector<qint64>> peaksOf(kRatios.size());
    const auto scaledBy = [&](int r) {
        const TTimeMap map{kRatios[size_t(r)].p, kRatios[size_t(r)].q, 0, {}};
        std::vector<qint64> scaled(own.size());
        for (size_t j = 0; j < own.size(); ++j)
            scaled[j] = map.Scaled(own[j]);
        return scaled;
    };
    RunAll(run, int(kRatios.size()), [&](int r) {
        const std::vector<qint64> scaled = scaledBy(r);
        TFound& best = bestOf[size_t(r)];
        best.figures.score = -1;
        // The best-voted peaks scored where they stand (a bin's middle lies
        // within 50 ms of its votes, well within kMeet); the best refined.
        peaksOf[size_t(r)] = Peaks(leadStarts, scaled, reach);
        for (size_t k = 0; k < std::min(kScored, peaksOf[size_t(r)].size()); ++k) {
            const qint64 offset = peaksOf[size_t(r)][k];
            TFound found{r, {{0, scaled.size(), offset}}, FiguresOf(leadStarts, scaled, offset)};
            if (Better(found, best))
                best = found;
        }
        if (!best.parts.empty()) {
            TPart& part = best.parts.front();
            part.offset = Refined(leadStarts, scaled, 0, scaled.size(), part.offset);
            best.figures = FiguresOf(leadStarts, scaled, part.offset);
        }
    });
    int bestRatio = -1;
    for (int r = 0; r < int(kRatios.size()); ++r)
        if (!bestOf[size_t(r)].parts.empty() && (bestRatio < 0 || Better(bestOf[size_t(r)], bestOf[size_t(bestRatio)])))
            bestRatio = r;
    if (bestRatio < 0)
        return std::nullopt;

    // The file may be in parts: under the best single map's ratio, and
    // under none, which a ratio close to none may beat by chance alone.
    // Where no single offset stands even a little above chance, no few
    // parts will: a film in ten parts still leaves one at z 6.
    const std::vector<TFound> singles = bestOf;
    std::vector<int> ratios;
    if (bestOf[size_t(bestRatio)].figures.z >= kLeastWalkZ)
        ratios.push_back(bestRatio);
    if (!ratios.empty() && bestRatio != 0)
        ratios.push_back(0);
    for (const int r : ratios) {
        std::vector<qint64> offsets = peaksOf[size_t(r)];
        std::sort(offsets.begin(), offsets.end());
        offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
        if (offsets.size() < 2)
            continue;
        const std::vector<qint64> scaled = scaledBy(r);
        TFound split{r, Walk(leadStarts, scaled, own, offsets), {}};
        Settle(leadStarts, scaled, split.parts);
        split.figures = FiguresOf(leadStarts, Mapped(scaled, split.parts));
        if (split.parts.size() > 1 && split.figures.score > bestOf[size_t(r)].figures.score + kSplitMargin)
            bestOf[size_t(r)] = split;
    }
    // A ratio must do clearly better than none: a 0.1% stretch fits an
    // excerpt cut in parts about as well as the true shifts do.
    TFound best = bestOf[size_t(bestRatio)];
    if (bestRatio != 0 && !bestOf[0].parts.empty() && bestOf[0].figures.score >= best.figures.score - kRatioMargin)
        best = bestOf[0];
    if (figures)
        *figures = best.figures;
    if (best.figures.score < kLeastScore || best.figures.z < kLeastZ)
        return SyncByCover(lead, follow, singles, run);

    TTimeMap map{kRatios[size_t(best.ratio)].p, kRatios[size_t(best.ratio)].q, best.parts.front().offset, {}};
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
