// SPDX-License-Identifier: GPL-3.0-or-later
#include "PairByTime.h"
#include "SearchFrom.h"
#include "PaneHelpers.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// "a-b" in a bar list stands for the timing line from a to b seconds.
QString Timed(const QString& bars)
{
    // Turns "1-2" into "00:00:01,000 --> 00:00:02,000" and leaves other lines as they are, so a
    // row can mix the short form with full or malformed timing lines.
    QStringList lines = bars.split(u'|');
    // The anchors make a whole line match or none of it, so text with a dash in it isn't taken for
    // times. Being static, the pattern is compiled once.
    static const QRegularExpression span(QStringLiteral("^(\\d+(?:\\.\\d+)?)-(\\d+(?:\\.\\d+)?)$"));
    for (QString& line : lines) {
        const QRegularExpressionMatch m = span.match(line);
        if (m.hasMatch())
            line = TimingText(qint64(m.captured(1).toDouble() * 1000), qint64(m.captured(2).toDouble() * 1000));
    }
    return lines.join(u'|');
}

// Runs the full path from bar lists to bar list: fill both panes, parse, merge, read back. The two
// sides have different colours, so in the colour form the result shows which side a block came
// from.
QString Merged(const QString& leadBars, const QString& followBars, TMergeForm form, const TTimeMap& map = {})
{
    TPaneLines lead, follow, output(TPaneLines::kUnlimited);
    Fill(lead, Timed(leadBars));
    Fill(follow, Timed(followBars));
    const TTimedBlocks leadBlocks = ParseTimedBlocks(lead), followBlocks = ParseTimedBlocks(follow);
    MergeByTime({lead, leadBlocks, {true, QStringLiteral("#AAAAAA")}},
                {follow, followBlocks, {true, QStringLiteral("#BBBBBB")}}, map, {form, false, {}, nullptr}, output);
    return Bars(output);
}

}  // namespace

// Tests pairing by time from the bottom up: the search it needs, parsing a pane into timed blocks,
// merging two panes, shifting times, and checking whether pairing by number would fit. Bar lists
// stand for panes, with "|" between lines and so "||" for a blank line between blocks.
class TestPairByTime : public QObject {
    Q_OBJECT

private slots:
    void searchFromAHintFindsWhatABinarySearchFinds()
    {
        // Each value, and those between and beyond, from every hint.
        const std::vector<qint64> values{1, 3, 3, 3, 7, 8, 8, 12, 20, 20, 21, 40, 41, 42, 100};
        // 0 lies below the smallest value and 101 above the largest, so both ends of the list can
        // be the answer.
        for (qint64 value = 0; value <= 101; ++value) {
            for (const bool strict : {false, true}) {  // as upper_bound, as lower_bound
                // For the value 3 the two forms must give different places: strict stops at index
                // 1, before the three equal entries, and the other at 4, behind them.
                const auto before = [value, strict](qint64 v) { return strict ? v < value : v <= value; };
                const size_t expected =
                    size_t(std::partition_point(values.begin(), values.end(), before) - values.begin());
                // Hints run past the end as well, since a caller's old hint may lie beyond the
                // list; the result must not depend on it.
                for (size_t hint = 0; hint <= values.size() + 2; ++hint)
                    QCOMPARE(SearchFrom(values, hint, before), expected);
            }
        }
        // With no values the answer is 0, even for a hint of 3 and a test that is true for
        // everything.
        QCOMPARE(SearchFrom(std::vector<qint64>{}, 3, [](qint64) { return true; }), size_t(0));
    }
    void parse_data()
    {
        QTest::addColumn<QString>("bars");
        QTest::addColumn<QString>("blocks");  // start-end:text lines, per block
        QTest::newRow("usual blocks") << "1|1-2|a|b||2|3-4|c|"
                                      << "1000-2000:a,b 3000-4000:c";
        QTest::newRow("lines before the first block begin its text") << "Title|by me||1|1-2|a"
                                                                     << "1000-2000:Title,by me,a";
        // The second timing has a colon where the comma belongs, so it is no timing line, and the
        // 2 above it is then plain text too.
        QTest::newRow("a malformed block stays with the block above")
            << "1|1-2|a||2|00:00:03:000 --> 00:00:04,000|b||3|5-6|c"
            << "1000-2000:a,2,00:00:03:000 --> 00:00:04,000,b "
               "5000-6000:c";
        QTest::newRow("a malformed first block begins the next one's text")
            << "1|00:00:01:000 --> 00:00:02,000|a||2|3-4|b"
            << "3000-4000:1,00:00:01:000 --> 00:00:02,000,a,b";
        // The digits are a decimal fraction, not a count of milliseconds: ",5" is 500 ms and ",25"
        // is 250 ms.
        QTest::newRow("fraction of one digit") << "1|0:0:1,5 --> 0:0:2,25|a"
                                               << "1500-2250:a";
        // The end is raised to the start, so a parsed block never has a negative length.
        QTest::newRow("end before start") << "1|00:00:05,000 --> 00:00:02,000|a"
                                          << "5000-5000:a";
        QTest::newRow("U+FEFF before a timing line")
            << QStringLiteral("\uFEFF 00:00:01,000 --> 00:00:02,000|a") << "1000-2000:a";
        QTest::newRow("a second byte-order mark before the number line")
            << QStringLiteral("\uFEFF1|1-2|a||2|3-4|b") << "1000-2000:a 3000-4000:b";
        QTest::newRow("lines of byte-order marks alone are blank")
            << QStringLiteral("\uFEFF\uFEFF||\uFEFF Title|1|1-2|a") << "1000-2000:Title,a";
        QTest::newRow("text across a blank line") << "1|1-2|a||b||2|3-4|c"
                                                  << "1000-2000:a,b 3000-4000:c";
        QTest::newRow("no number line") << "1-2|a||3-4|b"
                                        << "1000-2000:a 3000-4000:b";
        // The first block has no text but is still kept, as the empty list behind its colon shows.
        QTest::newRow("two timing lines in a row") << "1|1-2|3-4|a"
                                                   << "1000-2000: 3000-4000:a";
        // A line of digits right above a timing line is taken as its number even without a blank
        // line between, so 1999 is lost as text.
        QTest::newRow("digits above a timing line end the text") << "1|1-2|a|1999|3-4|b"
                                                                 << "1000-2000:a 3000-4000:b";
        QTest::newRow("text trimmed") << "1|1-2|  a \t"
                                      << "1000-2000:a";
    }
    void parse()
    {
        QFETCH(QString, bars);
        QFETCH(QString, blocks);
        TPaneLines pane;
        Fill(pane, Timed(bars));
        const TTimedBlocks parsed = ParseTimedBlocks(pane);
        QStringList seen;
        // A block holds no text itself: firstText and textCount mark a run in textLines, whose
        // entries are line numbers in the pane. That lets a block's text skip blank lines and
        // number lines.
        for (const TTimedBlock& block : parsed.blocks) {
            QStringList text;
            for (int k = 0; k < block.textCount; ++k)
                text << TimingView(pane.Get(parsed.textLines[size_t(block.firstText + k)])).toString();
            seen << QStringLiteral("%1-%2:%3").arg(block.start).arg(block.end).arg(text.join(u','));
        }
        QCOMPARE(seen.join(u' '), blocks);
    }

    void merge_data()
    {
        QTest::addColumn<QString>("lead");
        QTest::addColumn<QString>("follow");
        QTest::addColumn<bool>("color");
        QTest::addColumn<QString>("merged");
        QTest::newRow("same timing, plain") << "1|1-2|a||2|3-4|b"
                                            << "1|1-2|x||2|3-4|y" << false << "1|1-2|a|x||2|3-4|b|y|";
        QTest::newRow("a follow block split in two")
            << "1|1-5|a||2|6-8|b"
            << "1|1-3|x||2|3-5|y||3|6-8|z" << false << "1|1-5|a|x|y||2|6-8|b|z|";
        // The overlap is 0.5 s with a (1.5 to 2) and 3 s with b (2 to 5).
        QTest::newRow("one spanning two lead blocks goes to the longer overlap")
            << "1|1-2|a||2|2-6|b"
            << "1|1.5-5|x" << false << "1|1-2|a||2|2-6|b|x|";
        // From 2 to 4 s, x shares 1 s with each of the two lead blocks.
        QTest::newRow("a tie goes to the earlier lead block") << "1|1-3|a||2|3-5|b"
                                                              << "1|2-4|x" << false << "1|1-3|a|x||2|3-5|b|";
        // Ties inside a long follow block: the earliest of the lead blocks it
        // overlaps most, whether it is the first, one within or the last.
        QTest::newRow("a tie with a block within goes to the first")
            << "1|0-1|a||2|2-3|b||3|4-5|c"
            << "1|0-5|x" << false << "1|0-1|a|x||2|2-3|b||3|4-5|c|";
        // The overlaps are 0.1, 1, 1 and 0.1 s, so b and c tie and b comes first.
        QTest::newRow("a tie between blocks within goes to the earlier")
            << "1|0-0.5|a||2|1-2|b||3|3-4|c||4|5-5.2|d"
            << "1|0.4-5.1|x" << false << "1|0-0.5|a||2|1-2|b|x||3|3-4|c||4|5-5.2|d|";
        // The overlaps are 0.1, 1, 0.5, 1 and 0.1 s. The shorter c between them must not make the
        // search give up b for d.
        QTest::newRow("a tie between blocks within, a shorter one between them")
            << "1|0-0.5|a||2|1-2|b||3|2.5-3|c||4|3.5-4.5|d||5|5-5.2|e"
            << "1|0.4-5.1|x" << false << "1|0-0.5|a||2|1-2|b|x||3|2.5-3|c||4|3.5-4.5|d||5|5-5.2|e|";
        // Without any overlap x gets a block of its own, placed by its start, and the lead block
        // behind it is renumbered from 1 to 2.
        QTest::newRow("an orphan before the first lead")
            << "1|10-12|a"
            << "1|1-2|x||2|10-12|y" << false << "1|00:00:01,000 --> 00:00:02,000|x||2|10-12|a|y|";
        QTest::newRow("an orphan after the last lead, coloured") << "1|1-2|a"
                                                                 << "1|5-6|x" << true
                                                                 << "1|1-2|<font color=\"#AAAAAA\">a</font>||"
                                                                    "2|5-6|<font color=\"#BBBBBB\">x</font>|";
        QTest::newRow("equal starts pair as one: the first partner to the first")
            << "1|1-2|a||2|1-3|b"
            << "1|1-2|x" << false << "1|1-2|a|x||2|1-3|b|";
        // All three partners overlap each lead block equally, so the tie rule alone would give
        // them all to a. Lead blocks with the same start are therefore served in turn.
        QTest::newRow("equal starts: partners in order, one each")
            << "1|1-2|a||2|1-2|b||3|1-2|c"
            << "1|1-2|x||2|1-2|y||3|1-2|z" << false << "1|1-2|a|x||2|1-2|b|y||3|1-2|c|z|";
        // x goes to a and y to b, one each. z is left over and joins the last block of the group.
        QTest::newRow("equal starts: the rest to the last")
            << "1|1-2|a||2|1-3|b"
            << "1|1-2|x||2|1.5-2|y||3|2-3|z" << false << "1|1-2|a|x||2|1-3|b|y|z|";
        QTest::newRow("lead out of order is sorted by start") << "1|5-6|a||2|1-2|b"
                                                              << "1|1-2|x||2|5-6|y" << false << "1|1-2|b|x||2|5-6|a|y|";
        // The second follow block has no text, so c gets no empty coloured block beside it.
        QTest::newRow("colour form: two blocks when the partner has text")
            << "1|1-2|a|b||2|3-4|c"
            << "1|1-2|x||2|3-4|" << true
            << "1|1-2|<font color=\"#AAAAAA\">a|b</font>||2|1-2|<font color=\"#BBBBBB\">x</font>||"
               "3|3-4|<font color=\"#AAAAAA\">c</font>|";
        QTest::newRow("colour form: partners' text wrapped as one part")
            << "1|1-5|a"
            << "1|1-2|x||2|3-4|y" << true
            << "1|1-5|<font color=\"#AAAAAA\">a</font>||2|1-5|<font color=\"#BBBBBB\">x|y</font>|";
        // Only the spaces and the U+FEFF around the timing line go; what stands behind the times,
        // here X1:5, belongs to the lead's line and must survive.
        QTest::newRow("timing line as the lead has it, tail kept")
            << QStringLiteral("1| \uFEFF00:00:01,000 --> 00:00:02,000 X1:5 |a") << "1|1-2|x" << false
            << "1|00:00:01,000 --> 00:00:02,000 X1:5|a|x|";
        // By overlap alone x would go to b, with 1 s against 0 for a. As a and b start together
        // they form a group, and its first block is served first.
        QTest::newRow("a lead block of no length pairs with its group") << "1|1-1|a||2|1-2|b"
                                                                        << "1|1-2|x" << false << "1|1-1|a|x||2|1-2|b|";
        QTest::newRow("no follow blocks") << "1|1-2|a"
                                          << "" << false << "1|1-2|a|";
        QTest::newRow("no lead blocks") << ""
                                        << "1|1-2|x" << false << "1|00:00:01,000 --> 00:00:02,000|x|";
    }
    // The expected side goes through Timed as well, so rows may use the short form in all three
    // columns.
    void merge()
    {
        QFETCH(QString, lead);
        QFETCH(QString, follow);
        QFETCH(bool, color);
        QFETCH(QString, merged);
        QCOMPARE(Merged(lead, follow, color ? TMergeForm::Color : TMergeForm::Plain), Timed(merged));
    }

    void mergeWithTimeMap()
    {
        // Follow times are mapped before pairing; an orphan shows its mapped
        // times, none below zero.
        const TTimeMap back{1, 1, -3000, {}};
        // Moved back 3 s, x runs from -1 to 0 s and is written as 0 to 0, while y lands on 1 to 2
        // s and meets a.
        QCOMPARE(Merged("1|1-2|a", "1|2-3|x||2|4-5|y", TMergeForm::Plain, back),
                 Timed("1|00:00:00,000 --> 00:00:00,000|x||2|1-2|a|y|"));
        // Placed at 0 like a lead block starting there, the orphan comes after it.
        QCOMPARE(Merged("1|0-0|a", "1|1-2|x", TMergeForm::Plain, back),
                 Timed("1|0-0|a||2|00:00:00,000 --> 00:00:00,000|x|"));
    }

    void everyLineOnce()
    {
        // Whatever the timings, every lead block appears once and every text
        // line of both panes exactly once.
        QRandomGenerator random(7);
        // The seed is fixed, so a failing round comes up again on the next run.
        for (int round = 0; round < 200; ++round) {
            QStringList leadLines, followLines;
            for (QStringList* lines : {&leadLines, &followLines}) {
                // From 0 to 11 blocks, so empty panes on one or both sides are among the cases.
                const int blocks = int(random.bounded(12));
                for (int b = 0; b < blocks; ++b) {
                    // The starts are not in order, and the length below is drawn from -500 to 3999
                    // ms, so some blocks end before they start.
                    const qint64 start = random.bounded(20'000);
                    *lines << QString::number(b + 1) << TimingText(start, start + random.bounded(-500, 4000));
                    // A block gets 0 to 2 text lines. Each is named by its side and the length the
                    // list has reached, so no name comes twice in a pane.
                    for (int t = int(random.bounded(3)); t > 0; --t)
                        *lines << QStringLiteral("%1%2").arg(lines == &leadLines ? u'L' : u'F').arg(lines->size());
                    *lines << QString();
                }
            }
            const QString out = Merged(leadLines.join(u'|'), followLines.join(u'|'), TMergeForm::Plain);
            // Number and timing lines begin with a digit and blank lines with nothing, so the
            // letters L and F pick out the text.
            QStringList texts;
            for (const QString& line : out.split(u'|'))
                if (line.startsWith(u'L') || line.startsWith(u'F'))
                    texts << line;
            QStringList expected;
            for (const QString& line : leadLines + followLines)
                if (line.startsWith(u'L') || line.startsWith(u'F'))
                    expected << line;
            // Merging changes the order, so both lists are sorted first. Equal sorted lists mean
            // that no line is lost and none is written twice.
            texts.sort();
            expected.sort();
            QCOMPARE(texts, expected);
        }
    }

    void shiftTimings_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("after");
        QTest::newRow("forward") << "1|00:00:01,000 --> 00:00:02,500|a" << qint64(2300)
                                 << "1|00:00:03,300 --> 00:00:04,800|a";
        // The start would be -1000 and stops at 0, while the end moves the full 2 s to 500. The
        // block gets shorter instead of keeping its length.
        QTest::newRow("back, none below zero")
            << "1|00:00:01,000 --> 00:00:02,500|a" << qint64(-2000) << "1|00:00:00,000 --> 00:00:00,500|a";
        // A shifted line is written anew in full form, 1500 + 100 giving 00:00:01,600, but the
        // coordinates behind the times are carried over.
        QTest::newRow("short form, tail kept")
            << "1|0:0:1,5-->0:0:2,0 X1:10 X2:20|a" << qint64(100) << "1|00:00:01,600 --> 00:00:02,100 X1:10 X2:20|a";
        QTest::newRow("behind two U+FEFF") << QStringLiteral("\uFEFF\uFEFF00:00:01,000 --> 00:00:02,000|a")
                                           << qint64(1000) << "00:00:02,000 --> 00:00:03,000|a";
        // A timing has to begin its line, so the one behind "not" is text and keeps its times.
        QTest::newRow("text and numbers untouched")
            << "12|not 00:00:01,000 --> 00:00:02,000" << qint64(1000) << "12|not 00:00:01,000 --> 00:00:02,000";
    }
    void shiftTimings()
    {
        QFETCH(QString, before);
        QFETCH(qint64, ms);
        QFETCH(QString, after);
        TPaneLines pane;
        Fill(pane, before);
        // The pane is changed in place, so it is read again for the comparison.
        ShiftTimings(pane, ms);
        QCOMPARE(Bars(pane), after);
    }

    void numberPairing()
    {
        const std::vector<TTiming> a{{0, 1000}, {2000, 3000}, {4000, 4000}};
        const std::vector<TTiming> b{{500, 1500}, {3000, 3500}, {4000, 4000}, {9000, 9500}};
        // Entries are paired by index: 0 to 1000 meets 500 to 1500, 3000 only touches 3000, and
        // the two at 4000 coincide. The fourth entry of b has no partner and is counted as extra.
        const TNumberPairing pairing = CheckNumberPairing(a, b);
        QCOMPARE(pairing.pairs, 3);
        QCOMPARE(pairing.overlapping, 2);  // touching is not meeting; no length counts as 1 ms
        QCOMPARE(pairing.followExtra, 1);
        QCOMPARE(pairing.leadExtra, 0);
        // With the sides swapped the extra entry has to move to the other count.
        QCOMPARE(CheckNumberPairing(b, a).followExtra, 0);
        QCOMPARE(CheckNumberPairing(b, a).leadExtra, 1);
        QCOMPARE(pairing.mispairedFrom, -1);  // too few pairs to tell
    }

    // from is the index where the mispaired tail begins, or -1 for none, and mispaired counts the
    // pairs apart within it.
    void partialMispairing_data()
    {
        // The follow's pairs: m meeting their lead, then a apart, then b meeting.
        QTest::addColumn<int>("meeting");
        QTest::addColumn<int>("apart");
        QTest::addColumn<int>("meetingAfter");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("mispaired");
        QTest::newRow("all meet") << 100 << 0 << 0 << -1 << 0;
        // Nine in ten from the earliest start: a few meeting pairs before
        // the parting count in.
        QTest::newRow("the last 30 apart") << 100 << 30 << 0 << 97 << 30;
        // From index 99 on, 17 of 18 pairs are apart. One pair earlier it is 17 of 19, below nine
        // in ten, so the tail can't grow beyond 18 pairs.
        QTest::newRow("17 apart are too few") << 100 << 17 << 0 << -1 << 0;
        // From index 98 on, 18 of 20 pairs are apart, exactly nine in ten; from 97 it would be 18
        // of 21.
        QTest::newRow("18 apart and 2 before them are enough") << 100 << 18 << 0 << 98 << 18;
        // The meeting pair is the last one and counts in the tail: 27 of the 30 pairs from index
        // 98 are apart.
        QTest::newRow("one meeting among them") << 100 << 27 << 1 << 98 << 27;
        // From index 100 to the end, 30 of 40 pairs are apart, or three in four, and no other
        // start does better. A tail has to reach the end of the files.
        QTest::newRow("a stretch apart that ends") << 100 << 30 << 10 << -1 << 0;
    }
    void partialMispairing()
    {
        QFETCH(int, meeting);
        QFETCH(int, apart);
        QFETCH(int, meetingAfter);
        QFETCH(int, from);
        QFETCH(int, mispaired);
        std::vector<TTiming> lead, follow;
        for (int k = 0; k < meeting + apart + meetingAfter; ++k) {
            // Lead subtitles last 2 s and come every 5 s. A follow set apart runs from 3 to 4 s
            // after the start, in the gap, so it doesn't meet the next lead subtitle either.
            const qint64 start = k * 5000;
            lead.push_back({start, start + 2000});
            const bool meets = k < meeting || k >= meeting + apart;
            follow.push_back({start + (meets ? 500 : 3000), start + (meets ? 2500 : 4000)});
        }
        const TNumberPairing pairing = CheckNumberPairing(lead, follow);
        QCOMPARE(pairing.mispairedFrom, from);
        QCOMPARE(pairing.mispaired, mispaired);
    }
};

QTEST_APPLESS_MAIN(TestPairByTime)
#include "tst_pairbytime.moc"
