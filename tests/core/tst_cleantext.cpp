// SPDX-License-Identifier: GPL-3.0-or-later
#include "CleanText.h"
#include "PaneHelpers.h"
#include "TimedBlocks.h"

#include <QTest>

// Checks the cleaning of subtitle text on two levels. StripFontTags and RemoveSdh are given single
// lines, then CleanText a whole pane, where emptied lines and blocks go and the numbers close up.
// The pane cases also run a TTextCleaner by hand over a second copy of the input, in the order
// KeepTimings, Add, Finish, and compare the timings it kept with those read from the pane
// CleanText changed.
class TestCleanText : public QObject {
    Q_OBJECT

private slots:
    void stripFonts_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("colour") << "<font color=\"#ebebeb\">Hi</font>"
                                << "Hi";
        QTest::newRow("upper case, size") << "<FONT SIZE=65>Big</FONT>"
                                          << "Big";
        QTest::newRow("nested in italics") << "<i><font face=\"Arial\">x</font></i>"
                                           << "<i>x</i>";
        // A tag goes without its partner, since the closing one may stand on another line.
        QTest::newRow("opened on this line only") << "<font color=red>a"
                                                  << "a";
        QTest::newRow("other tags stay") << "{\\an8}<b><u><s>x</s></u></b>"
                                         << "{\\an8}<b><u><s>x</s></u></b>";
        // Spaces inside the brackets do not hide a font tag, while a longer name such as "fonts"
        // is another tag and stays.
        QTest::newRow("a word that starts with font") << "<fonts> < font >"
                                                      << "<fonts> ";
        QTest::newRow("openings never closed stay") << "<font <font a"
                                                    << "<font <font a";
        // The tag runs from the first opening to the first ">", so the second opening is swallowed
        // with it and only "b" is left.
        QTest::newRow("the first end closes") << "<font <font a>b"
                                              << "b";
    }
    void stripFonts()
    {
        QFETCH(QString, line);
        QFETCH(QString, cleaned);
        QCOMPARE(StripFontTags(line), cleaned);
    }

    void removeSdh_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("brackets alone") << "[music]"
                                        << "";
        QTest::newRow("brackets before text") << "[DOOR CLOSES] Hello"
                                              << "Hello";
        QTest::newRow("upper-case parentheses") << "(LAUGHS)"
                                                << "";
        QTest::newRow("lower-case parentheses stay") << "I (really) mean it"
                                                     << "I (really) mean it";
        // These characters have no case, so the lack of lower-case letters is enough for the span
        // to go.
        QTest::newRow("full-width parentheses") << "\uFF08\u7B11\uFF09\u4F60\u597D"
                                                << "\u4F60\u597D";
        // The lower-case "b" does not save the outer parentheses, as it belongs to a bracket that
        // goes anyway.
        QTest::newRow("nested") << "(A [b] C) go"
                                << "go";
        // Only the inner span goes. The outer one has "a" and "c" of its own and stays, with both
        // spaces that stood around "(B)".
        QTest::newRow("an opening inside a span with lower case") << "(a (B) c)"
                                                                  << "(a  c)";
        QTest::newRow("unclosed bracket stays") << "[music"
                                                << "[music";
        QTest::newRow("speaker label") << "JOHN: Hello"
                                       << "Hello";
        QTest::newRow("label with dash, dot and digit") << "- MR. O'NEIL 2: Go"
                                                        << "Go";
        QTest::newRow("label after leading tags") << "{\\an8}<i>ANNA: Run!</i>"
                                                  << "{\\an8}<i>Run!</i>";
        // Digits alone before a colon make no label, though a label may contain them, as "MR.
        // O'NEIL 2" does.
        QTest::newRow("a time is no label") << "10:30 is late"
                                            << "10:30 is late";
        QTest::newRow("mixed case is no label") << "Note: this"
                                                << "Note: this";
        QTest::newRow("lyrics stay") << "\u266A la la \u266A"
                                     << "\u266A la la \u266A";
        // Notes with no words between them leave nothing worth showing, unlike the lyrics above,
        // which keep theirs.
        QTest::newRow("only notes") << " \u266A \u266B # "
                                    << "";
        QTest::newRow("a dash left") << "- [door closes]"
                                     << "";
    }
    void removeSdh()
    {
        QFETCH(QString, line);
        QFETCH(QString, cleaned);
        QCOMPARE(RemoveSdh(line), cleaned);
    }

    void cleanPane_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("fonts");
        QTest::addColumn<bool>("sdh");
        QTest::addColumn<QString>("after");
        const QString t = QStringLiteral("00:00:01,000 --> 00:00:02,000");
        // Block 1 loses its only line and goes whole, with its number, timing and blank line.
        // Blocks 2 and 3 then become 1 and 2.
        QTest::newRow("a block emptied goes, the next numbered on") << "1|" + t + "|[music]||2|" + t + "|Hi||3|" + t +
                "|Yo|" << false << true << "1|" + t + "|Hi||2|" + t + "|Yo|";
        QTest::newRow("an emptied line goes, the block stays")
            << "1|" + t + "|JOHN: Hi|(SIGHS)||2|" + t + "|b|" << false << true << "1|" + t + "|Hi||2|" + t + "|b|";
        // Only a block that cleaning empties is removed. This one had no text to begin with, so it
        // keeps its place and number 1.
        QTest::newRow("a block without text stays")
            << "1|" + t + "||2|" + t + "|x|" << false << true << "1|" + t + "||2|" + t + "|x|";
        QTest::newRow("lines before the first block stay")
            << "[Credits]||1|" + t + "|x|" << false << true << "[Credits]||1|" + t + "|x|";
        QTest::newRow("tags across lines")
            << "1|" + t + "|<font color=x>a|b</font>|" << true << false << "1|" + t + "|a|b|";
        // The first speaker's line is emptied, so the dash of the other no longer marks a dialogue
        // and goes too, even from inside the italics of block 2.
        QTest::newRow("a dialogue left with one speaker loses its dash") << "1|" + t + "|-(LAUGHS)|- Whoa.||2|" + t +
                "|<i>-[sighs]</i>|<i>-Yes.</i>|" << false << true << "1|" + t + "|Whoa.||2|" + t + "|<i>Yes.</i>|";
        QTest::newRow("a dialogue of two keeps its dashes")
            << "1|" + t + "|-(LAUGHS) Hi.|-Whoa.|" << false << true << "1|" + t + "|- Hi.|-Whoa.|";
        // Cleaning took no line away here, so the dash stays, unlike in the dialogue cut to one
        // speaker.
        QTest::newRow("one dash of one line stays")
            << "1|" + t + "|- Whoa.|" << false << true << "1|" + t + "|- Whoa.|";
        QTest::newRow("a placement on a line of its own stays")
            << "1|" + t + "|{\\an8}|[music]|Hi|" << false << true << "1|" + t + "|{\\an8}|Hi|";
        // Tags without text count as empty, whether the text was cleaned away (block 1) or was
        // never there (block 2), so block 3 becomes 1.
        QTest::newRow("a block of italics emptied goes")
            << "1|" + t + "|<i>[music]</i>||2|" + t + "|<i></i>||3|" + t + "|b|" << false << true << "1|" + t + "|b|";
        QTest::newRow("a block of tags only goes")
            << "1|" + t + "|<font x></font>||2|" + t + "|b|" << true << false << "1|" + t + "|b|";
        // The label stands behind a font tag and a bracket, and is at the start of the line only
        // once both are gone.
        QTest::newRow("both") << "1|" + t + "|<font size=9>[bang]</font> JOE: run|" << true << true
                              << "1|" + t + "|run|";
        // The text left is a timing line itself, so the timings kept during cleaning must agree
        // with what a fresh reading of the cleaned pane finds.
        QTest::newRow("a line cleaning makes a timing line")
            << "1|" + t + "|<font x>00:00:05,000 --> 00:00:06,000</font>|" << true << false
            << "1|" + t + "|00:00:05,000 --> 00:00:06,000|";
        // "JANE:" in the number's place and " X:" after the timing look like labels, but only text
        // lines are cleaned, so just "(A)" goes.
        QTest::newRow("number and timing lines untouched")
            << "JANE:|" + t + " X:|(A)|ok||2|" + t + "|b|" << false << true << "JANE:|" + t + " X:|ok||2|" + t + "|b|";
    }
    void cleanPane()
    {
        QFETCH(QString, before);
        QFETCH(bool, fonts);
        QFETCH(bool, sdh);
        QFETCH(QString, after);
        TPaneLines pane;
        Fill(pane, before);
        // CleanText changes pane in place, so the cleaner run by hand needs the text as it was
        // before.
        TPaneLines input;
        Fill(input, before);
        CleanText(pane, {fonts, sdh});
        QCOMPARE(Bars(pane), after);

        // The timings the cleaning keeps as it goes are those of its lines.
        TTextCleaner cleaner({fonts, sdh});
        std::vector<TTiming> kept, found;
        // Asked for before the first Add, so that the timings of all lines are collected.
        cleaner.KeepTimings(&kept);
        TPaneLines cleaned(TPaneLines::kUnlimited);
        cleaner.Add(input, cleaned);
        cleaner.Finish(cleaned);
        AppendTimings(pane, found);
        // The sizes come first: a failed QCOMPARE leaves the test, so the loop cannot index past
        // the end of found.
        QCOMPARE(kept.size(), found.size());
        for (size_t k = 0; k < kept.size(); ++k)
            QVERIFY(kept[k].start == found[k].start && kept[k].end == found[k].end);
    }

    void lastLineWithoutBreak()
    {
        TPaneLines pane;
        // Fill would end the text with a break when given a final "|". SetUserText gives a last
        // line without one, and removing "[music]" must not add it.
        pane.SetUserText(QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\n[music]\nHi"));
        CleanText(pane, {false, true});
        QCOMPARE(Bars(pane), QStringLiteral("1|00:00:01,000 --> 00:00:02,000|Hi"));
        QVERIFY(!pane.EndsWithLineBreak());
    }
};

QTEST_APPLESS_MAIN(TestCleanText)
#include "tst_cleantext.moc"
