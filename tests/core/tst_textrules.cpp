#include "ColorText.h"
#include "TextRules.h"

#include <QTest>

class TestTextRules : public QObject {
    Q_OBJECT

private slots:
    void trim_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("nothing to cut") << "abc" << "abc";
        QTest::newRow("spaces and tabs") << " \t abc \t" << "abc";
        QTest::newRow("control characters") << QStringLiteral("\x01\x1f" "a b" "\x7f" "\x20") << QStringLiteral("a b\x7f");
        QTest::newRow("no-break space stays") << QStringLiteral("\u00A0a\u00A0") << QStringLiteral("\u00A0a\u00A0");
        QTest::newRow("byte-order mark stays") << QChar(0xFEFF) + QStringLiteral("1 ") << QChar(0xFEFF) + QStringLiteral("1");
        QTest::newRow("only blanks") << " \t\x0b " << "";
        QTest::newRow("empty") << "" << "";
    }
    void trim()
    {
        QFETCH(QString, line);
        QFETCH(QString, trimmed);
        QCOMPARE(TrimmedView(line).toString(), trimmed);
        QCOMPARE(IsBlank(line), trimmed.isEmpty());
    }

    void numberLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<qint64>("n");
        QTest::addColumn<bool>("isNumberLine");
        QTest::newRow("plain") << "7" << qint64(7) << true;
        QTest::newRow("blanks around") << " 7\t" << qint64(7) << true;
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
        QCOMPARE(IsNumberLine(line, TNumberText(n).View()), isNumberLine);
    }

    void colorToHexRGB_data()
    {
        QTest::addColumn<quint32>("color");
        QTest::addColumn<QString>("hex");
        QTest::newRow("black") << quint32(0) << "000000";
        QTest::newRow("red") << quint32(0x000000FF) << "FF0000";
        QTest::newRow("green") << quint32(0x0000FF00) << "00FF00";
        QTest::newRow("blue") << quint32(0x00FF0000) << "0000FF";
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

    void startColours()
    {
        QCOMPARE(ColorTagText(kShape1StartColor), QStringLiteral("#FFFF80"));
        QCOMPARE(ColorTagText(kShape2StartColor), QStringLiteral("#FFFFFF"));
    }
};

QTEST_APPLESS_MAIN(TestTextRules)
#include "tst_textrules.moc"
