// SPDX-License-Identifier: GPL-3.0-or-later
#include "Errors.h"
#include "PaneHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QRandomGenerator>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// Runs UTF-8 text through loading and saving of subtitle bytes, with the odd character placed at
// successive offsets. The first test loads a well-formed or malformed piece between runs of mixed
// text and expects either the same text back or a decode failure that leaves the pane alone. The
// second puts unpaired surrogates into a pane and expects replacement characters in the saved
// bytes. Both compare with Qt's own conversion as the reference, and each round uses a new pane.
class TestUtf8 : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString Path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void utf8AtEveryPlaceOfABlock_data()
    {
        QTest::addColumn<QByteArray>("piece");
        QTest::addColumn<bool>("wellFormed");
        // The length is given because a byte array made from the bare literal would end at the
        // zero byte.
        QTest::newRow("nul") << QByteArray("\0", 1) << true;
        QTest::newRow("ascii") << QByteArray("a") << true;
        QTest::newRow("c2 80") << QByteArray("\xC2\x80") << true;
        QTest::newRow("df bf") << QByteArray("\xDF\xBF") << true;
        QTest::newRow("three bytes") << QByteArray("\xE2\x86\x95") << true;
        QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << true;
        QTest::newRow("overlong c0") << QByteArray("\xC0\xAF") << false;
        QTest::newRow("overlong c1") << QByteArray("\xC1\xBF") << false;
        QTest::newRow("stray continuation") << QByteArray("\x80") << false;
        // The literal is split so that the hex escape does not take the ASCII letter a as a
        // further digit.
        QTest::newRow("lead then ascii") << QByteArray("\xD0"
                                                       "a")
                                         << false;
        QTest::newRow("c0 then ascii") << QByteArray("\xC0"
                                                     "a")
                                       << false;
        QTest::newRow("three-byte lead then ascii") << QByteArray("\xE2"
                                                                  "ab")
                                                    << false;
        QTest::newRow("ff") << QByteArray("\xFF") << false;
        QTest::newRow("two leads") << QByteArray("\xD0\xD0\x9F") << false;
        QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << false;
        QTest::newRow("f5 lead") << QByteArray("\xF5\x80\x80\x80") << false;
    }
    void utf8AtEveryPlaceOfABlock()
    {
        // Runs of Cyrillic and ASCII are decoded and encoded many bytes at a
        // time: a piece at every place of such a run must come out as if
        // taken one character at a time, or fail.
        QFETCH(QByteArray, piece);
        QFETCH(bool, wellFormed);
        const QByteArray run = "\xD0\x9F\xD1\x80\xD0\xB8 \xD0\xB2\xD0\xB5\xD1\x82, ok \xD0\xBA\xD0\xB0\xD0\xBA";
        // Eighteen leading characters in turn move the piece's start over every remainder modulo
        // 16, and a little beyond.
        for (int shift = 0; shift <= 17; ++shift) {
            const QByteArray text = QByteArray(shift, 'x') + run + piece + run + run;
            TPaneLines pane;
            // The pane starts with known lines, so a refused load can be shown to have left them
            // untouched.
            Fill(pane, kOldLines.join(u'|'));
            QString error;
            try {
                LoadSubtitleBytes(text + "\r\n", pane);
            } catch (const TError& e) {
                error = e.Description();
            }
            const QString where = QStringLiteral("shift %1").arg(shift);
            if (!wellFormed) {
                QVERIFY2(error == kDecodeFailure, qPrintable(where));
                QVERIFY2(Lines(pane) == kOldLines, qPrintable(where));
                continue;
            }
            QString expected = QString::fromUtf8(text);
            // Loading drops NUL characters, so the row for NUL expects the text without the piece.
            expected.remove(QChar(0));
            QVERIFY2(error.isEmpty(), qPrintable(where + error));
            QVERIFY2(Lines(pane) == QStringList{expected}, qPrintable(where));
            // Saving puts the byte-order mark in front and ends the line with CR LF, whatever the
            // loaded bytes began with.
            QVERIFY2(SubtitleBytes(pane) == "\xEF\xBB\xBF" + expected.toUtf8() + "\r\n", qPrintable(where));
        }
    }

    void encodeLoneSurrogatesAtEveryPlace()
    {
        const QString run = QStringLiteral("\u041F\u0440\u0438 ok \u0432\u0435\u0442");
        for (int shift = 0; shift <= 17; ++shift) {
            // Neither neighbour of the inserted character is a surrogate, so both halves stay
            // unpaired. Each must be saved as U+FFFD, three bytes in UTF-8.
            for (const QChar lone : {QChar(0xD800), QChar(0xDC00)}) {
                TPaneLines pane;
                pane.Add(QString(shift, u'x') + run + lone + run);
                const QString expected = QString(shift, u'x') + run + QChar(0xFFFD) + run;
                QVERIFY2(SubtitleBytes(pane) == "\xEF\xBB\xBF" + expected.toUtf8() + "\r\n",
                         qPrintable(QString::number(shift)));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestUtf8)
#include "tst_utf8.moc"
