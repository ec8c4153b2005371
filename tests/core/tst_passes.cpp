// SPDX-License-Identifier: GPL-3.0-or-later
#include "Errors.h"
#include "PaneHelpers.h"
#include "TimedBlocks.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// Records every place of the merge frame; progress texts are folded into one
// entry per run of the same prefix so that the order stays readable.
class TRecordingHost : public TMergeHost {
public:
    // Calls are folded by comparing with the last entry in calls, so a recorded call of another
    // kind between two progress runs starts a new entry even for the same prefix. The number is
    // left out of calls; lastProgress keeps the full text, such as "Step 3: 2", for tests that
    // check how far a pass counted.
    void Progress(QStringView prefix, qint64 number) override
    {
        lastProgress = prefix.toString() + QString::number(number);
        const QString entry = QStringLiteral("progress ") + prefix.toString().trimmed();
        if (calls.isEmpty() || calls.back() != entry)
            calls << entry;
    }
    void SetBusyCursor(bool busy) override { calls << (busy ? "busy on" : "busy off"); }
    void ProcessMessages() override { calls << QStringLiteral("messages"); }
    // The pane value counts from 0, so one is added to make the log read "lock 1" to "lock 3".
    void LockPane(TPaneId pane) override { calls << QStringLiteral("lock %1").arg(int(pane) + 1); }
    void ReleasePane(TPaneId pane) override { calls << QStringLiteral("release %1").arg(int(pane) + 1); }
    bool ByNumberTicked() override
    {
        calls << QStringLiteral("read CheckBox1");
        return byNumber;
    }
    void UntickByNumber() override
    {
        // The flag is cleared as well as logged, so a test can check afterwards that the merge
        // left the box unticked.
        calls << QStringLiteral("untick CheckBox1");
        byNumber = false;
    }
    TColorSettings ColorSettings() override
    {
        calls << QStringLiteral("read colours");
        return colors;
    }

    // Ticked by default, which makes BuildNewSrt renumber both inputs first. Tests that need the
    // inputs left as loaded must set this to false before the call.
    bool byNumber = true;
    TColorSettings colors{{false, QStringLiteral("#FFFF80")}, {false, QStringLiteral("#FFFFFF")}};
    QStringList calls;
    QString lastProgress;
};

const QString kYellow = QStringLiteral("#FFFF80");
const QString kWhite = QStringLiteral("#FFFFFF");

}  // namespace

// Tests of the renumbering, merging and joining passes. Small cases are written on one line with
// "|" between pane lines; Fill turns such text into a pane and Bars turns a pane back into it for
// comparison. Larger cases load fixture files. A slot ending in _data supplies the rows that the
// slot of the same name then runs through one by one.
class TestPasses : public QObject {
    Q_OBJECT

private slots:
    void renumberExample()
    {
        TPaneLines pane;
        LoadSubtitleFile(DataFile("renumber-example.before.srt"), pane);
        QCOMPARE(pane.Count(), 12);
        TRecordingProgress progress;
        RenumberBlocks(pane, kRenumberPrefix1, progress);
        QCOMPARE(Lines(pane), FixtureLines("renumber-example.after.srt"));
        QStringList expected;
        for (int n : {1, 1, 2, 3, 4, 5, 5, 6, 7, 8, 9, 11})  // the kept timing line is stepped over
            expected << QStringLiteral("Step 1: %1").arg(n);
        QCOMPARE(progress.texts, expected);

        // A renumbered pane stays as it is.
        const QStringList once = Lines(pane);
        RenumberBlocks(pane, kRenumberPrefix1, progress);
        QCOMPARE(Lines(pane), once);
    }

    void renumber_data()
    {
        // "T" stands for a timing line, "F" for a timing line after two U+FEFF.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("empty pane") << ""
                                    << "";
        // A pane of nothing but blank lines ends up empty, whereas a blank run after a block, as
        // in the row "blanks at the end", shrinks to a single blank line.
        QTest::newRow("blank lines only") << " |\t||"
                                          << "";
        QTest::newRow("single line: a title") << "x"
                                              << "x";
        QTest::newRow("blanks at the end") << "1|T|a|||  |"
                                           << "1|T|a|";
        QTest::newRow("blanks around digits") << " 1 |T|a||2|T|b"
                                              << "1|T|a||2|T|b";
        QTest::newRow("starts at five, gaps, repeats") << "5|T|a||9|T|b||9|T|c"
                                                       << "1|T|a||2|T|b||3|T|c";
        // Without a blank line before it, 7 counts as text of block 1 although a timing line
        // follows. It therefore keeps its value and uses up no number, and the 9 becomes 2, not 3.
        QTest::newRow("no blank between blocks") << "1|T|a|7|T|b||9|T|c"
                                                 << "1|T|a|7|T|b||2|T|c";
        // A line of spaces counts as blank when blocks are told apart, but it keeps its spaces in
        // the result.
        QTest::newRow("line of spaces ends a block") << "1|T|a|   |8|T|b"
                                                     << "1|T|a|   |2|T|b";
        // A timing line standing where a number is due is not overwritten: the number goes in
        // above it as a new line.
        QTest::newRow("number missing at the start") << "T|a||2|T|b"
                                                     << "1|T|a||2|T|b";
        QTest::newRow("number missing in the middle") << "1|T|a||T|b||3|T|c"
                                                      << "1|T|a||2|T|b||3|T|c";
        QTest::newRow("number missing at the end") << "1|T|a||T|b"
                                                   << "1|T|a||2|T|b";
        QTest::newRow("no numbers at all") << "T|a||T|b||T|c|"
                                           << "1|T|a||2|T|b||3|T|c|";
        // No timing line comes after "b", so the blank line above it does not end the block and is
        // deleted, which puts "b" back under "a". The blank line before 2 stays because a number
        // and a timing line follow it.
        QTest::newRow("blank line in text, one line after") << "1|T|a||b||2|T|c"
                                                            << "1|T|a|b||2|T|c";
        QTest::newRow("blank line in text, two lines after") << "1|T|a||b|c||2|T|d"
                                                             << "1|T|a|b|c||2|T|d";
        QTest::newRow("blank lines in text, twice") << "1|T|a|||b||c||2|T|d"
                                                    << "1|T|a|b|c||2|T|d";
        // Lines ahead of the first timed block stay as they are, the blank line among them
        // included, and they take no number.
        QTest::newRow("title at the start") << "My film|by me||1|T|a"
                                            << "My film|by me||1|T|a";
        // What makes a number line is its place right above a timing line, not its content, so
        // "1a" and "x" are overwritten with 1 and 2.
        QTest::newRow("damaged number line") << "1a|T|a||x|T|b"
                                             << "1|T|a||2|T|b";
        // The reverse case: 1999 is all digits but has no timing line below it, so it is text and
        // the blank line above it goes.
        QTest::newRow("digits-only text after a blank line") << "1|T|a||1999||2|T|b"
                                                             << "1|T|a|1999||2|T|b";
        // The first T is not mistaken for a damaged number line although a timing line follows it.
        // Overwriting it would lose the block's timing, so 2 is inserted above and both lines
        // stay.
        QTest::newRow("two timing lines at a block start") << "1|T|a||T|T|b"
                                                           << "1|T|a||2|T|T|b";
        QTest::newRow("timing line after two U+FEFF") << "F|a||2|T|b"
                                                      << "1|F|a||2|T|b";
        QTest::newRow("second byte-order mark on the number") << QChar(0xFEFF) + QStringLiteral("1|T|a") << "1|T|a";
        QTest::newRow("timing line as the last line") << "1|T|a||T"
                                                      << "1|T|a||2|T";
    }
    void renumber()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        // Swaps the short marks for real timing lines. A line is replaced when it equals "T" or
        // "F" as a whole, so text that merely contains these letters is left alone. The same
        // function serves the input and the expected result, which keeps the rows readable.
        const auto timed = [](QString bars) {
            QStringList lines = bars.split(u'|');
            for (QString& line : lines) {
                if (line == u"T")
                    line = QStringLiteral("00:00:01,000 --> 00:00:02,000");
                else if (line == u"F")
                    line = QStringLiteral("\uFEFF\uFEFF00:00:01,000 --> 00:00:02,000");
            }
            return lines.join(u'|');
        };
        TPaneLines pane;
        Fill(pane, timed(before));
        TRecordingProgress progress;
        RenumberBlocks(pane, kRenumberPrefix2, progress);
        QCOMPARE(Bars(pane), timed(after));
        // This holds for the empty pane too: a run reports progress at least once, beginning with
        // 1.
        QVERIFY(!progress.texts.isEmpty());
        QCOMPARE(progress.texts.front(), QStringLiteral("Step 2: 1"));
        QVERIFY(pane.EndsWithLineBreak());

        // A second run changes nothing.
        RenumberBlocks(pane, kRenumberPrefix2, progress);
        QCOMPARE(Bars(pane), timed(after));

        // Told whether it changed a line, with the same lines: one that
        // changed none leaves the text as it was; a text in order is one.
        TPaneLines told;
        Fill(told, timed(before));
        TNullProgress quiet;
        const bool changed = RenumberedChanged(told, kRenumberPrefix2, quiet);
        QCOMPARE(Bars(told), timed(after));
        // The answer is checked in both directions. "Not changed" must mean that the two texts are
        // equal, and for a row with text, equal texts must give "not changed". A pass that
        // reported a change every time would fail the second check.
        if (!changed)
            QCOMPARE(before, after);
        if (before == after && !before.isEmpty())
            QVERIFY(!changed);

        // Walked in pieces of one to four lines, the pane comes out the same.
        for (int size = 1; size <= 4; ++size) {
            TPaneLines whole;
            Fill(whole, timed(before));
            TRenumberWalk walk;
            QStringList joined;
            for (int from = 0; from < whole.Count(); from += size) {
                TPaneLines piece(TPaneLines::kUnlimited);
                for (int i = from; i < std::min(whole.Count(), from + size); ++i)
                    piece.Add(whole.Get(i));
                walk.Walk(piece);
                joined << Lines(piece);
            }
            TPaneLines last(TPaneLines::kUnlimited);
            walk.Finish(last);
            joined << Lines(last);
            QCOMPARE(joined.join(u'|'), timed(after));
        }
    }

    void renumberInsertionObeysCapacity()
    {
        // A missing number goes in as an insertion, which a full pane refuses;
        // the changes made before stay.
        const QString timing = QStringLiteral("00:00:01,000 --> 00:00:02,000");
        // The four lines take 2 + 30 + 1 + 30 = 63 characters with their breaks, which is 2 * 29 +
        // 5. Turning 7 into 1 keeps the length, but inserting "2" needs two more characters, so
        // the first change succeeds and the second throws.
        TPaneLines pane(2 * timing.size() + 5);  // just what it holds
        Fill(pane, QStringLiteral("7|%1||%1").arg(timing));
        QCOMPARE(pane.TextLength(), pane.Capacity());
        TRecordingProgress progress;
        QVERIFY_THROWS_EXCEPTION(TCapacityError, RenumberBlocks(pane, kRenumberPrefix1, progress));
        QCOMPARE(Bars(pane), QStringLiteral("1|%1||%1").arg(timing));
    }

    void renumberManyBlankLines()
    {
        // Every deletion is at the gap, so a huge run of blanks goes in one sweep.
        TPaneLines pane;
        // The leading run is deleted entirely, "x" becomes the number 1 because a timing line
        // follows it, and the trailing run shrinks to one line, which still holds its space.
        for (int i = 0; i < 1'000'000; ++i)
            pane.Add(QString());
        pane.Add(QStringLiteral("x"));
        pane.Add(QStringLiteral("00:00:01,000 --> 00:00:02,000"));
        for (int i = 0; i < 1'000'000; ++i)
            pane.Add(QStringLiteral(" "));
        TRecordingProgress progress;
        RenumberBlocks(pane, kRenumberPrefix1, progress);
        QCOMPARE(Lines(pane), (QStringList{"1", "00:00:01,000 --> 00:00:02,000", " "}));
    }

    void mergeExamples_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<bool>("color1");
        QTest::addColumn<bool>("color2");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("lastProgress");
        QTest::newRow("plain 1/2") << int(TMergeOrder::Srt1Srt2) << false << false << "merge-example.plain-1-2.srt"
                                   << "Step 3: 2";
        QTest::newRow("plain 2/1") << int(TMergeOrder::Srt2Srt1) << false << false << "merge-example.plain-2-1.srt"
                                   << "Step 3: 2";
        QTest::newRow("colour 1/2, both coloured")
            << int(TMergeOrder::Srt1Srt2) << true << true << "merge-example.colour-1-2-both.srt"
            << "Step 3: 3";
        QTest::newRow("colour 2/1, SRT 1 coloured")
            << int(TMergeOrder::Srt2Srt1) << true << false << "merge-example.colour-2-1-color1.srt"
            << "Step 3: 3";
    }
    void mergeExamples()
    {
        QFETCH(int, order);
        QFETCH(bool, color1);
        QFETCH(bool, color2);
        QFETCH(QString, expected);
        QFETCH(QString, lastProgress);
        TPaneLines srt1, srt2, output;
        LoadSubtitleFile(DataFile("merge-example.srt1.srt"), srt1);
        LoadSubtitleFile(DataFile("merge-example.srt2.srt"), srt2);
        // Shows that the merge replaces the output: a line left over from before would make the
        // comparison with the fixture fail.
        output.Add(QStringLiteral("old text goes"));
        TRecordingHost host;
        // With the box ticked, the inputs would be renumbered in place, and the check below that
        // they are unchanged would no longer be about the merge alone.
        host.byNumber = false;
        host.colors = {{color1, kYellow}, {color2, kWhite}};
        BuildNewSrt(TMergeOrder(order), TPanes{srt1, srt2, output}, host);
        QCOMPARE(Lines(output), FixtureLines(expected.toUtf8().constData()));
        QVERIFY(output.EndsWithLineBreak());
        QCOMPARE(host.lastProgress, lastProgress);
        // The inputs are only read.
        QCOMPARE(Lines(srt1), FixtureLines("merge-example.srt1.srt"));
        QCOMPARE(Lines(srt2), FixtureLines("merge-example.srt2.srt"));
    }

    void mergeThenRepairThenMergeAgain()
    {
        // The new SRT shares its text with the panes; repairing a pane after
        // a merge must leave that SRT as it was, and the next merge must see
        // the repaired pane, exactly as with fresh copies.
        TPaneLines srt1, srt2, output;
        LoadSubtitleFile(DataFile("demo.en.srt"), srt1);
        LoadSubtitleFile(DataFile("demo.ru.srt"), srt2);
        TRecordingHost host;
        host.byNumber = false;
        BuildNewSrt(TMergeOrder::Srt1Srt2, TPanes{srt1, srt2, output}, host);
        // Lines gives a list of strings to compare with later, taken before the source panes are
        // edited.
        const QStringList first = Lines(output);

        JoinSplitSentences(srt1);
        JoinSplitSentences(srt2);
        srt1.Put(0, u"");  // the first block loses its number line
        TRecordingProgress progress;
        RenumberBlocks(srt1, kRenumberPrefix1, progress);
        QCOMPARE(Lines(output), first);

        TPaneLines fresh1, fresh2, freshOutput;
        // Going through Text and SetText builds panes from plain text, so these share no lines
        // with srt1, srt2 or output and serve as the reference.
        fresh1.SetText(srt1.Text());
        fresh2.SetText(srt2.Text());
        BuildNewSrt(TMergeOrder::Srt1Srt2, TPanes{fresh1, fresh2, freshOutput}, host);
        // The output still holds lines of the first merge when it is rebuilt here, so this also
        // covers writing over a pane that shares text with its inputs.
        BuildNewSrt(TMergeOrder::Srt1Srt2, TPanes{srt1, srt2, output}, host);
        QCOMPARE(Lines(output), Lines(freshOutput));
        // Guards against an empty proof: if the repairs had changed nothing, the comparisons above
        // would pass without testing anything.
        QVERIFY(Lines(output) != first);
    }

    void buildNewSrtFrameOrder_data()
    {
        QTest::addColumn<bool>("byNumber");
        QTest::addColumn<QStringList>("calls");
        // The part common to both rows. A ticked box puts the two renumbering steps in front of
        // it, each with its own lock and release, and the box is unticked before the merge locks
        // all three panes.
        const QStringList merge{"messages",  "lock 1",    "lock 2",    "lock 3",   "read colours", "progress Step 3:",
                                "release 1", "release 2", "release 3", "busy off", "messages"};
        QTest::newRow("By No. ticked") << true
                                       << QStringList{"busy on",         "messages",         "read CheckBox1",
                                                      "lock 1",          "progress Step 1:", "release 1",
                                                      "lock 2",          "progress Step 2:", "release 2",
                                                      "untick CheckBox1"} +
                merge;
        QTest::newRow("By No. unticked") << false << QStringList{"busy on", "messages", "read CheckBox1"} + merge;
    }
    void buildNewSrtFrameOrder()
    {
        QFETCH(bool, byNumber);
        QFETCH(QStringList, calls);
        TPaneLines srt1, srt2, output;
        // Both blocks carry the number 3, and this pane also starts with a blank line. Renumbered,
        // both become block 1 and are merged: the lead, SRT 2, gives the timing and "b", and "a"
        // follows below it.
        Fill(srt1, QStringLiteral("|3|00:00:01,000 --> 00:00:02,000|a|"));
        Fill(srt2, QStringLiteral("3|00:00:03,000 --> 00:00:04,000|b|"));
        TRecordingHost host;
        host.byNumber = byNumber;
        BuildNewSrt(TMergeOrder::Srt2Srt1, TPanes{srt1, srt2, output}, host);
        QCOMPARE(host.calls, calls);
        // Unrenumbered, the lead has no block 1 and the follow's search for
        // it fails: the follow's block still stands alone.
        QCOMPARE(Bars(output),
                 byNumber ? QStringLiteral("1|00:00:03,000 --> 00:00:04,000|b|a|")
                          : QStringLiteral("1|00:00:01,000 --> 00:00:02,000|a|"));
        QCOMPARE(host.byNumber, false);
    }

    void buildNewSrtFailureReleasesEverything()
    {
        // Room for 12 characters: "1" takes 2 with its break and "00:00:01" takes 9, which makes
        // 11. "hello" would need 6 more, so the merge throws at the third line.
        TPaneLines srt1, srt2, output(12);
        Fill(srt1, QStringLiteral("1|00:00:01|hello|"));
        Fill(srt2, QStringLiteral("1|00:00:02|hola|"));
        TRecordingHost host;
        QVERIFY_THROWS_EXCEPTION(TCapacityError, BuildNewSrt(TMergeOrder::Srt1Srt2, TPanes{srt1, srt2, output}, host));
        // Starting at the merge's progress entry leaves out the calls before it. Compared with a
        // successful run, the releases and the cursor reset are still there, but the final
        // "messages" is missing because the exception passes through.
        QCOMPARE(host.calls.mid(host.calls.indexOf(QStringLiteral("progress Step 3:"))),
                 (QStringList{"progress Step 3:", "release 1", "release 2", "release 3", "busy off"}));
        QCOMPARE(Bars(output), QStringLiteral("1|00:00:01"));  // what was appended before the failure stays
    }

    void joinExample()
    {
        TPaneLines pane;
        LoadSubtitleFile(DataFile("join-example.before.srt"), pane);
        JoinSplitSentences(pane);
        QCOMPARE(Lines(pane), FixtureLines("join-example.after.srt"));
        // Joining again must change nothing, since a joined pane has no continuation lines left to
        // pull up.
        JoinSplitSentences(pane);
        QCOMPARE(Lines(pane), FixtureLines("join-example.after.srt"));

        // The timings the joiner keeps as it gives its lines are those of
        // its lines, in batches of any size.
        std::vector<TTiming> found;
        // The reference timings are read from the pane that was joined as a whole; the loop below
        // compares the batch results with them.
        AppendTimings(pane, found);
        QVERIFY(found.size() > 1);
        for (const int size : {1, 3, 1000}) {
            TPaneLines whole;
            LoadSubtitleFile(DataFile("join-example.before.srt"), whole);
            TSentenceJoiner joiner;
            std::vector<TTiming> kept;
            // The joiner writes into this vector through the pointer, so it is handed over before
            // the first batch; it must stay alive while batches are added.
            joiner.KeepTimings(&kept);
            TPaneLines joined(TPaneLines::kUnlimited);
            for (int from = 0; from < whole.Count(); from += size) {
                TPaneLines batch(TPaneLines::kUnlimited);
                for (int i = from; i < std::min(whole.Count(), from + size); ++i)
                    batch.Add(whole.Get(i));
                joiner.Add(batch, joined);
            }
            // A line at the end of a batch may still be continued by the next one, so the result
            // is complete only after Finish.
            joiner.Finish(joined);
            QCOMPARE(kept.size(), found.size());
            for (size_t k = 0; k < kept.size(); ++k)
                QVERIFY(kept[k].start == found[k].start && kept[k].end == found[k].end);
        }
    }

    void join_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("empty pane") << ""
                                    << "";
        QTest::newRow("blank lines only") << " ||\t|"
                                          << " ||\t|";
        QTest::newRow("two lines per block") << "1|00|Hi|there||2|00|Oh|no|"
                                             << "1|00|Hi there||2|00|Oh no|";
        QTest::newRow("three continuations") << "1|00|One|two| three|\tfour |"
                                             << "1|00|One two three four|";
        // Lower case alone is not enough: a Cyrillic or accented small letter does not mark a
        // continuation, and neither does a capital, a digit, a dash, a quote or a tag.
        QTest::newRow("not continuation starts") << QString::fromUtf8("1|00|A|яблоко|école|Big|9|-x|\"q|<i>|")
                                                 << QString::fromUtf8("1|00|A|яблоко|école|Big|9|-x|\"q|<i>|");
        // Blanks on both sides of the seam are dropped and one space is put in, so "A  " and " \t
        // b" give "A b".
        QTest::newRow("blanks before letter") << "1|00|A  | \t b|"
                                              << "1|00|A b|";
        // The line right after number and timing is the block's first text and is not pulled up,
        // even with a small letter. Without this rule "lower" would land on the timing line.
        QTest::newRow("first text line stays") << "1|00|lower|case|"
                                               << "1|00|lower case|";
        // The joiner expects number 1 first. As 2 does not match, the block is not recognised, its
        // first text line has no protection, and "abc" joins the timing line. "Def" stays because
        // of its capital.
        QTest::newRow("numbering starts at 2") << "2|00|abc||3|00|Def|"
                                               << "2|00 abc||3|00|Def|";
        QTest::newRow("numbering starts at 0") << "0|00|abc||1|00|def|"
                                               << "0|00 abc||1|00|def|";
        // After 1 and 2 the expected number is 3 and stays 3, so neither 4 nor 5 is recognised,
        // and "c" and "d" both join their timing lines.
        QTest::newRow("gap in numbering") << "1|00|a||2|00|b||4|00|c||5|00|d|"
                                          << "1|00|a||2|00|b||4|00 c||5|00 d|";
        QTest::newRow("continuation under a blank line") << "X||and|"
                                                         << "X| and|";
        QTest::newRow("first line of pane") << "abc|def|"
                                            << "abc def|";
        // After block 1 the expected number is 2, so the text line "2" is taken for a number. "x"
        // then passes as its timing and "y" as its first text, both kept, and only "z" is joined.
        QTest::newRow("text equal to expected number") << "1|00|A|2|x|y|z|"
                                                       << "1|00|A|2|x|y z|";
        // The first join adds a space and "and" to the blank line, giving " and". The second trims
        // that line before adding to it, so the leading space seen in the row "continuation under
        // a blank line" is gone.
        QTest::newRow("joins onto a blank line, then onto that") << "X||and|so|"
                                                                 << "X|and so|";
        QTest::newRow("kept lines keep blanks") << "1|00| A |  |"
                                                << "1|00| A |  |";
    }
    void join()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        TPaneLines pane;
        Fill(pane, before);
        JoinSplitSentences(pane);
        QCOMPARE(Bars(pane), after);
    }

    void joinLastLineWithoutBreak()
    {
        TPaneLines pane;
        // SetUserText keeps the missing final break, which SetText would add. The pass must join
        // "b" all the same and leave the pane ending with a break.
        pane.SetUserText(u"1\nt\nA\nb");
        JoinSplitSentences(pane);
        QCOMPARE(Bars(pane), QStringLiteral("1|t|A b"));
        QVERIFY(pane.EndsWithLineBreak());
    }

    void joinLongRun()
    {
        // A million continuation lines end on one line, in linear time.
        TPaneLines pane;
        pane.Add(QStringLiteral("1"));
        pane.Add(QStringLiteral("t"));
        pane.Add(QStringLiteral("Start"));
        for (int i = 0; i < 1'000'000; ++i)
            pane.Add(QStringLiteral("ab"));
        JoinSplitSentences(pane);
        QCOMPARE(pane.Count(), 3);
        // "Start" has 5 characters and each joined line adds a space and "ab", which is 3.
        QCOMPARE(pane.Get(2).size(), 5 + 3 * 1'000'000);
        QVERIFY(pane.Get(2).startsWith(QStringLiteral("Start ab ab")));
        QVERIFY(pane.Get(2).endsWith(QStringLiteral(" ab ab")));
        // "1" and "t" take 2 characters each with their breaks, and the long line has one final
        // break.
        QCOMPARE(pane.TextLength(), 2 + 2 + pane.Get(2).size() + 1);
    }
};

QTEST_APPLESS_MAIN(TestPasses)
#include "tst_passes.moc"
