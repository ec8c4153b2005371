// SPDX-License-Identifier: GPL-3.0-or-later
#include "MergeBySentence.h"

#include "PairBySentence.h"
#include "PartWriter.h"

#include <algorithm>

namespace {

// Both sides become sentence blocks, which PairBySentence groups into units; the units are then
// timed, sorted, joined where their timings match and handed one by one to a pair writer. Blocks
// and units are tied together by position alone: block k here must stay subtitle k of its side,
// since units carry these indices through to the writer. Only the follow's times go through a map;
// the lead passes null and keeps its own.
std::vector<TSentenceBlock> SentenceBlocks(const TTimedSide& side, const TTimeMap* map)
{
    std::vector<TSentenceBlock> blocks;
    blocks.reserve(side.blocks.blocks.size());
    std::vector<QStringView> lines;
    for (const TTimedBlock& block : side.blocks.blocks) {
        lines.clear();
        for (int k = 0; k < block.textCount; ++k)
            lines.push_back(TextLine(side.pane, side.blocks, block, k));
        const TTiming timing = map ? map->Map(block.start, block.end) : TTiming{block.start, block.end};
        blocks.push_back(SentenceBlock(timing.start, timing.end, lines));
    }
    return blocks;
}

struct TPlacedUnit {
    qint64 start;
    qint64 end;
    TSentenceUnit members;
};

// The units timed, in time order; those with one timing made one.
std::vector<TPlacedUnit> Placed(std::vector<TSentenceUnit> units, const std::vector<TSentenceBlock>& lead,
                                const std::vector<TSentenceBlock>& follow)
{
    std::vector<TPlacedUnit> placed;
    placed.reserve(units.size());
    for (TSentenceUnit& unit : units) {
        const bool led = !unit.lead.empty();
        const std::vector<TSentenceBlock>& timed = led ? lead : follow;
        // A unit comes from a move that takes at least one subtitle, so with no lead there is a
        // follow and front() is valid.
        const std::vector<int>& members = led ? unit.lead : unit.follow;
        qint64 start = timed[size_t(members.front())].start, end = timed[size_t(members.front())].end;
        // Members come in order of start, but an earlier one may end last: 1000-5000 with
        // 2000-3000 gives 1000-5000.
        for (const int k : members) {
            start = std::min(start, timed[size_t(k)].start);
            end = std::max(end, timed[size_t(k)].end);
        }
        placed.push_back({start, end, std::move(unit)});
    }
    // The pairing moved the follow's times for its own use, so its order need not be that of the
    // times used here.
    std::stable_sort(placed.begin(), placed.end(), [](const TPlacedUnit& a, const TPlacedUnit& b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
    std::vector<TPlacedUnit> joined;
    for (TPlacedUnit& unit : placed) {
        // Equal timings are neighbours after the sort, so comparing with the last unit is enough.
        // A lone lead and a lone follow, both at 1000-2000, become one pair.
        if (!joined.empty() && joined.back().start == unit.start && joined.back().end == unit.end) {
            TSentenceUnit& into = joined.back().members;
            into.lead.insert(into.lead.end(), unit.members.lead.begin(), unit.members.lead.end());
            into.follow.insert(into.follow.end(), unit.members.follow.begin(), unit.members.follow.end());
        } else {
            joined.push_back(std::move(unit));
        }
    }
    // Back to the order of the blocks, as pairing gave time order and joining appended.
    for (TPlacedUnit& unit : joined) {
        std::sort(unit.members.lead.begin(), unit.members.lead.end());
        std::sort(unit.members.follow.begin(), unit.members.follow.end());
    }
    return joined;
}

}  // namespace

TSentenceMerged MergeBySentence(const TTimedSide& leadSide, const TTimedSide& followSide, const TTimeMap& map,
                                const TTimeWriting& how, TPaneLines& output)
{
    const std::vector<TSentenceBlock> lead = SentenceBlocks(leadSide, nullptr);
    const std::vector<TSentenceBlock> follow = SentenceBlocks(followSide, &map);
    const std::vector<TPlacedUnit> units = Placed(PairBySentence(lead, follow), lead, follow);

    TPairSrtWriter srt(leadSide, followSide, how, output);
    TTimedPairs& writer = how.pairs ? *how.pairs : srt;
    TSentenceMerged result;
    result.units = int(units.size());
    for (const TPlacedUnit& unit : units) {
        const std::vector<int>& leads = unit.members.lead;
        const std::vector<int>& follows = unit.members.follow;
        if (leads.size() > 1 || follows.size() > 1)
            ++result.joining;
        // Counts subtitles, not units: two follows without a lead add 2 here and 1 to joining.
        if (leads.empty())
            result.alone += int(follows.size());
        // A unit of one lead subtitle keeps its timing line as it is.
        if (leads.size() == 1)
            writer.Write(leads, follows, leads[0], QString());
        else
            writer.Write(leads, follows, -1, TimingText(unit.start, unit.end, &result.clamped));
    }
    writer.Finish();
    return result;
}
