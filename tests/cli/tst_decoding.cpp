// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's decoding: code pages by name, and what auto decides.

#include "../core/PaneHelpers.h"
#include "Decoding.h"
#include "Errors.h"

#include <QStringEncoder>
#include <QTest>

namespace {

// The lines LoadEncodedBytes makes of the bytes, or the failure's text.
QString Loaded(const QByteArray& bytes, const QString& encoding)
{
    // The pane starts empty on each call, so no row sees lines left by another.
    TPaneLines pane;
    try {
        LoadEncodedBytes(bytes, QStringLiteral("IN"), encoding, QStringLiteral("--encoding"), pane);
    } catch (const TError& error) {
        // A failure comes back as text, so one string comparison covers both outcomes; the prefix
        // keeps it apart from loaded lines.
        return QStringLiteral("failed: ") + error.Description();
    }
    return Lines(pane).join(u'|');
}

// Encodes text as raw bytes, with a byte order mark only when mark is true. Qt must know the
// encoding by name; windows-1251 and koi8-r are not among its built-in converters and usually come
// through ICU.
QByteArray Encoded(const char* encoding, const QString& text, bool mark = false)
{
    QStringEncoder encoder(encoding, mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return encoder.encode(text);
}

// The ASCII part gives zero bytes in UTF-16 and UTF-32, while the Cyrillic part makes a wrong code
// page show.
const QString kText = QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nПривет, как дела? Всё хорошо.\n");
// Three lines give two bars: the closing newline of kText adds no empty fourth line.
const QString kLines = QStringLiteral("1|00:00:01,000 --> 00:00:02,000|Привет, как дела? Всё хорошо.");

}  // namespace

// Qt Test runs names and decodings once for each row that the slot of the same name ending in
// _data adds.
class TestDecoding : public QObject {
    Q_OBJECT

private slots:
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QString>("used");
        QTest::newRow("utf-8") << "utf-8" << true << "utf-8";
        QTest::newRow("UTF_8") << "UTF_8" << true << "utf-8";
        QTest::newRow("utf 8") << "utf 8" << true << "utf-8";
        QTest::newRow("auto") << "auto" << true << "auto";
        QTest::newRow("windows-1251") << "windows-1251" << true << "windows-1251";
        QTest::newRow("koi8-r") << "koi8-r" << true << "koi8-r";
        // Qt takes this name for the system encoding, which differs between machines; an unknown
        // name must also come back unchanged.
        QTest::newRow("the machine's locale") << "locale" << false << "locale";
        QTest::newRow("the machine's system") << "System" << false << "System";
        QTest::newRow("no such") << "no-such-code-page" << false << "no-such-code-page";
    }
    void names()
    {
        QFETCH(QString, name);
        QFETCH(bool, known);
        QFETCH(QString, used);
        QCOMPARE(IsKnownEncoding(name), known);
        QCOMPARE(EncodingName(name), used);
    }

    void decodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("lines");
        const QString notText = QStringLiteral("failed: ") + kDecodeFailure;
        QTest::newRow("windows-1251 named") << Encoded("windows-1251", kText) << "windows-1251" << kLines;
        QTest::newRow("koi8-r named") << Encoded("koi8-r", kText) << "koi8-r" << kLines;
        QTest::newRow("utf-16 with its mark") << Encoded("utf-16le", kText, true) << "utf-16" << kLines;
        // The last newline is 0A 00, so chopping one byte leaves a lone 0A, which must fail the
        // load.
        QTest::newRow("utf-16le cut in a unit") << Encoded("utf-16le", kText).chopped(1) << "utf-16le" << notText;
        // П is CF and р is F0 here; UTF-8 needs a continuation byte, 80 to BF, after CF.
        QTest::newRow("utf-8 named, not UTF-8") << Encoded("windows-1251", kText) << "utf-8" << notText;
        QTest::newRow("auto: UTF-8 mark") << "\xEF\xBB\xBF" + kText.toUtf8() << "auto" << kLines;
        QTest::newRow("auto: UTF-16LE mark") << Encoded("utf-16le", kText, true) << "auto" << kLines;
        QTest::newRow("auto: UTF-16BE mark") << Encoded("utf-16be", kText, true) << "auto" << kLines;
        // This mark, FF FE 00 00, begins with the UTF-16LE mark FF FE, so the longer one has to
        // win.
        QTest::newRow("auto: UTF-32LE mark") << Encoded("utf-32le", kText, true) << "auto" << kLines;
        // Without a mark, the digit 1 is 31 00 here and 00 00 00 31 in the UTF-32BE row.
        QTest::newRow("auto: UTF-16LE by its zero bytes") << Encoded("utf-16le", kText) << "auto" << kLines;
        QTest::newRow("auto: UTF-32BE by its zero bytes") << Encoded("utf-32be", kText) << "auto" << kLines;
        QTest::newRow("auto: well-formed UTF-8") << kText.toUtf8() << "auto" << kLines;
        // Eight copies give the guess more text. They make 24 lines and so 23 bars, hence the last
        // bar is chopped.
        QTest::newRow("auto: windows-1251 found")
            << Encoded("windows-1251", kText.repeated(8)) << "auto" << (kLines + u'|').repeated(8).chopped(1);
    }
    void decodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, encoding);
        QFETCH(QString, lines);
        QCOMPARE(Loaded(bytes, encoding), lines);
    }
};

QTEST_GUILESS_MAIN(TestDecoding)
#include "tst_decoding.moc"
