// SPDX-License-Identifier: GPL-3.0-or-later
#include "CharScan.h"
#include "ColorText.h"
#include "TextRules.h"

#include <QTest>

// Checks the text rules on small fixed inputs: character search, trimming, number and timing
// lines, and colour text. Qt Test calls the private slots itself; a slot with a partner ending in
// _data runs once per row that the partner adds. Each QFETCH must name a column exactly and ask
// for its type, so a renamed column has to change in both methods. The slots share no state, so a
// new row or slot cannot disturb the others.
class TestTextRules : public QObject {
    Q_OBJECT

private slots:
    void rareCharactersFoundAtEveryPlace()
    {
        // Eight characters are looked at at a time: a mark must be found
        // in every place of a block and of the tail after the last block.
        static constexpr char16_t kMarks[] = {u'<', u'\\'};
        // Sizes 0 to 25 cover empty text, tails without a block, and up to three whole blocks with
        // one character left over (25 = 3 * 8 + 1).
        for (int size = 0; size <= 25; ++size) {
            const QString plain(size, QChar(u'a'));
            // With no mark present the answer is the text's size, not -1.
            QCOMPARE(FindFirstOf(plain, 0, kMarks), qsizetype(size));
            for (int at = 0; at < size; ++at) {
                for (const char16_t mark : kMarks) {
                    QString text = plain;
                    text[at] = QChar(mark);
                    text.append(u'<');  // a later one is not the first
                    QCOMPARE(FindFirstOf(text, 0, kMarks), qsizetype(at));
                    // The search resumes past the first mark and must reach the one appended at
                    // index size. For the last place, at + 1 equals size, so the search starts
                    // right on that mark.
                    QCOMPARE(FindFirstOf(text, at + 1, kMarks), qsizetype(size));
                    bool holds[2];
                    // The view leaves out the appended '<'; with it, holds[0] would be true for
                    // both marks. The answers come in the order of kMarks.
                    FindEach(QStringView(text).first(size), kMarks, holds);
                    QVERIFY(holds[0] == (mark == u'<') && holds[1] == (mark == u'\\'));
                }
            }
        }
    }

    void trim_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("nothing to cut") << "abc"
                                        << "abc";
        QTest::newRow("spaces and tabs") << " \t abc \t"
                                         << "abc";
        // The literal is split because a hex escape takes every hex digit that follows: "\x1fa"
        // would swallow the a. 0x7f stays, though the space after it goes.
        QTest::newRow("control characters") << QStringLiteral("\x01\x1f"
                                                              "a b"
                                                              "\x7f"
                                                              "\x20")
                                            << QStringLiteral("a b\x7f");
        QTest::newRow("no-break space stays") << QStringLiteral("\u00A0a\u00A0") << QStringLiteral("\u00A0a\u00A0");
        QTest::newRow("byte-order mark stays")
            << QChar(0xFEFF) + QStringLiteral("1 ") << QChar(0xFEFF) + QStringLiteral("1");
        QTest::newRow("only blanks") << " \t\x0b "
                                     << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void trim()
    {
        QFETCH(QString, line);
        QFETCH(QString, trimmed);
        QCOMPARE(TrimmedView(line).toString(), trimmed);
        // A line is blank exactly when trimming leaves nothing, so the two functions must agree on
        // what a blank is.
        QCOMPARE(IsBlank(line), trimmed.isEmpty());
    }

    void numberLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<qint64>("n");
        QTest::addColumn<bool>("isNumberLine");
        QTest::newRow("plain") << "7" << qint64(7) << true;
        QTest::newRow("blanks around") << " 7\t" << qint64(7) << true;
        // The line's text must equal the number as written, so 07 does not pass for 7 although the
        // values match.
        QTest::newRow("leading zero") << "07" << qint64(7) << false;
        QTest::newRow("plus sign") << "+7" << qint64(7) << false;
        QTest::newRow("other number") << "8" << qint64(7) << false;
        QTest::newRow("bom in front") << QChar(0xFEFF) + QStringLiteral("1") << qint64(1) << false;
        QTest::newRow("large") << "150000" << qint64(150000) << true;
    }
    void numberLine()
    {
        QFETCH(QString, line);
        QFETCH(qint64, n);
        QFETCH(bool, isNumberLine);
        // The temporary number text lives until the end of the full expression, so its view stays
        // valid during the call.
        QCOMPARE(IsNumberLine(line, TNumberText(n).View()), isNumberLine);
    }

    void timingLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("isTiming");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        // Times are in milliseconds: 1 * 60000 + 2 * 1000 + 345 = 62345.
        QTest::newRow("usual") << "00:01:02,345 --> 01:02:03,456" << true << qint64(62345) << qint64(3723456);
        // The fraction is read as a decimal, not a count of milliseconds: ",5" is 500 and ",25" is
        // 250.
        QTest::newRow("short fields, fraction") << "0:0:1,5-->0:0:2,25" << true << qint64(1500) << qint64(2250);
        QTest::newRow("dots, three-digit hours")
            << "100:00:00.001 --> 100:00:00.002" << true << qint64(360000001) << qint64(360000002);
        QTest::newRow("blanks and a tail")
            << " \t00:00:01,000\t-->  00:00:02,000 X1:0 Y:0\r" << true << qint64(1000) << qint64(2000);
        // Digits past the third are dropped at the end time, without rounding; in the start time a
        // fourth digit makes the line fail.
        QTest::newRow("more fraction digits at the end")
            << "00:00:01,000 --> 00:00:02,0009" << true << qint64(1000) << qint64(2000);
        QTest::newRow("two U+FEFF in front")
            << QStringLiteral(" \uFEFF\uFEFF 00:00:01,000 --> 00:00:02,000") << true << qint64(1000) << qint64(2000);
        // Parsing does not check the order of the two times, so a caller can receive an end below
        // the start.
        QTest::newRow("end before start") << "00:00:05,000 --> 00:00:02,000" << true << qint64(5000) << qint64(2000);
        QTest::newRow("four hour digits") << "0000:00:01,000 --> 00:00:02,000" << false << qint64(0) << qint64(0);
        QTest::newRow("three minute digits") << "00:000:01,000 --> 00:00:02,000" << false << qint64(0) << qint64(0);
        QTest::newRow("four fraction digits first")
            << "00:00:01,0000 --> 00:00:02,000" << false << qint64(0) << qint64(0);
        QTest::newRow("no fraction") << "00:00:01 --> 00:00:02" << false << qint64(0) << qint64(0);
        QTest::newRow("arrow of two") << "00:00:01,000 -> 00:00:02,000" << false << qint64(0) << qint64(0);
        // U+0660 is a digit to Unicode, but the parser accepts ASCII digits alone.
        QTest::newRow("non-ASCII digit") << QStringLiteral("\u0660:00:01,000 --> 00:00:02,000") << false << qint64(0)
                                         << qint64(0);
        QTest::newRow("number line") << "12" << false << qint64(0) << qint64(0);
        QTest::newRow("text") << "Hello" << false << qint64(0) << qint64(0);
    }
    void timingLine()
    {
        QFETCH(QString, line);
        QFETCH(bool, isTiming);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        TTiming timing;
        QCOMPARE(ParseTimingLine(line, &timing), isTiming);
        QCOMPARE(IsTimingLine(line), isTiming);
        // Rows that are refused carry zeros merely to fill the columns; the content of timing
        // after a refusal is not tested.
        if (isTiming) {
            QCOMPARE(timing.start, start);
            QCOMPARE(timing.end, end);
        }
    }

    void looksLikeTimingLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("looks");
        // A line that parses correctly must give false, so this check does not overlap with
        // IsTimingLine.
        QTest::newRow("a timing line is none gone wrong") << "00:00:01,000 --> 00:00:02,000" << false;
        QTest::newRow("colons for commas") << "00:00:01:000 --> 00:00:02:000" << true;
        QTest::newRow("one dash lost") << "00:00:03,000 -> 00:00:04,000" << true;
        QTest::newRow("no arrow") << "\uFEFF 00:00:03,000 00:00:04,000" << true;
        // An arrow is enough even without times, while a single time without an arrow is not, as
        // the next rows show.
        QTest::newRow("an arrow in dialogue") << "so --> there" << true;
        QTest::newRow("a time in dialogue") << "At 10:30:00 we go" << false;
        QTest::newRow("a clock alone") << "10:30:00" << false;
    }
    void looksLikeTimingLine()
    {
        QFETCH(QString, line);
        QFETCH(bool, looks);
        QCOMPARE(LooksLikeTimingLine(line), looks);
    }

    void colorToHexRGB_data()
    {
        QTest::addColumn<quint32>("color");
        QTest::addColumn<QString>("hex");
        QTest::newRow("black") << quint32(0) << "000000";
        QTest::newRow("red") << quint32(0x000000FF) << "FF0000";
        QTest::newRow("green") << quint32(0x0000FF00) << "00FF00";
        QTest::newRow("blue") << quint32(0x00FF0000) << "0000FF";
        // 8454143 is 0x80FFFF: red FF in the lowest byte, green FF, then blue 80, written red
        // first as FFFF80.
        QTest::newRow("light yellow") << quint32(8454143) << "FFFF80";
        QTest::newRow("lowest byte first") << quint32(0x00FF8040) << "4080FF";
        QTest::newRow("leading zeros") << quint32(0x000A0B0C) << "0C0B0A";
        QTest::newRow("high byte ignored") << quint32(0xAB0080FF) << "FF8000";
    }
    void colorToHexRGB()
    {
        QFETCH(quint32, color);
        QFETCH(QString, hex);
        QCOMPARE(ColorToHexRGB(color), hex);
    }

    void startColors()
    {
        QCOMPARE(ColorTagText(kShape1StartColor), QStringLiteral("#FFFF80"));
        QCOMPARE(ColorTagText(kShape2StartColor), QStringLiteral("#FFFFFF"));
    }
};

// The tests run without an application object, so a slot added here must not rely on one.
QTEST_APPLESS_MAIN(TestTextRules)
#include "tst_textrules.moc"
