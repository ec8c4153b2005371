// SPDX-License-Identifier: GPL-3.0-or-later
// A file name as the system's bytes: every name goes back to the very bytes
// it came from, and the bytes that are not UTF-8 stand apart.

#include "FileName.h"

#include <QTest>

class TestFileName : public QObject {
    Q_OBJECT

private slots:
    void bytesComeBack_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::newRow("ASCII") << QByteArray("film.en.srt") << QStringLiteral("film.en.srt");
        QTest::newRow("Cyrillic") << QByteArray("\xD1\x84\xD0\xB8\xD0\xBB\xD1\x8C\xD0\xBC.srt")
                                  << QStringLiteral("фильм.srt");
        QTest::newRow("a four-byte sequence") << QByteArray("\xF0\x9F\x98\x80.srt") << QStringLiteral("😀.srt");
        QTest::newRow("Latin-1 byte") << QByteArray("Caf\xE9.srt") << QStringLiteral("Caf") + QChar(0xDCE9) + ".srt";
        QTest::newRow("overlong slash") << QByteArray("a\xC0\xAF"
                                                      "b")
                                        << QStringLiteral("a") + QChar(0xDCC0) + QChar(0xDCAF) + "b";
        QTest::newRow("encoded surrogate")
            << QByteArray("\xED\xA0\x80") << QString(QChar(0xDCED)) + QChar(0xDCA0) + QChar(0xDC80);
        QTest::newRow("sequence cut at the end")
            << QByteArray("x\xE2\x82") << QStringLiteral("x") + QChar(0xDCE2) + QChar(0xDC82);
        QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80")
                                       << QString(QChar(0xDCF4)) + QChar(0xDC90) + QChar(0xDC80) + QChar(0xDC80);
        QTest::newRow("0xFF") << QByteArray("\xFF") << QString(QChar(0xDCFF));
    }
    void bytesComeBack()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QCOMPARE(DecodeFileName(bytes), name);
        QCOMPARE(EncodeFileName(name), bytes);
    }

    void textThatIsNoEscapeIsUtf8()
    {
        // An unpaired surrogate outside the escapes, typed rather than read,
        // goes out as UTF-8 does it (U+FFFD), never as a byte of its own.
        QCOMPARE(EncodeFileName(QString(QChar(0xD800))), QString(QChar(0xD800)).toUtf8());
        QCOMPARE(EncodeFileName(QString(QChar(0xDC7F))), QString(QChar(0xDC7F)).toUtf8());
    }
};

QTEST_GUILESS_MAIN(TestFileName)
#include "tst_filename.moc"
