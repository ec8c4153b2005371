// SPDX-License-Identifier: GPL-3.0-or-later
#include "MergeBySentence.h"
#include "PairBySentence.h"
#include "PaneHelpers.h"

#include <QRandomGenerator>
#include <QTest>

#include <set>

namespace {

// "a-b text" per subtitle, times in seconds; lines of a text split by '/'.
std::vector<TSentenceBlock> Blocks(const QStringList& subtitles)
{
    // "1.2-3.1 Hallo." becomes a block from 1200 to 3100 ms. The first space ends the times, so
    // later spaces and dashes belong to the text.
    std::vector<TSentenceBlock> blocks;
    for (const QString& subtitle : subtitles) {
        const QString times = subtitle.section(u' ', 0, 0);
        const QStringList texts = subtitle.section(u' ', 1).split(u'/');
        // The views point into texts, so that list must stay alive and unchanged until
        // SentenceBlock has returned.
        std::vector<QStringView> lines(texts.begin(), texts.end());
        blocks.push_back(SentenceBlock(qint64(times.section(u'-', 0, 0).toDouble() * 1000),
                                       qint64(times.section(u'-', 1, 1).toDouble() * 1000), lines));
    }
    return blocks;
}

// The units as "lead indexes:follow indexes", 1-based, e.g. "1:1 2,3:2 :3".
QString Units(const std::vector<TSentenceUnit>& units)
{
    // A side without subtitles leaves its place beside the colon empty, so "2:" is lead subtitle 2
    // alone. The order of the units is part of what a test compares.
    QStringList out;
    for (const TSentenceUnit& unit : units) {
        QStringList lead, follow;
        for (const int k : unit.lead)
            lead << QString::number(k + 1);
        for (const int k : unit.follow)
            follow << QString::number(k + 1);
        out << lead.join(u',') + u':' + follow.join(u',');
    }
    return out.join(u' ');
}

// Every subtitle of both sides in exactly one unit, none over the most.
void CheckEveryOnce(const std::vector<TSentenceUnit>& units, size_t leads, size_t follows)
{
    // The multisets keep duplicates and the sets drop them. If both sizes equal the number of
    // subtitles, no index is missing or repeated: 0, 0, 1 for three subtitles would pass the first
    // count but give only 2 in the set.
    std::multiset<int> lead, follow;
    for (const TSentenceUnit& unit : units) {
        QVERIFY(!unit.lead.empty() || !unit.follow.empty());
        // The limit holds for each side by itself, so a full unit may have kMostInUnit lead and
        // kMostInUnit follow subtitles.
        QVERIFY(int(unit.lead.size()) <= kMostInUnit && int(unit.follow.size()) <= kMostInUnit);
        lead.insert(unit.lead.begin(), unit.lead.end());
        follow.insert(unit.follow.begin(), unit.follow.end());
    }
    QCOMPARE(lead.size(), leads);
    QCOMPARE(follow.size(), follows);
    QCOMPARE(std::set<int>(lead.begin(), lead.end()).size(), leads);
    QCOMPARE(std::set<int>(follow.begin(), follow.end()).size(), follows);
}

}  // namespace

// Tests pairing by sentence in three layers: what is read from one subtitle's text, which
// subtitles then form a unit, and how the units are written with one timing. Hand-made rows fix
// exact units, while random input is checked only for the rule that every subtitle lands in
// exactly one unit.
class TestPairBySentence : public QObject {
    Q_OBJECT

private slots:
    // letters counts what is spoken, without spaces, punctuation, tags or cues; final is 1 when
    // the text ends a sentence and 0 when it goes on.
    void readsTheSpokenText_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("letters");
        QTest::addColumn<float>("final");
        QTest::newRow("a sentence") << "I know." << 5 << 1.0f;
        // The stop is found behind the closing quote. The letters are 2 + 4 + 3.
        QTest::newRow("a question in quotes") << "He said, \"Why?\"" << 9 << 1.0f;
        QTest::newRow("going on") << "When you learn how to serve," << 22 << 0.0f;
        // Dots count as an end at this stage, where only one subtitle is known. The pairing can
        // still overrule them by looking at the next one.
        QTest::newRow("trailing off") << "You probably..." << 11 << 1.0f;
        QTest::newRow("a sound cue only") << "[door slams]" << 0 << 0.0f;
        QTest::newRow("a cue, a label and tags") << "[sighs] JIMMY: <i>Fine.</i>" << 4 << 1.0f;
        QTest::newRow("a dialogue dash and a song") << "- \u266a la la \u266a" << 4 << 0.0f;
        // The cue behind the second dash is dropped, so the full stop after the name decides
        // final. The accented letter counts as one of the 7.
        QTest::newRow("a cue after the last dash") << "-Beyonc\u00e9. -[Darby laughs]" << 7 << 1.0f;
        QTest::newRow("a cue between stars") << "Hey. * music stops *" << 3 << 1.0f;
        // A colon at the end closes a sentence and must not turn the words before it into a
        // speaker label, as it does for JIMMY above. The apostrophe isn't counted: 6 + 1 + 4 + 3 +
        // 2 letters.
        QTest::newRow("a colon") << "There's a word for it:" << 16 << 1.0f;
        QTest::newRow("Chinese full stop") << "\u6211\u77e5\u9053\u3002" << 3 << 1.0f;
    }
    void readsTheSpokenText()
    {
        QFETCH(QString, line);
        QFETCH(int, letters);
        QFETCH(float, final);
        const TSentenceBlock block = SentenceBlock(0, 1000, {QStringView(line)});
        QCOMPARE(block.letters, letters);
        QCOMPARE(block.final, final);
        QCOMPARE(block.spoken, letters > 0);
    }

    void units_data()
    {
        QTest::addColumn<QStringList>("lead");
        QTest::addColumn<QStringList>("follow");
        QTest::addColumn<QString>("units");
        QTest::newRow("one by one") << QStringList{"1-3 Hello.", "4-6 Goodbye."}
                                    << QStringList{"1.2-3.1 Hallo.", "4.1-5.8 Auf Wiedersehen."} << "1:1 2:2";
        // Follow subtitle 2 ends in a comma, so its sentence runs on into 3, and both lie within
        // lead subtitle 2, from 4 to 8 s.
        QTest::newRow("one subtitle split in two in the other language")
            << QStringList{"1-3 Hello.", "4-8 When you learn how to serve,/you are welcome here.", "9-11 Good."}
            << QStringList{"1-3 Hallo.", "4.1-5.9 Lern zu dienen,", "6-8 und du bist willkommen.", "9-11 Gut."}
            << "1:1 2:2,3 3:4";
        // The same from the other side: lead subtitle 2 has no stop, so it joins 3, and the one
        // follow subtitle from 4.2 to 8.1 s covers both.
        QTest::newRow("two subtitles joined into one")
            << QStringList{"1-3 Hello.", "4-5.9 I keep thinking", "6-8 something will come to me.", "9-11 Good."}
            << QStringList{"1-3 Hallo.", "4.2-8.1 Mir f\u00e4llt bestimmt etwas ein.", "9-11 Gut."} << "1:1 2,3:2 4:3";
        // "..." ends a sentence, unless the next subtitle goes on in lower case.
        QTest::newRow("a sentence going on after dots")
            << QStringList{"1-3 Hello.", "4-6 You will have a home...", "6.1-8 until the day you die.", "9-11 Good."}
            << QStringList{"1-3 Hallo.", "4-6 Du hast ein Zuhause...", "6.1-8 Bis an dein Lebensende.", "9-11 Gut."}
            << "1:1 2,3:2,3 4:4";
        QTest::newRow("dots that end one")
            << QStringList{"1-3 Hello.", "4-6 You will have a home...", "6.1-8 Until the day you die.", "9-11 Good."}
            << QStringList{"1-3 Hallo.", "4-6 Du hast ein Zuhause...", "6.1-8 Bis an dein Lebensende.", "9-11 Gut."}
            << "1:1 2:2 3:3 4:4";
        // Without stops in a file, its subtitles' ends tell nothing: the
        // times pair them one by one.
        QTest::newRow("files without stops")
            << QStringList{"1-3 Very pretty", "4-6 Everybody", "7-9 Sorry to you", "10-12 It will be soon"}
            << QStringList{"1-3 \u597d\u6f02\u4eae", "4-6 \u5404\u4f4d", "7-9 \u62c5\u6401", "10-12 \u5f88\u5feb"}
            << "1:1 2:2 3:3 4:4";
        // Two sentences a long pause apart stay apart, though the other
        // file holds them in one subtitle over the pause.
        QTest::newRow("two sentences a long pause apart")
            << QStringList{"1-3 Hello.", "11-13 Goodbye.", "20-22 Yes."}
            << QStringList{"1-12 Hallo und tsch\u00fcss.", "20-22 Ja."} << "1:1 2: 3:2";
        QTest::newRow("a subtitle with no counterpart")
            << QStringList{"1-3 Hello.", "10-12 Anyone here?", "20-22 Goodbye."}
            << QStringList{"1-3 Hallo.", "20-22 Auf Wiedersehen."} << "1:1 2: 3:2";
        // The cue is only 0.2 s from either neighbour, yet it joins neither, as it has no spoken
        // text.
        QTest::newRow("a sound cue stands alone") << QStringList{"1-3 Hello.", "3.2-3.8 [door slams]", "4-6 Goodbye."}
                                                  << QStringList{"1-3 Hallo.", "4-6 Auf Wiedersehen."} << "1:1 2: 3:2";
        // Six subtitles a side, one sentence, its two halves a second apart:
        // it is cut there, where the links are weakest.
        QTest::newRow("a chain cut at its weakest link")
            << QStringList{"1-2.9 one", "3-4.9 two", "5-6.9 three,", "8-9.9 four", "10-11.9 five", "12-13.9 six."}
            << QStringList{"1.5-3.4 eins",  "3.5-5.4 zwei",        "5.5-6.9 drei,",
                           "8.5-10.4 vier", "10.5-12.4 f\u00fcnf", "12.5-13.9 sechs."}
            << "1,2,3:1,2,3 4,5,6:4,5,6";
    }
    void units()
    {
        QFETCH(QStringList, lead);
        QFETCH(QStringList, follow);
        QFETCH(QString, units);
        const std::vector<TSentenceUnit> found = PairBySentence(Blocks(lead), Blocks(follow));
        QCOMPARE(Units(found), units);
    }

    void oddInputEndsWell_data()
    {
        QTest::addColumn<int>("leads");
        QTest::addColumn<int>("follows");
        QTest::addColumn<int>("kind");  // 0 random, 1 all at one time, 2 out of order, 3 a long gap
        QTest::newRow("no follow subtitles") << 5 << 0 << 0;
        QTest::newRow("no lead subtitles") << 0 << 5 << 0;
        QTest::newRow("nothing") << 0 << 0 << 0;
        QTest::newRow("one subtitle each") << 1 << 1 << 0;
        // All starts and ends are 0 here, so neither order nor overlap can tell the subtitles
        // apart.
        QTest::newRow("all at one time") << 40 << 30 << 1;
        QTest::newRow("times out of order") << 200 << 150 << 2;
        // The lead ends within six minutes, as 100 steps are under 3.5 s each, while the follow
        // starts at five hours. No two subtitles come near each other.
        QTest::newRow("hours between the files") << 100 << 300 << 3;
    }
    void oddInputEndsWell()
    {
        QFETCH(int, leads);
        QFETCH(int, follows);
        QFETCH(int, kind);
        // The fixed seed gives the same input on every run, so a failure can be repeated.
        QRandomGenerator random(7);
        const auto make = [&](int count, qint64 from) {
            std::vector<TSentenceBlock> blocks;
            qint64 at = from;
            for (int i = 0; i < count; ++i) {
                at += kind == 1 ? 0 : 500 + random.bounded(3000);
                const qint64 start = kind == 2 ? random.bounded(600'000) : at;
                TSentenceBlock block;
                // The fields are set directly, without going through SentenceBlock, so spoken has
                // to be kept in step with letters by hand. A block with 0 letters plays the part
                // of a sound cue.
                block.start = start;
                block.end = start + (kind == 1 ? 0 : 800 + random.bounded(2000));
                block.letters = int(random.bounded(60));
                block.spoken = block.letters > 0;
                block.final = random.bounded(2) ? 1.0f : 0.0f;
                blocks.push_back(block);
            }
            return blocks;
        };
        const auto lead = make(leads, 0);
        const auto follow = make(follows, kind == 3 ? 5 * 3600 * 1000 : 0);
        // There is no right pairing for random input, so only the rules that hold for any result
        // are checked.
        CheckEveryOnce(PairBySentence(lead, follow), size_t(leads), size_t(follows));
    }

    void writesUnitsWithOneTiming_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<bool>("followFirst");
        QTest::addColumn<QString>("bars");
        // The second unit joins lead subtitles 4 to 5.9 s and 6 to 8 s, hence 4 to 8 s. The last
        // has no lead, so its own 28 to 29 s is moved by the 2 s of the map to 30 to 31 s.
        QTest::newRow("plain")
            << int(TMergeForm::Plain) << false
            << "1|00:00:01,000 --> 00:00:03,000|Hello.|Hallo.||"
               "2|00:00:04,000 --> 00:00:08,000|I keep thinking|it will come.|Es f\u00e4llt mir ein.||"
               "3|00:00:20,000 --> 00:00:22,000|Anyone?||"
               "4|00:00:30,000 --> 00:00:31,000|Tsch\u00fcss.|";
        // In colour a unit becomes one block per side, both with the unit's timing. Four units
        // give six blocks, as two of them have only one side, and the numbers run on over all
        // blocks.
        QTest::newRow("colour, follow first")
            << int(TMergeForm::Color) << true
            << "1|00:00:01,000 --> 00:00:03,000|<font color=\"#BBBBBB\">Hallo.</font>||"
               "2|00:00:01,000 --> 00:00:03,000|<font color=\"#AAAAAA\">Hello.</font>||"
               "3|00:00:04,000 --> 00:00:08,000|<font color=\"#BBBBBB\">Es f\u00e4llt mir ein.</font>||"
               "4|00:00:04,000 --> 00:00:08,000|<font color=\"#AAAAAA\">I keep thinking|it will come.</font>||"
               "5|00:00:20,000 --> 00:00:22,000|<font color=\"#AAAAAA\">Anyone?</font>||"
               "6|00:00:30,000 --> 00:00:31,000|<font color=\"#BBBBBB\">Tsch\u00fcss.</font>|";
    }
    void writesUnitsWithOneTiming()
    {
        // A unit is timed by its lead subtitles, first start to last end; a
        // follow subtitle alone by its own time, mapped (here 2 s on).
        QFETCH(int, form);
        QFETCH(bool, followFirst);
        QFETCH(QString, bars);
        TPaneLines lead, follow, output(TPaneLines::kUnlimited);
        Fill(lead,
             "1|00:00:01,000 --> 00:00:03,000|Hello.||"
             "2|00:00:04,000 --> 00:00:05,900|I keep thinking||"
             "3|00:00:06,000 --> 00:00:08,000|it will come.||"
             "4|00:00:20,000 --> 00:00:22,000|Anyone?");
        Fill(follow,
             "1|00:00:00,000 --> 00:00:02,000|Hallo.||"
             "2|00:00:03,000 --> 00:00:06,000|Es f\u00e4llt mir ein.||"
             "3|00:00:28,000 --> 00:00:29,000|Tsch\u00fcss.");
        // The parsed blocks refer to text by line number in their pane, so both are passed on
        // together and the panes must not change in between.
        const TTimedBlocks leadBlocks = ParseTimedBlocks(lead), followBlocks = ParseTimedBlocks(follow);
        const TSentenceMerged merged =
            MergeBySentence({lead, leadBlocks, {true, QStringLiteral("#AAAAAA")}},
                            {follow, followBlocks, {true, QStringLiteral("#BBBBBB")}}, TTimeMap{1, 1, 2000, {}},
                            {TMergeForm(form), followFirst, {}}, output);
        QCOMPARE(Bars(output), bars);
        // The four units are the greeting pair, the joined pair and two with one side only.
        // joining counts the one with two lead subtitles, and alone comes to 1 although two units
        // are one-sided.
        QCOMPARE(merged.units, 4);
        QCOMPARE(merged.joining, 1);
        QCOMPARE(merged.alone, 1);
    }
};

QTEST_APPLESS_MAIN(TestPairBySentence)
#include "tst_pairbysentence.moc"
