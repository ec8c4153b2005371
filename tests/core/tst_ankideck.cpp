// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnkiDeck.h"
#include "BlockHelpers.h"
#include "PaneHelpers.h"

#include <QTest>

// Checks the rows that WriteDeck makes from the blocks of a merge. Each test describes its blocks
// in text, turns them into blocks with Blocks, sends those through CardBlocks to WriteDeck and
// compares the lines of the deck pane. The blocks hold views of the lines in holder, so holder
// must live, unchanged, until the deck is written. The header takes the first six lines, so cards
// start at index 6.
class TestAnkiDeck : public QObject {
    Q_OBJECT

private slots:
    void header()
    {
        TPaneLines holder(TPaneLines::kUnlimited), deckLines(TPaneLines::kUnlimited);
        const auto blocks = Blocks({QStringLiteral("00:00:01,000 --> 00:00:02,500|Hi|Hola")}, holder);
        TDeck deck;
        // The tab would split a field in two, so it is expected back as a space in all three uses
        // of the name: the deck line, Film and Deck.
        deck.name = QStringLiteral("Film\tof mine");
        WriteDeck(CardBlocks(blocks), deck, deckLines);
        QCOMPARE(Lines(deckLines),
                 (QStringList{"#separator:tab", "#html:true", "#deck:Film of mine", "#deck column:6",
                              "#if matches:keep both", "#columns:Text1\tText2\tStart\tEnd\tFilm\tDeck",
                              "Hi\tHola\t00:00:01.000\t00:00:02.500\tFilm of mine\tFilm of mine"}));
    }

    // Each card's fields as Anki reads them: HTML, no tab or line break in a
    // field, a quote quoted; a pair with one language (or none) is no card.
    void cards_data()
    {
        QTest::addColumn<QString>("block");
        QTest::addColumn<int>("first");
        QTest::addColumn<QString>("card");  // its line, or empty for none
        const QString t = QStringLiteral("01:02:03,456 --> 01:02:05,000");
        const QString times = QStringLiteral("\t01:02:03.456\t01:02:05.000\tF\tF");
        QTest::newRow("two lines a side") << t + "|a~b|c~d" << 0 << "a<br>b\tc<br>d" + times;
        // With first = 1 the second text leads, so "a" and "c" come out as "c", tab, "a".
        QTest::newRow("the second language first") << t + "|a|c" << 1 << "c\ta" + times;
        QTest::newRow("tags kept, fonts and overrides dropped")
            << t + "|{\\an8}<font color=\"#fff\"><I>x</I></font>|<b>y</b> <s>z</s>" << 0
            << "<i>x</i>\t<b>y</b> z" + times;
        QTest::newRow("text escaped") << t + "|a < b & c > d|e" << 0 << "a &lt; b &amp; c &gt; d\te" + times;
        // The field is wrapped in quotes and each inner quote doubled, which is why "Yes" starts
        // with three quotes and ends with two.
        QTest::newRow("a quote quoted") << t + "|\"Yes\", he said|f" << 0 << "\"\"\"Yes\"\", he said\"\tf" + times;
        QTest::newRow("a tab is a space") << t + "|a\tb|g" << 0 << "a b\tg" + times;
        QTest::newRow("one language only") << t + "|a|" << 0 << "";
        QTest::newRow("text of tags alone is none") << t + "|<i></i>|b" << 0 << "";
        QTest::newRow("no timing") << "no timing|a|b" << 0 << "";
    }
    void cards()
    {
        QFETCH(QString, block);
        QFETCH(int, first);
        QFETCH(QString, card);
        TPaneLines holder(TPaneLines::kUnlimited), deckLines(TPaneLines::kUnlimited);
        const auto blocks = Blocks({block}, holder);
        TDeck deck;
        deck.name = QStringLiteral("F");
        deck.first = first;
        WriteDeck(CardBlocks(blocks), deck, deckLines);
        // Without a card nothing follows the header, and the empty list joins to the empty string
        // the row expects.
        QCOMPARE(Lines(deckLines).mid(6).join(u'\n'), card);
    }

    void media()
    {
        TPaneLines holder(TPaneLines::kUnlimited), deckLines(TPaneLines::kUnlimited);
        const auto blocks = Blocks({QStringLiteral("00:00:01,000 --> 00:00:02,000|a|b")}, holder);
        TDeck deck;
        deck.name = QStringLiteral("F");
        deck.sounds << QStringLiteral("F_00-00-01-000.mp3");
        deck.stills << QStringLiteral("F_00-00-01-000.jpg");
        WriteDeck(CardBlocks(blocks), deck, deckLines);
        const QStringList lines = Lines(deckLines);
        QCOMPARE(lines.at(5), QStringLiteral("#columns:Text1\tText2\tStart\tEnd\tFilm\tDeck\tSound\tStill"));
        // Only the still's field holds quotes, so it alone is wrapped and has them doubled.
        QCOMPARE(lines.at(6),
                 QStringLiteral("a\tb\t00:00:01.000\t00:00:02.000\tF\tF\t[sound:F_00-00-01-000.mp3]\t"
                                "\"<img src=\"\"F_00-00-01-000.jpg\"\">\""));
    }
};

QTEST_APPLESS_MAIN(TestAnkiDeck)
#include "tst_ankideck.moc"
