// SPDX-License-Identifier: GPL-3.0-or-later
#include "PairBySentence.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

// Each unit is a bead of a path through both files in time order: a few
// subtitles of the lead with a few of the follow (1-1, 2-1, 1-3, ...), or
// one standing alone. A bead costs less the better its two sides meet in
// time, the more it ends where a sentence ends on both sides and the less
// it holds sentence ends inside, the nearer its lengths are to the files'
// ratio (Gale and Church), and the fewer subtitles it holds. The cheapest
// path is found within a band around where the times put each subtitle,
// once the follow's times are moved, window by window, to where they cover
// the lead's best: that takes out the drift of two timings made apart, and
// a part of a sync off by a second or two.
namespace {

constexpr double kTimeWeight = 4.7;      // a bead whose sides do not meet in time at all
constexpr double kCoverShare = 0.3;      // of the meeting, by how much each side is covered (else the span's)
constexpr double kOpenEnd = 3.3;         // a side of a bead ending inside a sentence
constexpr double kInnerEnd = 1.5;        // a sentence end inside a side of a bead
constexpr double kPerSubtitle = 0.06;    // each subtitle past one of each side
constexpr double kApart = 1.0;           // per second between the sides of a bead that do not meet
constexpr double kAlone = 2.1;           // a spoken subtitle standing alone
constexpr double kAloneCue = 0.16;       // a sound cue standing alone
constexpr double kLengthWeight = 1.0;    // lengths off the ratio, in standard deviations squared, halved
constexpr double kLengthVariance = 6.8;  // Gale and Church's, per letter
constexpr double kMostLengthCost = 8;    // of the squared deviation: a few words never decide alone
constexpr double kPause = 0.3;           // per second of a pause inside a side of a bead ...
constexpr double kLeastPause = 1000;     // ... past this many ms
constexpr double kPunctuated = 0.5;      // of a file's subtitles ending with a stop, for its ends to tell
constexpr int kBand = 6;                 // follow subtitles either side of where the time puts a lead one
// Before the path is found, the follow is moved window by window to where its
// subtitles cover most of the lead's time: a sync in parts can be off by
// seconds in one part.
constexpr int kCoverWindow = 80;          // follow subtitles a window, windows half over each other
constexpr qint64 kCoverReach = 2000;      // tried either side of the sync's time ...
constexpr qint64 kCoarseCoverStep = 500;  // ... in steps of this many ms, then around the best
constexpr qint64 kCoverStep = 100;        // in steps of this many
constexpr double kLongestLead = 10'000;   // lead subtitles longer than this may miss a window's cover

struct TMove {
    int lead;
    int follow;
};
// Alone first, then the pairs; at most kMostInUnit of a side.
constexpr std::array<TMove, 2 + kMostInUnit* kMostInUnit> kMoves = [] {
    std::array<TMove, 2 + kMostInUnit * kMostInUnit> moves{};
    moves[0] = {1, 0};
    moves[1] = {0, 1};
    size_t k = 2;
    for (int a = 1; a <= kMostInUnit; ++a)
        for (int b = 1; b <= kMostInUnit; ++b)
            moves[k++] = {a, b};
    return moves;
}();

// One side in time order, its times as the pass sees them.
struct TOrdered {
    std::vector<int> index;  // block of each position
    std::vector<double> start, end;
};

TOrdered InTimeOrder(const std::vector<TSentenceBlock>& blocks)
{
    TOrdered side;
    side.index.resize(blocks.size());
    std::iota(side.index.begin(), side.index.end(), 0);
    std::stable_sort(side.index.begin(), side.index.end(),
                     [&](int a, int b) { return blocks[size_t(a)].start < blocks[size_t(b)].start; });
    for (const int k : side.index) {
        side.start.push_back(double(blocks[size_t(k)].start));
        side.end.push_back(double(std::max(blocks[size_t(k)].end, blocks[size_t(k)].start)));
    }
    return side;
}

struct TBead {
    int lead;  // first position and count of each side
    int leadCount;
    int follow;
    int followCount;
};

class TPath {
public:
    TPath(const std::vector<TSentenceBlock>& leadBlocks, const std::vector<TSentenceBlock>& followBlocks,
          const TOrdered& lead, const TOrdered& follow)
        : m_leadBlocks(leadBlocks), m_followBlocks(followBlocks), m_lead(lead), m_follow(follow)
    {
        double leadLetters = 0, followLetters = 0;
        for (const TSentenceBlock& block : leadBlocks)
            leadLetters += block.letters;
        for (const TSentenceBlock& block : followBlocks)
            followLetters += block.letters;
        m_ratio = followLetters / std::max(1.0, leadLetters);
        m_followAt.fill(-1);
    }

    std::vector<TBead> Cheapest()
    {
        const std::vector<double>& followStart = m_follow.start;
        const int n = int(m_lead.index.size()), m = int(followStart.size());
        // Row i (lead positions done) holds the follow positions [lo, hi].
        std::vector<int> lo(size_t(n) + 1), hi(size_t(n) + 1);
        for (int i = 0, before = 0; i <= n; ++i) {
            while (i < n && before < m && followStart[size_t(before)] < m_lead.start[size_t(i)])
                ++before;
            const int at = i < n ? before : m;
            const int top = std::min(m, at + kBand);
            hi[size_t(i)] = i == 0 ? top : std::max(hi[size_t(i) - 1], top);
            lo[size_t(i)] = i == 0 ? 0 : std::min(std::max(0, at - kBand), hi[size_t(i) - 1]);
        }
        // Costs in a ring of the rows a move reaches; the moves of every row kept.
        constexpr int kRing = kMostInUnit + 1;
        constexpr double kNone = std::numeric_limits<double>::infinity();
        std::array<std::vector<double>, kRing> cost;
        std::vector<size_t> rowAt(size_t(n) + 2, 0);
        for (int i = 0; i <= n; ++i)
            rowAt[size_t(i) + 1] = rowAt[size_t(i)] + size_t(hi[size_t(i)] - lo[size_t(i)] + 1);
        std::vector<std::uint8_t> move(rowAt[size_t(n) + 1], 0);
        for (int r = 0; r <= std::min(n, kRing - 1); ++r)
            cost[size_t(r)].assign(size_t(hi[size_t(r)] - lo[size_t(r)] + 1), kNone);
        cost[0][0] = 0;
        for (int i = 0; i <= n; ++i) {
            std::vector<double>& row = cost[size_t(i % kRing)];
            for (int j = lo[size_t(i)]; j <= hi[size_t(i)]; ++j) {
                const double here = row[size_t(j - lo[size_t(i)])];
                if (here == kNone)
                    continue;
                Costs(i, j, n, m);
                for (size_t k = 0; k < kMoves.size(); ++k) {
                    const int ni = i + kMoves[k].lead, nj = j + kMoves[k].follow;
                    if (ni > n || nj > m || nj < lo[size_t(ni)] || nj > hi[size_t(ni)])
                        continue;
                    const double total = here + m_costs[k];
                    double& there = cost[size_t(ni % kRing)][size_t(nj - lo[size_t(ni)])];
                    if (total < there) {
                        there = total;
                        move[rowAt[size_t(ni)] + size_t(nj - lo[size_t(ni)])] = std::uint8_t(k);
                    }
                }
            }
            // Row i is done: its place in the ring goes to row i + kRing.
            if (i + kRing <= n)
                row.assign(size_t(hi[size_t(i + kRing)] - lo[size_t(i + kRing)] + 1), kNone);
        }
        std::vector<TBead> beads;
        for (int i = n, j = m; i > 0 || j > 0;) {
            const TMove step = kMoves[move[rowAt[size_t(i)] + size_t(j - lo[size_t(i)])]];
            i -= step.lead;
            j -= step.follow;
            beads.push_back({i, step.lead, j, step.follow});
        }
        std::reverse(beads.begin(), beads.end());
        return beads;
    }

private:
    // The seconds of a pause between two subtitles of one side past the
    // first, which speech takes between its clauses.
    static double Pause(double ms) { return std::max(0.0, ms - kLeastPause) / 1000; }

    struct TSide {
        double from, to, span, letters, inner, open, pause;
    };
    using TSums = std::array<TSide, kMostInUnit>;

    // The sums of a side's first a subtitles from position x0 (index
    // a - 1), for count of them: they grow one subtitle at a time.
    template <class TBlockAt>
    static void SideSums(const TOrdered& side, int x0, int count, TBlockAt&& blockAt, TSums& sums)
    {
        for (int a = 0; a < count; ++a) {
            const int x = x0 + a;
            const TSentenceBlock& block = blockAt(x);
            const double start = side.start[size_t(x)], end = side.end[size_t(x)];
            const TSide before = a > 0 ? sums[size_t(a - 1)] : TSide{start, 0, 0, 0, 0, 0, 0};
            sums[size_t(a)] = {std::min(before.from, start),
                               std::max(before.to, end),
                               before.span + std::max(1.0, end - start),
                               before.letters + block.letters,
                               before.inner + (a > 0 ? blockAt(x - 1).final : 0),
                               block.spoken ? 1 - block.final : 0,
                               before.pause + (a > 0 ? Pause(start - before.to) : 0)};
        }
    }

    // The follow's sums at position j, kept for the band of rows that reach
    // it: the rows move forward, so a few dozen places hold all in use.
    const TSums& FollowSums(int j, int count)
    {
        const size_t slot = size_t(j) % kFollowKept;
        if (m_followAt[slot] != j) {
            SideSums(m_follow, j, count, [this](int y) -> const TSentenceBlock& { return Follow(y); },
                     m_followSums[slot]);
            m_followAt[slot] = j;
        }
        return m_followSums[slot];
    }

    const TSentenceBlock& Lead(int i) const { return m_leadBlocks[size_t(m_lead.index[size_t(i)])]; }
    const TSentenceBlock& Follow(int j) const { return m_followBlocks[size_t(m_follow.index[size_t(j)])]; }

    // The cost of every move from (i, j) into m_costs, in the order of
    // kMoves: the sums of a side grow one subtitle at a time.
    void Costs(int i, int j, int n, int m)
    {
        m_costs[0] = i < n ? (Lead(i).spoken ? kAlone : kAloneCue) : 0;
        m_costs[1] = j < m ? (Follow(j).spoken ? kAlone : kAloneCue) : 0;
        const std::vector<double>& fs = m_follow.start;
        const std::vector<double>& fe = m_follow.end;
        const int leads = std::min(kMostInUnit, n - i), follows = std::min(kMostInUnit, m - j);
        // A side's sums depend on its own place alone: the lead's are made
        // once a row, the follow's once a place while rows reach it.
        if (m_leadRow != i) {
            SideSums(m_lead, i, leads, [this](int x) -> const TSentenceBlock& { return Lead(x); }, m_leadSums);
            m_leadRow = i;
        }
        const TSums& lead = m_leadSums;
        const TSums& follow = FollowSums(j, follows);
        // met[a][b]: the time the first a lead and first b follow subtitles meet, pair by pair.
        std::array<std::array<double, kMostInUnit + 1>, kMostInUnit + 1> met{};
        for (int a = 1; a <= leads; ++a)
            for (int b = 1; b <= follows; ++b) {
                const int x = i + a - 1, y = j + b - 1;
                const double both = std::max(0.0,
                                             std::min(m_lead.end[size_t(x)], fe[size_t(y)]) -
                                                 std::max(m_lead.start[size_t(x)], fs[size_t(y)]));
                met[size_t(a)][size_t(b)] = both + met[size_t(a - 1)][size_t(b)] + met[size_t(a)][size_t(b - 1)] -
                    met[size_t(a - 1)][size_t(b - 1)];
            }
        for (size_t k = 2; k < kMoves.size(); ++k) {
            const int a = kMoves[k].lead, b = kMoves[k].follow;
            if (a > leads || b > follows)
                continue;
            const TSide& l = lead[size_t(a - 1)];
            const TSide& f = follow[size_t(b - 1)];
            double cost = kPerSubtitle * (a + b - 2) + kInnerEnd * (l.inner + f.inner) + kOpenEnd * (l.open + f.open) +
                kPause * (l.pause + f.pause);
            // Of the time both sides span, how much they meet, subtitle
            // by subtitle: a gap inside one side counts against it.
            const double both = std::max(l.to, f.to) - std::min(l.from, f.from);
            const double shared = met[size_t(a)][size_t(b)];
            const double meeting = (1 - kCoverShare) * (both > 0 ? shared / both : 0) +
                kCoverShare * (std::min(1.0, shared / l.span) + std::min(1.0, shared / f.span)) / 2;
            cost += kTimeWeight * (1 - meeting);
            cost += kApart * std::max(0.0, std::max(l.from, f.from) - std::min(l.to, f.to)) / 1000;
            if (l.letters + f.letters > 0) {
                const double deviation =
                    (f.letters - m_ratio * l.letters) / std::sqrt(kLengthVariance * (l.letters + f.letters) / 2 + 1);
                cost += kLengthWeight * std::min(deviation * deviation / 2, kMostLengthCost);
            }
            m_costs[k] = cost;
        }
    }

    const std::vector<TSentenceBlock>& m_leadBlocks;
    const std::vector<TSentenceBlock>& m_followBlocks;
    const TOrdered& m_lead;
    const TOrdered& m_follow;
    double m_ratio = 1;
    std::array<double, kMoves.size()> m_costs{};
    static constexpr size_t kFollowKept = 64;
    std::array<TSums, kFollowKept> m_followSums{};  // of follow position m_followAt, slot by slot
    std::array<int, kFollowKept> m_followAt{};
    TSums m_leadSums{};  // of the lead position m_leadRow
    int m_leadRow = -1;
};

// The offset by which each follow position moves to cover most of the
// lead's time: per window the best of the offsets tried (the smaller on a
// tie), per position the median of the windows around it.
std::vector<double> CoverOffsets(const TOrdered& lead, const TOrdered& follow)
{
    const size_t m = follow.start.size();
    std::vector<double> result(m, 0);
    if (m == 0 || lead.start.empty())
        return result;
    struct TWindow {
        double middle;
        double offset;
    };
    std::vector<TWindow> windows;
    for (size_t from = 0; from < m; from += kCoverWindow / 2) {
        const size_t to = std::min(m, from + kCoverWindow);
        double best = -1, bestOffset = 0;
        const size_t first = size_t(std::lower_bound(lead.start.begin(), lead.start.end(),
                                                     follow.start[from] - double(kCoverReach) - kLongestLead) -
                                    lead.start.begin());
        const auto tryAround = [&](double around, qint64 reach, qint64 step) {
            for (qint64 k = -reach; k <= reach; k += step) {
                const double d = around + double(k);
                double covered = 0;
                size_t x0 = first;
                for (size_t y = from; y < to; ++y) {
                    const double a = follow.start[y] + d, b = follow.end[y] + d;
                    while (x0 < lead.start.size() && lead.start[x0] < a - kLongestLead)
                        ++x0;
                    for (size_t x = x0; x < lead.start.size() && lead.start[x] < b; ++x)
                        covered += std::max(0.0, std::min(b, lead.end[x]) - std::max(a, lead.start[x]));
                }
                if (covered > best || (covered == best && std::abs(d) < std::abs(bestOffset))) {
                    best = covered;
                    bestOffset = d;
                }
            }
        };
        // Coarse, then fine around the best: the cover changes over the
        // length of a subtitle.
        tryAround(0, kCoverReach, kCoarseCoverStep);
        tryAround(bestOffset, kCoarseCoverStep - kCoverStep, kCoverStep);
        windows.push_back({double(from + to) / 2, bestOffset});
    }
    std::vector<double> near;
    for (size_t j = 0; j < m; ++j) {
        near.clear();
        for (const TWindow& window : windows)
            if (std::abs(window.middle - double(j)) <= kCoverWindow)
                near.push_back(window.offset);
        if (near.empty())
            continue;
        std::sort(near.begin(), near.end());
        // The median; of two middles, their mean.
        const size_t half = near.size() / 2;
        result[j] = near.size() % 2 ? near[half] : (near[half - 1] + near[half]) / 2;
    }
    return result;
}

bool IsSentenceEnd(QChar c)
{
    return c == u'.' || c == u'?' || c == u'!' || c == u':' || c == u'\u3002' || c == u'\uff1f' || c == u'\uff01' ||
        c == u'\u061f';
}

// The line without a speaker's label ("JIMMY:", "MAN 2:"), which subtitles
// for the deaf put before what is said.
QStringView WithoutLabel(QStringView line)
{
    qsizetype k = 0;
    bool upper = false;
    while (k < line.size() &&
           (line[k].isUpper() || line[k].isDigit() || line[k] == u' ' || line[k] == u'.' || line[k] == u'\'' ||
            line[k] == u'#')) {
        upper = upper || line[k].isUpper();
        ++k;
    }
    if (upper && k < line.size() && line[k] == u':')
        return line.mid(k + 1);
    return line;
}

}  // namespace

TSentenceBlock SentenceBlock(qint64 start, qint64 end, const std::vector<QStringView>& lines)
{
    TSentenceBlock block;
    block.start = start;
    block.end = end;
    QString spoken;
    QChar closing;  // a sound cue may go on over lines
    for (const QStringView line : lines) {
        // Tags, ASS overrides and sound cues are not said.
        QString kept;
        for (const QChar c : line) {
            if (!closing.isNull()) {
                if (c == closing)
                    closing = QChar();
                continue;
            }
            if (c == u'<')
                closing = u'>';
            else if (c == u'{')
                closing = u'}';
            else if (c == u'[')
                closing = u']';
            else if (c == u'(')
                closing = u')';
            else if (c == u'*')  // German subtitles for the deaf: * Musik *
                closing = u'*';
            else
                kept += c;
        }
        QStringView text = QStringView(kept).trimmed();
        while (!text.isEmpty() &&
               (text.front() == u'-' || text.front() == u'\u2013' || text.front() == u'\u2014' ||
                text.front() == u'\u266a' || text.front().isSpace()))
            text = text.mid(1);
        text = WithoutLabel(text).trimmed();
        while (!text.isEmpty() && (text.back() == u'\u266a' || text.back().isSpace()))
            text.chop(1);
        if (text.isEmpty())
            continue;
        if (!spoken.isEmpty())
            spoken += u' ';
        spoken += text;
    }
    for (const QChar c : spoken)
        block.letters += c.isLetterOrNumber() ? 1 : 0;
    QStringView head(spoken);
    while (!head.isEmpty() &&
           (head.front() == u' ' || head.front() == u'-' || head.front() == u'\u2013' || head.front() == u'\u2014' ||
            head.front() == u'"' || head.front() == u'\'' || head.front() == u'\u00bf' || head.front() == u'\u00a1' ||
            head.front() == u'\u00ab' || head.front() == u'\u201e' || head.front() == u'\u201c'))
        head = head.mid(1);
    block.continues =
        !head.isEmpty() && (head.front().isLower() || head.startsWith(u"...") || head.front() == u'\u2026');
    block.spoken = block.letters > 0;
    QStringView tail(spoken);
    while (!tail.isEmpty() &&
           (tail.back() == u'"' || tail.back() == u'\'' || tail.back() == u'\u00bb' || tail.back() == u'\u201d' ||
            tail.back() == u'\u2019' || tail.back() == u')' || tail.back() == u'-' || tail.back() == u'\u2013' ||
            tail.back() == u'\u2014' || tail.back().isSpace()))
        tail.chop(1);
    // Trailing off ("...") ends what is said as a full stop does.
    if (!tail.isEmpty() && (IsSentenceEnd(tail.back()) || tail.back() == u'\u2026'))
        block.final = 1;
    return block;
}

std::vector<TSentenceUnit> PairBySentence(const std::vector<TSentenceBlock>& leadInput,
                                          const std::vector<TSentenceBlock>& followInput)
{
    const TOrdered lead = InTimeOrder(leadInput);
    TOrdered follow = InTimeOrder(followInput);
    // A subtitle whose next one goes on with its sentence ends none. In a
    // file where fewer than half the subtitles end with a stop (Chinese
    // often has none), one without says less: with none at all, each
    // subtitle counts as a sentence and the times alone join them.
    const auto ended = [](std::vector<TSentenceBlock> blocks, const TOrdered& order) {
        int spoken = 0, stopped = 0;
        for (const TSentenceBlock& block : blocks) {
            spoken += block.spoken ? 1 : 0;
            stopped += block.spoken && block.final > 0 ? 1 : 0;
        }
        const double share = spoken > 0 ? double(stopped) / spoken : 1;
        if (share < kPunctuated)
            for (TSentenceBlock& block : blocks)
                if (block.spoken && block.final == 0)
                    block.final = float(1 - share / kPunctuated);
        for (size_t k = 0; k + 1 < order.index.size(); ++k)
            if (blocks[size_t(order.index[k + 1])].continues)
                blocks[size_t(order.index[k])].final = 0;
        return blocks;
    };
    const std::vector<TSentenceBlock> leadBlocks = ended(leadInput, lead);
    const std::vector<TSentenceBlock> followBlocks = ended(followInput, follow);
    const std::vector<double> covering = CoverOffsets(lead, follow);
    for (size_t j = 0; j < covering.size(); ++j) {
        follow.start[j] += covering[j];
        follow.end[j] += covering[j];
    }
    TPath path(leadBlocks, followBlocks, lead, follow);
    const std::vector<TBead> beads = path.Cheapest();
    std::vector<TSentenceUnit> units;
    units.reserve(beads.size());
    for (const TBead& bead : beads) {
        TSentenceUnit unit;
        for (int x = bead.lead; x < bead.lead + bead.leadCount; ++x)
            unit.lead.push_back(lead.index[size_t(x)]);
        for (int y = bead.follow; y < bead.follow + bead.followCount; ++y)
            unit.follow.push_back(follow.index[size_t(y)]);
        units.push_back(std::move(unit));
    }
    return units;
}
