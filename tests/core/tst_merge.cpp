// SPDX-License-Identifier: GPL-3.0-or-later
#include "Merge.h"
#include "PaneHelpers.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// The tests pass yellow for the follow and white for the lead, so an expected string shows by its
// colour which side a text came from.
const QString kYellow = QStringLiteral("#FFFF80");
const QString kWhite = QStringLiteral("#FFFFFF");

// The pieces MergeBilingualHanded hands on, one after another; pieces
// counts them. Every piece must end with a whole pair (its blank line).
TPaneLines MergedInPieces(const TPaneLines& lead, const TPaneLines& follow, TMergeForm form, int* pieces = nullptr,
                          int batchLines = kMergeHandLines)
{
    TPaneLines all(TPaneLines::kUnlimited);
    int count = 0;
    // Each pair in braces switches a colour on and names it, first for the lead and then for the
    // follow.
    MergeBilingualHanded(
        lead, follow, form, {true, kWhite}, {true, kYellow},
        [&](TPaneLines& piece) {
            ++count;
            // A QVERIFY here would only leave the lambda and the merge would go on. A marker line
            // put among the results makes the caller's comparison fail instead and shows where the
            // cut was. A piece with no lines passes.
            if (piece.Count() > 0 && !piece.Get(piece.Count() - 1).isEmpty())
                all.Add(QStringLiteral("<piece cut inside a pair>"));
            for (int i = 0; i < piece.Count(); ++i)
                all.Add(piece.Get(i));
            piece.Clear();  // taken
        },
        batchLines);
    // The count is optional; callers that compare only the lines leave the pointer null.
    if (pieces)
        *pieces = count;
    return all;
}

}  // namespace

// Merges two numbered subtitle texts, lead and follow, and checks the result of MergeBilingual
// against the table. The same input then goes through MergeBilingualHanded, whose joined pieces
// must give the same lines, so a change to one of the two merges has to be made in the other. Bars
// in the strings stand for line ends, and a final bar means a blank last line.
class TestMerge : public QObject {
    Q_OBJECT

private slots:
    void merge_data()
    {
        // In the rows small letters are the lead's text and capitals the follow's, with t for the
        // lead's timing and u for the follow's. A paired block keeps t, so a u in the output marks
        // a follow block that found no partner.
        QTest::addColumn<QString>("lead");
        QTest::addColumn<QString>("follow");
        QTest::addColumn<bool>("color");
        QTest::addColumn<QString>("output");
        const QString Y = QStringLiteral("<font color=\"#FFFF80\">");
        const QString W = QStringLiteral("<font color=\"#FFFFFF\">");
        QTest::newRow("follow lacks block 2") << "1|t|a||2|t|b||3|t|c|"
                                              << "1|u|A||3|u|C|" << false << "1|t|a|A||2|t|b||3|t|c|";
        // Block 2 is missing from the lead, so the follow's stands in its place with its own
        // timing, and 3 pairs up again.
        QTest::newRow("lead has a gap") << "1|t|a||3|t|c|"
                                        << "1|u|A||2|u|B||3|u|C|" << false << "1|t|a|A||2|u|B||3|u|C|";
        // In the lead only a blank line ends a text, so "2", "t2" and "b" are all text of block 1.
        // That leaves the lead without a block 2, and the follow's B stands alone.
        QTest::newRow("lead blocks not separated")
            << "1|t|a|2|t2|b||3|t|c|"
            << "1|u|A||2|u|B||3|u|C|" << false << "1|t|a|2|t2|b|A||2|u|B||3|u|C|";
        // In the follow the next expected number ends a text as well, so A stops at "2" even with
        // no blank line between.
        QTest::newRow("follow blocks not separated, plain") << "1|t|a||2|t|b|"
                                                            << "1|u|A|2|u|B|" << false << "1|t|a|A||2|t|b|B|";
        // The colour form gives each side a block of its own, so two pairs become blocks 1 to 4
        // and the follow's blocks borrow the lead's timing. One tag spans A and A2, and it has to
        // be closed where the "2" ends the text.
        QTest::newRow("follow blocks not separated, colour closes the tag")
            << "1|t|a||2|t|b|"
            << "1|u|A|A2|2|u|B|" << true
            << "1|t|" + W + "a</font>||2|t|" + Y + "A|A2</font>||3|t|" + W + "b</font>||4|t|" + Y + "B</font>|";
        QTest::newRow("empty lead") << ""
                                    << "1|u|A|" << false << "1|u|A|";
        QTest::newRow("empty follow") << "1|t|a||2|t|b|"
                                      << "" << false << "1|t|a||2|t|b|";
        QTest::newRow("lead starts elsewhere") << "5|t|a|"
                                               << "1|u|A|" << false << "1|u|A|";
        // The search for number 1 passes over block 7, which leaves no trace in the output.
        QTest::newRow("follow starts elsewhere") << "1|t|a||2|t|b|"
                                                 << "7|u|X||1|u|A||2|u|B|" << false << "1|t|a|A||2|t|b|B|";
        QTest::newRow("follow ends with a blank line") << "1|t|a||2|t|b|"
                                                       << "1|u|A|" << false << "1|t|a|A||2|t|b|";
        QTest::newRow("follow ends without a blank line") << "1|t|a||2|t|b|"
                                                          << "1|u|A" << false << "1|t|a|A||2|t|b|";
        // The "2" after A is taken for the number of the next block, although it was meant as
        // text. Neither B nor C reaches the output, and the lead's second block stays without a
        // partner.
        QTest::newRow("follow text equal to next number") << "1|t|a||2|t|b|"
                                                          << "1|u|A|2|B||2|u|C|" << false << "1|t|a|A||2|t|b|";
        QTest::newRow("follow block without text, plain") << "1|t|a||2|t|b|"
                                                          << "1|u" << false << "1|t|a||2|t|b|";
        // A follow block without text still takes a number and a timing in the colour form, so the
        // lead's second block becomes 3. It gets no font tags, as there is nothing to colour.
        QTest::newRow("follow block without text, colour")
            << "1|t|a||2|t|b|"
            << "1|u" << true << "1|t|" + W + "a</font>||2|t||3|t|" + W + "b</font>|";
        // The line below the number is the timing by its place, even when it is empty, so that
        // blank does not end the block.
        QTest::newRow("blank timing line") << "1||a|b||2|t|c|"
                                           << "1|u|A||2|u|C|" << false << "1||a|b|A||2|t|c|C|";
        // Numbers, timings and texts lose the blanks around them, and a line of only tabs or
        // spaces ends a text just as an empty one does.
        QTest::newRow("blanks trimmed") << " 1\t| t |  a  |\t|2|t|b|"
                                        << "1|u| A |   |2|u|B|" << false << "1|t|a|A||2|t|b|B|";
        QTest::newRow("last line of pane gets closing tag")
            << "1|t|a"
            << "1|u|A" << true << "1|t|" + W + "a</font>||2|t|" + Y + "A</font>|";
    }
    void merge()
    {
        // Lead is coloured with ColorStr2's white and follow with yellow, as
        // "SRT 1 / SRT 2" in colour form does with both boxes ticked.
        QFETCH(QString, lead);
        QFETCH(QString, follow);
        QFETCH(bool, color);
        QFETCH(QString, output);
        TPaneLines leadPane, followPane, out;
        Fill(leadPane, lead);
        Fill(followPane, follow);
        // A follow row without a final bar is set again as plain text with no line break at its
        // end, to test a pane that stops in the middle of a block. The replacement works on a copy
        // because QString::replace changes the string it is called on. An empty follow stays as
        // Fill left it.
        if (!follow.isEmpty() && !follow.endsWith(u'|'))
            followPane.SetUserText(QString(follow).replace(u'|', u'\n'));
        TRecordingProgress progress;
        const TMergeForm form = color ? TMergeForm::Color : TMergeForm::Plain;
        // Both colours are switched on even for the plain rows, whose expected output has no tags:
        // the form decides whether they are used.
        MergeBilingual(leadPane, followPane, out, form, {true, kWhite}, {true, kYellow}, progress);
        QCOMPARE(Bars(out), output);
        // The command line's merge, handed on in pieces, makes the same lines.
        QCOMPARE(Bars(MergedInPieces(leadPane, followPane, form)), output);
    }

    void tails_data()
    {
        QTest::addColumn<QString>("lead");
        QTest::addColumn<QString>("follow");
        QTest::addColumn<int>("form");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("status");  // the last status text
        const QString Y = QStringLiteral("<font color=\"#FFFF80\">");
        const QString W = QStringLiteral("<font color=\"#FFFFFF\">");
        const int plain = int(TMergeForm::Plain), color = int(TMergeForm::Color), inlined = int(TMergeForm::Inline);
        // Blocks left over when the lead has run out keep the follow's own timings, here v and w.
        QTest::newRow("follow longer, plain") << "1|t|a|"
                                              << "1|u|A||2|v|B||3|w|C|" << plain << "1|t|a|A||2|v|B||3|w|C|"
                                              << "Step 3: 3";
        // The first pair takes two numbers, so the follow's blocks 2 and 3 move up to 3 and 4.
        QTest::newRow("follow longer, colour numbers on")
            << "1|t|a|"
            << "1|u|A||2|v|B||3|w|C|" << color
            << "1|t|" + W + "a</font>||2|t|" + Y + "A</font>||3|v|" + Y + "B</font>||4|w|" + Y + "C</font>|"
            << "Step 3: 4";
        // When the lead's blocks come last, the final status is one above the last number written,
        // here 5 after block 4. In the rows that end with the follow's blocks it equals that
        // number.
        QTest::newRow("lead longer, colour numbers on")
            << "1|t|a||2|t|b||3|t|c|"
            << "1|u|A|" << color
            << "1|t|" + W + "a</font>||2|t|" + Y + "A</font>||3|t|" + W + "b</font>||4|t|" + W + "c</font>|"
            << "Step 3: 5";
        QTest::newRow("tail text ended by the next number closes its tag")
            << "1|t|a|"
            << "1|u|A||2|v|B|3|w|C" << color
            << "1|t|" + W + "a</font>||2|t|" + Y + "A</font>||3|v|" + Y + "B</font>||4|w|" + Y + "C</font>|"
            << "Step 3: 4";
        // The inline form keeps both texts in one block, each in its own tag, so numbers do not
        // double as they do in the colour form.
        QTest::newRow("inline tail in its own colour")
            << "1|t|a|"
            << "1|u|A||2|v|B|" << inlined << "1|t|" + W + "a</font>|" + Y + "A</font>||2|v|" + Y + "B</font>|"
            << "Step 3: 2";
        QTest::newRow("tail block without timing") << ""
                                                   << "1" << plain << "1||"
                                                   << "Step 3: 1";
        // After a failed search the follow's blocks from where it began
        // stand alone: a line of digits above a timing line begins one.
        const QString T5 = QStringLiteral("00:00:05,000 --> 00:00:06,000");
        const QString T7 = QStringLiteral("00:00:07,000 --> 00:00:08,000");
        // Number 3 is not in the follow, so the lead's c goes out alone. Blocks 5 and 6 then
        // follow it, renumbered 4 and 5. They need real timing lines, because a letter such as v
        // would not be recognised as the start of a block after a failed search.
        QTest::newRow("a gap in the follow's numbers: the rest stands alone")
            << "1|t|a||2|t|b||3|t|c|"
            << "1|u|A||2|u|B||5|" + T5 + "|E||6|" + T7 + "|F|" << plain
            << "1|t|a|A||2|t|b|B||3|t|c||4|" + T5 + "|E||5|" + T7 + "|F|"
            << "Step 3: 5";
        // The first "2" is accepted by its number alone, although the arrow below it is broken,
        // and B pairs with b. The search for 3 then fails, and the second "2" has a proper timing
        // line, so C stands alone as block 6.
        QTest::newRow("a broken timing line's number found by the search")
            << "1|t|a||2|t|b||3|t|c|"
            << "1|u|A|2|00:00:03,000 -> 00:00:04,000|B||2|" + T5 + "|C|" << color
            << "1|t|" + W + "a</font>||2|t|" + Y + "A</font>||3|t|" + W + "b</font>||4|t|" + Y + "B</font>||5|t|" + W +
                "c</font>||6|" + T5 + "|" + Y + "C</font>|"
            << "Step 3: 6";
        QTest::newRow("the tail's search fails too")
            << "1|t|a|"
            << "1|u|A||2|v|B||4|" + T5 + "|D|x|" << plain << "1|t|a|A||2|v|B||3|" + T5 + "|D|x|"
            << "Step 3: 3";
        // The follow's 3 stands above a plain v, which is no timing line, so C is not written.
        QTest::newRow("no timing line after the failure: nothing more") << "1|t|a|"
                                                                        << "1|u|A||3|v|C|" << plain << "1|t|a|A|"
                                                                        << "Step 3: 2";
    }
    void tails()
    {
        QFETCH(QString, lead);
        QFETCH(QString, follow);
        QFETCH(int, form);
        QFETCH(QString, output);
        QFETCH(QString, status);
        TPaneLines leadPane, followPane, out;
        Fill(leadPane, lead);
        Fill(followPane, follow);
        TRecordingProgress progress;
        MergeBilingual(leadPane, followPane, out, TMergeForm(form), {true, kWhite}, {true, kYellow}, progress);
        QCOMPARE(Bars(out), output);
        // If no status was recorded the index is -1, and value() then gives an empty string where
        // an index operator would be out of range, so the comparison fails cleanly.
        QCOMPARE(progress.texts.value(progress.texts.size() - 1), status);
        QCOMPARE(Bars(MergedInPieces(leadPane, followPane, TMergeForm(form))), output);
    }

    void mergeHandedInPieces()
    {
        // Many awkward pairs (text equal to the next number, a block without
        // text, blocks apart from their numbers, Cyrillic), so that the lines
        // are handed on in several pieces, each cut between two pairs.
        TPaneLines lead, follow;
        // The seed is fixed so that each run builds the same texts and a failure can be repeated.
        QRandomGenerator random(20261222);
        for (int n = 1; n <= 12'000; ++n) {
            const QString number = QString::number(n);
            lead.Add(number);
            lead.Add(QStringLiteral("00:00:01,000 --> 00:00:02,000"));
            lead.Add(QStringLiteral("lead text %1").arg(n));
            if (random.bounded(5) == 0)
                lead.Add(QStringLiteral(" second line "));
            lead.Add(QString());
            if (n % 97 == 0)
                follow.Add(QStringLiteral("stray"));  // skipped by the search for the number
            follow.Add(number);
            follow.Add(QStringLiteral("00:00:01,500 --> 00:00:02,500"));
            if (n % 31 != 0)
                follow.Add(QStringLiteral("\u0422\u0435\u043A\u0441\u0442 %1").arg(n));
            // After block 13 comes a line "14" and a blank, ahead of the real block 14, so the
            // search meets the false number first. Where 31 divides the number as well, as at 403,
            // that line stands directly below the timing.
            if (n % 13 == 0)
                follow.Add(QString::number(n + 1));  // ends the follow text
            follow.Add(QString());
        }
        for (const TMergeForm form : {TMergeForm::Plain, TMergeForm::Color}) {
            TPaneLines whole(TPaneLines::kUnlimited);
            TRecordingProgress progress;
            MergeBilingual(lead, follow, whole, form, {true, kWhite}, {true, kYellow}, progress);
            int pieces = 0;
            const TPaneLines handed = MergedInPieces(lead, follow, form, &pieces);
            // Guards the test itself: if the text fitted into one or two pieces, the cuts between
            // them would hardly be tried.
            QVERIFY2(pieces > 2, qPrintable(QString::number(whole.Count())));
            QCOMPARE(Lines(handed), Lines(whole));
            // Batches down to a line: each still ends with a whole pair.
            for (const int batchLines : {1, 2, 7, 64}) {
                // The lead alone has 12,000 blocks of at least four lines, 48,000 in all, so even
                // batches of 64 lines make several hundred pieces. The count is overwritten by
                // each call.
                const TPaneLines small = MergedInPieces(lead, follow, form, &pieces, batchLines);
                QVERIFY2(pieces > 100, qPrintable(QString::number(batchLines)));
                QCOMPARE(Lines(small), Lines(whole));
            }
        }
    }
};

// Runs with a QCoreApplication but without a GUI, so no display is needed.
QTEST_GUILESS_MAIN(TestMerge)
#include "tst_merge.moc"
