// SPDX-License-Identifier: GPL-3.0-or-later
#include "Errors.h"
#include "PaneHelpers.h"
#include "TModelLines.h"
#include "TPaneLines.h"
#include "TextRules.h"

#include <QRandomGenerator>
#include <QTest>

class TestPaneLines : public QObject {
    Q_OBJECT

private slots:
    void setText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty text") << QString() << QStringList{};
        QTest::newRow("crlf between") << "a\r\nb" << QStringList{"a", "b"};
        QTest::newRow("crlf after last") << "a\r\nb\r\n" << QStringList{"a", "b"};
        QTest::newRow("crlf twice") << "a\r\n\r\n" << QStringList{"a", ""};
        QTest::newRow("lone crlf") << "\r\n" << QStringList{""};
        QTest::newRow("lf then cr") << "a\n\rb" << QStringList{"a", "", "b"};
        QTest::newRow("cr cr") << "a\r\rb" << QStringList{"a", "", "b"};
        QTest::newRow("lone lf") << "\n" << QStringList{""};
        QTest::newRow("lone cr") << "\r" << QStringList{""};
        QTest::newRow("mixed ends") << "1\r2\n3\r\n4" << QStringList{"1", "2", "3", "4"};
        QTest::newRow("cr cr lf") << "a\r\r\nb" << QStringList{"a", "", "b"};
        QTest::newRow("spaces kept") << "  x  \n\t\n" << QStringList{"  x  ", "\t"};
    }
    void setText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        TPaneLines pane;
        pane.Add(QStringLiteral("old"));
        pane.SetText(text);
        QCOMPARE(Lines(pane), lines);
        QVERIFY(pane.EndsWithLineBreak());
        QCOMPARE(pane.Text().size(), pane.TextLength());
    }

    void userText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("endsWithBreak");
        QTest::newRow("no final break") << "a\nb" << QStringList{"a", "b"} << false;
        QTest::newRow("final break") << "a\nb\n" << QStringList{"a", "b"} << true;
        QTest::newRow("two breaks") << "a\n\n" << QStringList{"a", ""} << true;
        QTest::newRow("lone break") << "\n" << QStringList{""} << true;
        QTest::newRow("empty") << QString() << QStringList{} << true;
        QTest::newRow("one word") << "b" << QStringList{"b"} << false;
    }
    void userText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QFETCH(bool, endsWithBreak);
        TPaneLines pane;
        pane.SetUserText(text);
        QCOMPARE(Lines(pane), lines);
        QCOMPARE(pane.EndsWithLineBreak(), endsWithBreak);
        QCOMPARE(pane.Text(), text);
        QCOMPARE(pane.TextLength(), text.size());
    }

    void indexRules()
    {
        TPaneLines pane;
        QCOMPARE(pane.Count(), 0);
        QCOMPARE(pane.Get(0), QString());
        QCOMPARE(pane.Get(5), QString());
        QCOMPARE(pane.Get(-1), QString());
        pane.Delete(0);
        QCOMPARE(pane.Count(), 0);

        QCOMPARE(pane.Add(QString()), 0);
        QCOMPARE(Lines(pane), QStringList{QString()});
        QCOMPARE(pane.Add(QStringLiteral("x")), 1);
        QCOMPARE(Lines(pane), (QStringList{"", "x"}));
        QVERIFY(pane.EndsWithLineBreak());

        pane.SetText(u"a\nb\nc\n");
        QCOMPARE(pane.Get(3), QString());
        QCOMPARE(pane.Get(100), QString());
        pane.Delete(3);
        pane.Delete(-1);
        pane.Put(-1, QStringLiteral("x"));
        pane.Put(4, QStringLiteral("x"));
        pane.Insert(-1, QStringLiteral("x"));
        pane.Insert(4, QStringLiteral("x"));
        QCOMPARE(Lines(pane), (QStringList{"a", "b", "c"}));

        pane.Insert(3, QStringLiteral("d"));  // at Count: as Add
        pane.Insert(0, QStringLiteral("z"));
        QCOMPARE(Lines(pane), (QStringList{"z", "a", "b", "c", "d"}));
        pane.Put(5, QString());  // empty S at Count changes nothing
        QCOMPARE(pane.Count(), 5);
        pane.Put(5, QStringLiteral("e"));  // non-empty S at Count: new last line, no final break
        QCOMPARE(pane.Count(), 6);
        QVERIFY(!pane.EndsWithLineBreak());
        QCOMPARE(pane.Text(), QStringLiteral("z\na\nb\nc\nd\ne"));
        pane.Put(6, QStringLiteral("f"));  // at Count without a final break: nothing
        QCOMPARE(pane.Count(), 6);
    }

    void flagWithoutFinalBreak()
    {
        TPaneLines pane;
        pane.SetUserText(u"a\nb");
        pane.Add(QString());  // only sets the flag
        QCOMPARE(pane.Count(), 2);
        QVERIFY(pane.EndsWithLineBreak());
        pane.Add(QStringLiteral("c"));
        QCOMPARE(Lines(pane), (QStringList{"a", "b", "c"}));

        pane.SetUserText(u"a\nb");
        pane.Add(QStringLiteral("c"));  // a break goes in first; still no final break
        QCOMPARE(pane.Text(), QStringLiteral("a\nb\nc"));
        QVERIFY(!pane.EndsWithLineBreak());

        pane.SetUserText(u"a\nb");
        pane.Delete(1);
        QCOMPARE(Lines(pane), QStringList{"a"});
        QVERIFY(pane.EndsWithLineBreak());

        pane.SetUserText(u"a\nb");
        pane.Put(1, QString());  // an emptied last line becomes the final break
        QCOMPARE(Lines(pane), QStringList{"a"});
        QVERIFY(pane.EndsWithLineBreak());
        QCOMPARE(pane.Text(), QStringLiteral("a\n"));
    }

    void getReturnsWholeLongLine()
    {
        // A pass that reads and writes back a long line must not shorten it,
        // nor cut a surrogate pair at the old 4096 boundary.
        QString line(4095, u'x');
        line += QString::fromUcs4(U"\U0001F600");
        line += QString(905, u'y');
        TPaneLines pane;
        pane.Add(line);
        QCOMPARE(pane.Get(0).size(), 5002);
        pane.Put(0, pane.Get(0));
        QCOMPARE(pane.Get(0), line);
    }

    void viewsOfOwnLinesSurviveTheStoreMoving()
    {
        // Text handed back to the list it came from must survive the store
        // growing or being compacted under it.
        TPaneLines pane;
        for (int i = 0; i < 3; ++i)
            pane.Add(QString(30'000, QChar(u'a' + i)));
        for (int round = 0; round < 6; ++round) {
            pane.Put(0, pane.Get(1).toString() + pane.Get(2).toString());  // longer: written at the end
            pane.Put(1, pane.Get(0));                                      // longer, a view of the store
            pane.Insert(0, pane.Get(2));
            pane.Delete(0);
            pane.RewriteLine(2, 1, 5, {pane.Get(1).first(3), pane.Get(2)});
        }
        TModelLines model;
        for (int i = 0; i < 3; ++i)
            model.Add(QString(30'000, QChar(u'a' + i)));
        for (int round = 0; round < 6; ++round) {
            model.Put(0, model.lines[1] + model.lines[2]);
            model.Put(1, model.lines[0]);
            model.Insert(0, model.lines[2]);
            model.Delete(0);
            model.Put(2, model.lines[2].mid(1, 5) + model.lines[1].first(3) + model.lines[2]);
        }
        QCOMPARE(Lines(pane), QStringList(model.lines.begin(), model.lines.end()));
    }

    void sharedLinesOutliveChangesOfTheirSource_data()
    {
        // Each change of the source, made after another list took its lines
        // over without copying them.
        QTest::addColumn<int>("change");
        QTest::newRow("shorter put, in place when not shared") << 0;
        QTest::newRow("longer put") << 1;
        QTest::newRow("last line extended") << 2;
        QTest::newRow("delete and insert") << 3;
        QTest::newRow("clear") << 4;
        QTest::newRow("new text") << 5;
        QTest::newRow("taken over by a load") << 6;
        QTest::newRow("emptied for more lines") << 7;
    }
    void sharedLinesOutliveChangesOfTheirSource()
    {
        QFETCH(int, change);
        TPaneLines source;
        source.SetText(u"one\ntwo\n  three  \nfour");
        const QStringList before = Lines(source);

        TPaneLines shared;
        for (int i = 0; i < source.Count(); ++i)
            shared.AddShared(source, source.Get(i));
        shared.AddShared(source, TrimmedView(source.Get(2)));  // a part of a line
        QCOMPARE(shared.SharedStores(), 1);

        TPaneLines again;  // shares from a list that shares
        for (int i = 0; i < shared.Count(); ++i)
            again.AddShared(shared, shared.Get(i));

        QStringList expected = before;
        switch (change) {
        case 0:
            source.Put(0, u"1");
            expected[0] = "1";
            break;
        case 1:
            source.Put(1, u"a longer second line");
            expected[1] = "a longer second line";
            break;
        case 2:
            source.RewriteLine(3, 0, 4, {u"+"});
            source.RewriteLine(3, 1, 3, {u"!"});
            expected[3] = "our!";
            break;
        case 3:
            source.Delete(0);
            source.Insert(0, u"zero");
            expected[0] = "zero";
            break;
        case 4:
            source.Clear();
            expected.clear();
            break;
        case 5:
            source.SetText(u"x\n");
            expected = QStringList{"x"};
            break;
        case 6: {
            TPaneLines loaded;
            loaded.SetText(u"y\n");
            source.TakeLines(loaded);
            expected = QStringList{"y"};
            break;
        }
        case 7:
            // A store another list holds is not written again: it is let go.
            source.Empty();
            source.Add(u"zzzzzzzz");
            expected = QStringList{"zzzzzzzz"};
            break;
        }
        QCOMPARE(Lines(source), expected);
        const QStringList sharedLines = before + QStringList{"three"};
        QCOMPARE(Lines(shared), sharedLines);
        QCOMPARE(Lines(again), sharedLines);
        QCOMPARE(shared.TextLength(), sharedLines.join(u'\n').size() + 1);

        // The sharing list changes its own lines as any list does.
        shared.Put(0, u"changed");
        shared.RewriteLine(4, 0, 5, {u" too"});
        QCOMPARE(Lines(shared), QStringList({"changed", "two", "  three  ", "four", "three too"}));
        QCOMPARE(Lines(again), sharedLines);
    }

    void emptiedListKeepsItsRoom()
    {
        // Emptied and exchanged, as the writing behind hands panes back: each
        // list reads its own lines, the emptied one writing into its old room.
        TPaneLines a, b;
        a.SetText(u"first\nsecond\n");
        const qsizetype room = a.StoreSize();
        a.Empty();
        QCOMPARE(a.Count(), 0);
        QCOMPARE(a.TextLength(), 0);
        QVERIFY(a.EndsWithLineBreak());
        a.Add(u"third");
        QCOMPARE(Lines(a), QStringList({"third"}));
        QVERIFY(a.StoreSize() <= room);
        b.Add(u"other");
        a.Exchange(b);
        QCOMPARE(Lines(a), QStringList({"other"}));
        QCOMPARE(Lines(b), QStringList({"third"}));
        b.Empty();
        b.Add(u"fourth");
        QCOMPARE(Lines(b), QStringList({"fourth"}));
        QCOMPARE(Lines(a), QStringList({"other"}));
    }

    void sharingBackAndForth()
    {
        // a's line goes to b, comes back to a from b, then b's own line goes
        // to a as well; a writing afterwards must still read all of them.
        TPaneLines a, b;
        a.Add(u"vvvvv");
        b.Add(u"wwwwww");
        b.AddShared(a, a.Get(0).sliced(2));
        a.AddShared(b, b.Get(1));
        a.AddShared(b, b.Get(0));
        a.Insert(0, u"new");
        a.Put(0, u"n");
        QCOMPARE(Lines(a), QStringList({"n", "vvvvv", "vvv", "wwwwww"}));
        QCOMPARE(Lines(b), QStringList({"wwwwww", "vvv"}));
    }

    void sharingFallsBackToCopying()
    {
        // Text that is not a view of the source is copied; so is a list's
        // own line handed to itself; the capacity holds as for Add.
        TPaneLines source;
        source.Add(u"kept");
        TPaneLines pane(15);
        const QString elsewhere = QStringLiteral("copied");
        pane.AddShared(source, elsewhere);
        pane.AddShared(pane, pane.Get(0));
        QCOMPARE(Lines(pane), QStringList({"copied", "copied"}));
        QCOMPARE(pane.SharedStores(), 0);
        QVERIFY_THROWS_EXCEPTION(TCapacityError, pane.AddShared(source, source.Get(0)));
        QCOMPARE(Lines(pane), QStringList({"copied", "copied"}));
    }

    void storeStaysNearTheLiveText()
    {
        // Lines rewritten over and over leave dead text behind; the store is
        // compacted so that it stays within a few times the live text.
        TPaneLines pane(TPaneLines::kDefaultCapacity);
        for (int i = 0; i < 1000; ++i)
            pane.Add(QStringLiteral("line %1").arg(i));
        for (int round = 0; round < 200; ++round)
            for (int i = 0; i < 1000; ++i)
                pane.Put(i, QStringLiteral("a longer line %1 of round %2").arg(i).arg(round));
        QCOMPARE(pane.Get(999), QStringLiteral("a longer line 999 of round 199"));
        QVERIFY2(pane.StoreSize() <= 4 * pane.TextLength() + (1 << 17), qPrintable(QString::number(pane.StoreSize())));

        // A growing last line is extended where it stands.
        TPaneLines grown;
        grown.Add(QStringLiteral("start"));
        for (int i = 0; i < 100'000; ++i)
            grown.RewriteLine(0, 0, grown.Get(0).size(), {u" x"});
        QCOMPARE(grown.Get(0).size(), 5 + 2 * 100'000);
        QCOMPARE(grown.StoreSize(), grown.Get(0).size());
    }

    void capacity()
    {
        TPaneLines pane(10);
        pane.Add(QStringLiteral("abcd"));  // 5
        pane.Add(QStringLiteral("abc"));   // 9
        QCOMPARE(pane.TextLength(), 9);
        try {
            pane.Add(QStringLiteral("a"));  // would be 11
            QFAIL("no capacity error");
        } catch (const TCapacityError& error) {
            QCOMPARE(error.Description(), QStringLiteral("RichEdit line insertion error"));
        }
        QCOMPARE(Lines(pane), (QStringList{"abcd", "abc"}));
        pane.Add(QString());  // exactly 10
        QCOMPARE(pane.TextLength(), 10);
        QVERIFY_THROWS_EXCEPTION(TCapacityError, pane.Insert(0, QString()));

        // SetText keeps the lines before the one that does not fit.
        TPaneLines small(5);
        QVERIFY_THROWS_EXCEPTION(TCapacityError, small.SetText(u"ab\ncd\nef\n"));
        QCOMPARE(Lines(small), QStringList{"ab"});
    }

    void capacityOfRealPane()
    {
        TPaneLines pane;
        QCOMPARE(pane.Capacity(), 10'000'000);
        const QString big(9'999'990, u'x');
        pane.Add(big);
        pane.Add(QString(8, u'y'));  // 9,999,991 + 9 = exactly 10,000,000
        QCOMPARE(pane.TextLength(), 10'000'000);
        QVERIFY_THROWS_EXCEPTION(TCapacityError, pane.Add(QString()));
        QCOMPARE(pane.Count(), 2);
    }

    // A long text is split on several threads, in parts that begin after a
    // line break. Breaks of every kind at every distance from a part's edge,
    // and a line longer than a part, must come out as a plain split of the
    // whole text; the list must then take edits like any other.
    void longTextSplit()
    {
        // A long text with every kind of break, a line far longer than the
        // rest among them, is split as one character at a time would split
        // it, and the list then edits as the model does.
        const QString tokens[] = {"a", "bc", "\r\n", "\r", "\n", "\n\r", "\r\r\n", "defghij"};
        QRandomGenerator random(20261223);
        for (const qsizetype longLine : {qsizetype(0), qsizetype(256) << 10}) {
            QString text;
            while (text.size() < (qsizetype(1) << 20)) {
                text += tokens[random.bounded(8)];
                if (longLine && text.size() > (qsizetype(128) << 10) && text.size() < (qsizetype(256) << 10))
                    text += QString(longLine, u'x');
            }
            const QStringList expected = SplitOneByOne(text);

            TPaneLines pane;
            pane.SetText(text);
            QCOMPARE(Lines(pane), expected);
            TModelLines model;
            model.lines.assign(expected.begin(), expected.end());
            QCOMPARE(pane.TextLength(), model.Length());
            for (int step = 0; step < 200; ++step) {
                const int index = int(random.bounded(model.Count()));
                const QString s = QString::number(step);
                switch (step % 3) {
                case 0:
                    pane.Insert(index, s);
                    model.Insert(index, s);
                    break;
                case 1:
                    pane.Put(index, s + s);
                    model.Put(index, s + s);
                    break;
                case 2:
                    pane.Delete(index);
                    model.Delete(index);
                    break;
                }
            }
            pane.Add(QStringLiteral("end"));
            model.Add(QStringLiteral("end"));
            QCOMPARE(pane.Count(), model.Count());
            QCOMPARE(pane.TextLength(), model.Length());
            for (int i = 0; i < model.Count(); ++i)
                QCOMPARE(pane.Get(i), model.lines[size_t(i)]);
        }
    }

    // Random operation sequences against the model, on tiny lists, so the gap
    // moving and growing code runs in every position.
    void matchesModel()
    {
        QRandomGenerator random(20261222);
        for (int round = 0; round < 300; ++round) {
            TPaneLines pane;
            TModelLines model;
            for (int step = 0; step < 200; ++step) {
                const int op = int(random.bounded(6));
                const int index = int(random.bounded(model.Count() + 3)) - 1;
                const QString s = random.bounded(4) == 0 ? QString() : QString::number(random.bounded(100));
                switch (op) {
                case 0:
                    pane.Put(index, s);
                    model.Put(index, s);
                    break;
                case 1:
                    pane.Insert(index, s);
                    model.Insert(index, s);
                    break;
                case 2:
                    pane.Add(s);
                    model.Add(s);
                    break;
                case 3:
                case 4:
                    pane.Delete(index);
                    model.Delete(index);
                    break;
                case 5:
                    if (random.bounded(20) == 0) {
                        pane.Clear();
                        model = TModelLines{};
                    }
                    break;
                }
                QCOMPARE(pane.Count(), model.Count());
                QCOMPARE(pane.EndsWithLineBreak(), model.endsWithBreak);
                QCOMPARE(pane.TextLength(), model.Length());
            }
            for (int i = 0; i < model.Count(); ++i)
                QCOMPARE(pane.Get(i), model.lines[size_t(i)]);
        }
    }
};

QTEST_APPLESS_MAIN(TestPaneLines)
#include "tst_panelines.moc"
