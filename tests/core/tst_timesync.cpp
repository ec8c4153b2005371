// SPDX-License-Identifier: GPL-3.0-or-later
#include "PaneHelpers.h"
#include "TimeSync.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

namespace {

// The blocks of a made-up film of an hour and a quarter: starts 1 to 6 s
// apart, each shown 1 to 3 s; back to back, each ends where the next begins.
std::vector<TTiming> Film(quint32 seed, int blocks = 1000, bool backToBack = false)
{
    QRandomGenerator random(seed);
    std::vector<TTiming> timings;
    qint64 at = 20'000;
    for (int i = 0; i < blocks; ++i) {
        at += 1000 + random.bounded(5000);
        timings.push_back({at, at + 1000 + random.bounded(2000)});
    }
    if (backToBack)
        for (size_t i = 0; i + 1 < timings.size(); ++i)
            timings[i].end = timings[i + 1].start;
    return timings;
}

TTimedBlocks BlocksOf(const std::vector<TTiming>& timings)
{
    TTimedBlocks blocks;
    for (const TTiming& t : timings)
        blocks.blocks.push_back({t.start, t.end, 0, 0, 0});
    return blocks;
}

// A follow file made from the lead's blocks: each kept block's time, as the
// distortion moves it, and its true time in the lead.
struct TDistorted {
    std::vector<TTiming> blocks;
    std::vector<qint64> truth;  // the lead start each block stands for; -1 for a block made up
};

struct TDistortion {
    qint64 p = 1, q = 1;     // times scaled by p / q
    qint64 shift = 0;        // then moved
    qint64 breakAt = -1;     // from this lead time on ...
    qint64 breakShift = 0;   // ... moved this much more
    qint64 breakAt2 = -1;    // and from this one on ...
    qint64 breakShift2 = 0;  // ... this much more again
    qint64 cutBefore = 0;    // blocks before this lead time are missing
    int dropEvery = 0;       // every n-th block missing
    int insertEvery = 0;     // a made-up block after every n-th
};

TDistorted Distorted(const std::vector<TTiming>& lead, const TDistortion& how)
{
    TDistorted follow;
    QRandomGenerator random(99);
    for (size_t i = 0; i < lead.size(); ++i) {
        const TTiming& t = lead[i];
        if (t.start < how.cutBefore || (how.dropEvery > 0 && i % size_t(how.dropEvery) == 1))
            continue;
        qint64 shift = how.shift;
        if (how.breakAt >= 0 && t.start >= how.breakAt)
            shift += how.breakShift;
        if (how.breakAt2 >= 0 && t.start >= how.breakAt2)
            shift += how.breakShift2;
        const auto move = [&](qint64 time) { return time * how.p / how.q + shift; };
        if (move(t.start) < 0)
            continue;  // before the film's start: not in the file
        follow.blocks.push_back({move(t.start), move(t.end)});
        follow.truth.push_back(t.start);
        if (how.insertEvery > 0 && i % size_t(how.insertEvery) == 0) {
            const qint64 at = move(t.start) + 500 + random.bounded(3000);
            follow.blocks.push_back({at, at + 1200});
            follow.truth.push_back(-1);
        }
    }
    return follow;
}

// The median distance of the mapped starts from the true ones, over the
// blocks whose truth lies in [from, to).
qint64 MedianError(const TDistorted& follow, const TTimeMap& map, qint64 from, qint64 to)
{
    std::vector<qint64> errors;
    for (size_t j = 0; j < follow.blocks.size(); ++j)
        if (follow.truth[j] >= from && follow.truth[j] < to)
            errors.push_back(std::abs(map.Map(follow.blocks[j].start) - follow.truth[j]));
    if (errors.empty())
        return 0;
    std::nth_element(errors.begin(), errors.begin() + qsizetype(errors.size() / 2), errors.end());
    return errors[errors.size() / 2];
}

}  // namespace

Q_DECLARE_METATYPE(TDistortion)
Q_DECLARE_METATYPE(TTimeMap)

class TestTimeSync : public QObject {
    Q_OBJECT

private slots:
    void sync_data()
    {
        QTest::addColumn<TDistortion>("how");
        QTest::addColumn<bool>("backToBack");
        QTest::addColumn<QString>("found");  // the map's description
        const auto shifted = [](qint64 shift) {
            TDistortion how;
            how.shift = shift;
            return how;
        };
        for (const qint64 shift : {4000, -4000, 61'000, -90'000, 300'000, -900'000, 900'000, 300, 80})
            QTest::newRow(qPrintable(QStringLiteral("shifted by %1 ms").arg(shift)))
                << shifted(shift) << false << DescribeTimeMap({1, 1, -shift, {}});
        const struct {
            qint64 p, q;
            const char* name;
        } ratios[] = {{2997, 3125, "25/23.976"}, {3125, 2997, "23.976/25"}, {24, 25, "25/24"},
                      {25, 24, "24/25"},         {999, 1000, "24/23.976"},  {1000, 999, "23.976/24"}};
        for (const auto& ratio : ratios) {
            TDistortion how;
            how.p = ratio.p;
            how.q = ratio.q;
            how.shift = -70'000;
            QTest::newRow(qPrintable(QStringLiteral("stretched to %1 and shifted by -70 s").arg(ratio.name)))
                << how << false << QStringLiteral("scaled %1 and shifted").arg(ratio.name);
        }
        QTest::newRow("back to back, shifted by 4 s") << shifted(4000) << true << "shifted by -4.000 s";
        TDistortion dropped = shifted(2500);
        dropped.dropEvery = 5;
        QTest::newRow("a fifth of the blocks dropped") << dropped << false << "shifted by -2.500 s";
        TDistortion inserted = shifted(-1200);
        inserted.insertEvery = 3;
        QTest::newRow("a third more blocks made up") << inserted << false << "shifted by +1.200 s";
        TDistortion intro = shifted(-600'000);
        intro.cutBefore = 600'000;
        QTest::newRow("a cut intro") << intro << false << "shifted by +600.000 s";
        TDistortion oneBreak;
        oneBreak.breakAt = 2'000'000;
        oneBreak.breakShift = 3500;
        QTest::newRow("an ad break") << oneBreak << false << "shifted by +0.000 s, and from";
        TDistortion twoBreaks = shifted(1000);
        twoBreaks.breakAt = 1'500'000;
        twoBreaks.breakShift = 30'000;
        twoBreaks.breakAt2 = 3'200'000;
        twoBreaks.breakShift2 = -12'000;
        QTest::newRow("two ad breaks") << twoBreaks << false << "shifted by -1.000 s, and from";
    }
    void sync()
    {
        QFETCH(TDistortion, how);
        QFETCH(bool, backToBack);
        QFETCH(QString, found);
        const std::vector<TTiming> lead = Film(11, 1000, backToBack);
        std::vector<TTiming> timing = lead;
        if (backToBack) {
            const std::vector<TTiming> own = Film(11, 1000, true);
            timing = own;
        }
        const TDistorted follow = Distorted(timing, how);
        TSyncFigures figures;
        const auto map = FindSync(BlocksOf(lead), BlocksOf(follow.blocks), &figures);
        QVERIFY2(map.has_value(), qPrintable(QStringLiteral("score %1, z %2").arg(figures.score).arg(figures.z)));
        QVERIFY2(DescribeTimeMap(*map).startsWith(found), qPrintable(DescribeTimeMap(*map)));
        // Each stretch between breaks lands on the lead's starts.
        const qint64 cuts[] = {0, how.breakAt >= 0 ? how.breakAt : kLatestTime,
                               how.breakAt2 >= 0 ? how.breakAt2 : kLatestTime, kLatestTime};
        for (int k = 0; k < 3; ++k)
            QVERIFY2(MedianError(follow, *map, cuts[k], cuts[k + 1]) <= 100, qPrintable(DescribeTimeMap(*map)));
        const int parts = 1 + (how.breakAt >= 0) + (how.breakAt2 >= 0);
        QCOMPARE(int(map->parts.size()) + 1, parts);
    }

    void inTimeAlready()
    {
        // Found, with nothing to move: the merge comes out as without sync.
        const std::vector<TTiming> lead = Film(11);
        const auto map = FindSync(BlocksOf(lead), BlocksOf(lead));
        QVERIFY(map.has_value());
        QVERIFY(map->IsIdentity());
    }

    void translationsTimedApart_data()
    {
        QTest::addColumn<qint64>("p");
        QTest::addColumn<qint64>("q");
        QTest::addColumn<qint64>("shift");
        QTest::addColumn<QString>("found");
        QTest::newRow("a PAL pair a minute later")
            << qint64(2997) << qint64(3125) << qint64(61'000) << "scaled 25/23.976 and shifted by -6";
        QTest::newRow("within a second") << qint64(1) << qint64(1) << qint64(400) << "";
        QTest::newRow("a few seconds apart") << qint64(1) << qint64(1) << qint64(-3500) << "shifted by +3.";
    }
    void translationsTimedApart()
    {
        // A translation timed on its own: every start and end some 100 to
        // 700 ms off the lead's, and a fifth of the subtitles joined to the
        // next, so that starts seldom meet; then scaled and shifted.
        QFETCH(qint64, p);
        QFETCH(qint64, q);
        QFETCH(qint64, shift);
        QFETCH(QString, found);
        const std::vector<TTiming> lead = Film(11);
        QRandomGenerator random(3);
        const auto off = [&] { return qint64(random.bounded(100, 700)) * (random.bounded(2) ? 1 : -1); };
        TDistorted follow;
        for (size_t i = 0; i < lead.size(); ++i) {
            TTiming t{lead[i].start + off(), lead[i].end + off()};
            if (i % 5 == 0 && i + 1 < lead.size())
                t.end = lead[++i].end + off();
            const auto move = [&](qint64 time) { return time * p / q + shift; };
            follow.blocks.push_back({move(t.start), std::max(move(t.start), move(t.end))});
            follow.truth.push_back(t.start);
        }
        TSyncFigures figures;
        const auto map = FindSync(BlocksOf(lead), BlocksOf(follow.blocks), &figures);
        QVERIFY2(map.has_value(), qPrintable(QStringLiteral("score %1, z %2").arg(figures.score).arg(figures.z)));
        // Within a second, none or a small shift: never a refusal.
        QVERIFY2(DescribeTimeMap(*map).startsWith(found), qPrintable(DescribeTimeMap(*map)));
        QVERIFY2(map->parts.empty(), qPrintable(DescribeTimeMap(*map)));
        QVERIFY2(MedianError(follow, *map, 0, kLatestTime) <= 500, qPrintable(DescribeTimeMap(*map)));
    }

    void refusesWhatDoesNotMatch_data()
    {
        QTest::addColumn<quint32>("other");
        QTest::addColumn<int>("blocks");
        for (quint32 seed = 12; seed < 18; ++seed)
            QTest::newRow(qPrintable(QStringLiteral("another film, seed %1").arg(seed))) << seed << 1000;
        QTest::newRow("ten blocks of one film") << quint32(11) << 10;
    }
    void refusesWhatDoesNotMatch()
    {
        // A different film, and a file too short to tell from chance, get no
        // sync.
        QFETCH(quint32, other);
        QFETCH(int, blocks);
        const std::vector<TTiming> lead = Film(11, blocks);
        TDistortion how;
        how.shift = 2000;
        const std::vector<TTiming> follow = other == 11 ? Distorted(lead, how).blocks : Film(other, blocks);
        TSyncFigures figures;
        QVERIFY2(!FindSync(BlocksOf(lead), BlocksOf(follow), &figures).has_value(),
                 qPrintable(QStringLiteral("score %1, z %2").arg(figures.score).arg(figures.z)));
    }

    void tinyFilesEndWell()
    {
        // Files of a few blocks, equal starts and no length among them: the
        // sync ends (the sanitized build tells a fault) and mostly refuses.
        QRandomGenerator random(5);
        for (int round = 0; round < 2000; ++round) {
            std::vector<TTiming> lead, follow;
            for (std::vector<TTiming>* blocks : {&lead, &follow})
                for (int b = int(random.bounded(6)); b > 0; --b) {
                    const qint64 start = random.bounded(4) * 1000;
                    blocks->push_back({start, start + random.bounded(3) * 500});
                }
            const auto map = FindSync(BlocksOf(lead), BlocksOf(follow));
            if (map)
                QVERIFY(std::is_sorted(map->parts.begin(), map->parts.end(),
                                       [](const TTimePart& a, const TTimePart& b) { return a.from < b.from; }));
        }
    }

    void nothingToGoBy()
    {
        const std::vector<TTiming> lead = Film(11);
        QVERIFY(!FindSync(BlocksOf(lead), TTimedBlocks{}).has_value());
        QVERIFY(!FindSync(TTimedBlocks{}, BlocksOf(lead)).has_value());
    }

    void describeTimeMap_data()
    {
        QTest::addColumn<TTimeMap>("map");
        QTest::addColumn<QString>("text");
        QTest::newRow("a shift") << TTimeMap{1, 1, 2314, {}} << "shifted by +2.314 s";
        QTest::newRow("back") << TTimeMap{1, 1, -300, {}} << "shifted by -0.300 s";
        QTest::newRow("a ratio") << TTimeMap{3125, 2997, -300, {}} << "scaled 25/23.976 and shifted by -0.300 s";
        QTest::newRow("three parts") << TTimeMap{1, 1, -41, {{2'467'250, -3458}, {3'600'000, 12'000}}}
                                     << "shifted by -0.041 s, and from 00:41:07,250 on by -3.458 s, and from "
                                        "01:00:00,000 on by +12.000 s";
    }
    void describeTimeMap()
    {
        QFETCH(TTimeMap, map);
        QFETCH(QString, text);
        QCOMPARE(DescribeTimeMap(map), text);
    }

    void partsMapByTheirOwnStart()
    {
        const TTimeMap map{1, 1, 100, {{5000, -200}}};
        QCOMPARE(map.Map(4999), qint64(5099));
        QCOMPARE(map.Map(5000), qint64(4800));
        // A block's end moves with its start's part.
        QCOMPARE(map.Map(4000, 6000).end, qint64(6100));
    }
};

QTEST_APPLESS_MAIN(TestTimeSync)
#include "tst_timesync.moc"
