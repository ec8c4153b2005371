// SPDX-License-Identifier: GPL-3.0-or-later
#include "Errors.h"
#include "PairByTime.h"
#include "PaneHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QRandomGenerator>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString LoadError(const QString& path, TPaneLines& pane)
{
    try {
        LoadSubtitleFile(path, pane);
    } catch (const TError& error) {
        return error.Description();
    }
    return QString();
}

QString SaveError(const QString& path, const TPaneLines& pane)
{
    try {
        SaveSubtitleFile(path, pane);
    } catch (const TError& error) {
        return error.Description();
    }
    return QString();
}

const QStringList kOldLines{"old", "lines"};

// Lines whose encoding is easy to get wrong: Cyrillic, one outside the BMP,
// a lone surrogate, an empty one, among ordinary ones.
const QString kAwkwardLines[] = {QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442"), QStringLiteral("1"), QString(),
                                 QString::fromUcs4(U"\U0001F600 x"), QString(QChar(0xD83D)),
                                 QStringLiteral("00:00:01,000 --> 00:00:02,000")};

struct TLoadCase {
    QByteArray bytes;
    QString error;
};


// SRT-like bytes with the faults real files have: blank lines in runs or
// missing, numbers out of order or missing, text lines that look like
// numbers, padding, the three kinds of line break, NUL bytes, a byte-order
// mark, no final break.
QByteArray RandomSrtBytes(QRandomGenerator& random)
{
    static const char* const kText[] = {"Hello there", "lower case goes on", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
                                        "\xF0\x9F\x98\x80 x", "  padded  ", "2", "\t", "a\0b", "\xEF\xBB\xBFmark"};
    static const char* const kBreaks[] = {"\r\n", "\n", "\r", "\r\n", "\n"};
    QByteArray bytes;
    if (random.bounded(4) == 0)
        bytes += "\xEF\xBB\xBF";
    const auto line = [&](QByteArray text) { bytes += text + kBreaks[random.bounded(5)]; };
    const int blocks = int(random.bounded(40));
    int number = 1 + int(random.bounded(3));
    for (int b = 0; b < blocks; ++b) {
        const int blanks = random.bounded(5) == 0 ? int(random.bounded(4)) : 1;
        for (int k = 0; k < blanks; ++k)
            line(random.bounded(6) == 0 ? QByteArray(" ") : QByteArray());
        if (random.bounded(8) != 0)
            line(QByteArray::number(random.bounded(10) == 0 ? number + 5 : number));
        ++number;
        line(random.bounded(3) == 0 ? QByteArray(" 00:00:01,000 --> 00:00:02,000 ") : QByteArray("00:00:03,000 --> 00:00:04,500"));
        const int texts = int(random.bounded(4));
        for (int k = 0; k < texts; ++k)
            line(QByteArray(kText[random.bounded(9)]));
    }
    if (random.bounded(3) == 0 && bytes.endsWith('\n'))
        bytes.chop(bytes.endsWith("\r\n") ? 2 : 1);
    return bytes;
}

} // namespace

class TestSubtitleFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString Path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void load_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("bom and crlf") << QByteArray("\xEF\xBB\xBF" "1\r\n00:00:01,000 --> 00:00:02,000\r\nHi\r\n\r\n")
                                      << QStringList{"1", "00:00:01,000 --> 00:00:02,000", "Hi", ""};
        QTest::newRow("no bom, lf") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nHi\n\n")
                                    << QStringList{"1", "00:00:01,000 --> 00:00:02,000", "Hi", ""};
        QTest::newRow("cr only") << QByteArray("a\rb\r") << QStringList{"a", "b"};
        QTest::newRow("no final line end") << QByteArray("a\r\nb") << QStringList{"a", "b"};
        QTest::newRow("two marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "1\n") << QStringList{QChar(0xFEFF) + QStringLiteral("1")};
        QTest::newRow("utf-16 as zero bytes") << QByteArray("H\0i\0\n\0", 6) << QStringList{"Hi"};
        QTest::newRow("nul inside a line") << QByteArray("ab\0c\n", 5) << QStringList{"abc"};
        QTest::newRow("nul never ends a line") << QByteArray("a\0\0\nb", 5) << QStringList{"a", "b"};
        QTest::newRow("nul and e acute within long ascii runs")
            << QByteArray("0123456789abcdef\0ghijklmnop\xC3\xA9qrstuvwxyz0123456789ABCDEFGH\r\n12345678", 67)
            << QStringList{QStringLiteral("0123456789abcdefghijklmnop\u00E9qrstuvwxyz0123456789ABCDEFGH"), "12345678"};
        QTest::newRow("nul between cr and lf") << QByteArray("a\r\0\nb", 5) << QStringList{"a", "b"};
        QTest::newRow("nuls after the last line end") << QByteArray("a\n\0\0", 4) << QStringList{"a"};
        QTest::newRow("only nuls") << QByteArray("\0\0\0", 3) << QStringList{};
        QTest::newRow("line of nuls") << QByteArray("a\n\0\nb", 5) << QStringList{"a", "", "b"};
        QTest::newRow("cr nul cr") << QByteArray("a\r\0\rb", 5) << QStringList{"a", "", "b"};
        QTest::newRow("empty file") << QByteArray() << QStringList{};
        QTest::newRow("mark only") << QByteArray("\xEF\xBB\xBF") << QStringList{};
        QTest::newRow("two, three and four bytes")
            << QByteArray("\xC3\xA9\xD0\xAF\xE2\x86\x95\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF")
            << QStringList{QStringLiteral("\u00E9\u042F\u2195") + QString::fromUcs4(U"\U0001F600\U0010FFFF")};
        QTest::newRow("edges of the ranges") << QByteArray("\xC2\x80\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80")
                                             << QStringList{QStringLiteral("\u0080\u0800\uD7FF\uE000") + QString::fromUcs4(U"\U00010000")};
    }
    void load()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        const QString path = Path(QStringLiteral("load.srt"));
        WriteBytes(path, bytes);
        TPaneLines pane;
        Fill(pane, kOldLines.join(u'|'));
        LoadSubtitleFile(path, pane);
        QCOMPARE(Lines(pane), lines);
        QVERIFY(pane.EndsWithLineBreak());
    }

    void loadRefusesIllFormed_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("utf-16 mark ff fe") << QByteArray("\xFF\xFE" "1\0", 4);
        QTest::newRow("utf-16 mark fe ff") << QByteArray("\xFE\xFF\0" "1", 4);
        QTest::newRow("lone e9 (latin-1)") << QByteArray("caf\xE9\n");
        QTest::newRow("stray continuation") << QByteArray("a\x80" "b");
        QTest::newRow("overlong two bytes") << QByteArray("\xC0\xAF");
        QTest::newRow("overlong c1") << QByteArray("\xC1\xBF");
        QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\xAF");
        QTest::newRow("overlong four bytes") << QByteArray("\xF0\x80\x80\xAF");
        QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80");
        QTest::newRow("above 10ffff") << QByteArray("\xF4\x90\x80\x80");
        QTest::newRow("f5 lead") << QByteArray("\xF5\x80\x80\x80");
        QTest::newRow("ff byte") << QByteArray("a\xFF");
        QTest::newRow("cut at the end") << QByteArray("ok\xE2\x86");
        QTest::newRow("cut in the middle") << QByteArray("\xE2\x86" "a");
        QTest::newRow("four-byte cut") << QByteArray("\xF0\x9F\x98" "\n");
        QTest::newRow("lone byte after a long ascii run") << QByteArray("0123456789abcdefghij\xE9" "0123456789");
        QTest::newRow("mark then cp1251") << QByteArray("\xEF\xBB\xBF\xCF\xF0\xE8\xE2\xE5\xF2");
    }
    void loadRefusesIllFormed()
    {
        QFETCH(QByteArray, bytes);
        const QString path = Path(QStringLiteral("bad.srt"));
        WriteBytes(path, bytes);
        TPaneLines pane;
        Fill(pane, kOldLines.join(u'|'));
        QCOMPARE(LoadError(path, pane), kDecodeFailure);
        QCOMPARE(Lines(pane), kOldLines);
    }

    void loadAcrossReadPieces()
    {
        // A file is read in pieces: a sequence cut by a piece's end must
        // decode as a whole, and a cut-off or broken one must still fail.
        // Every offset around a few powers of two covers any piece size.
        const QByteArray sequences[] = {"\xC3\xA9", "\xE2\x86\x95", "\xF0\x9F\x98\x80"};
        const QString path = Path(QStringLiteral("pieces.srt"));
        for (const qsizetype boundary : {qsizetype(1) << 16, qsizetype(1) << 18, qsizetype(1) << 20}) {
            for (const bool mark : {false, true}) {
                for (qsizetype shift = -3; shift <= 1; ++shift) {
                    for (const QByteArray& sequence : sequences) {
                        QByteArray bytes = mark ? QByteArray("\xEF\xBB\xBF") : QByteArray();
                        bytes += QByteArray(boundary + shift - bytes.size(), 'a');
                        bytes += sequence + QByteArray("z\r\n");
                        WriteBytes(path, bytes);
                        TPaneLines fromFile;
                        LoadSubtitleFile(path, fromFile);
                        const QString where = QStringLiteral("%1 %2 %3 %4")
                                                  .arg(boundary).arg(mark).arg(shift).arg(sequence.size());
                        QVERIFY2(fromFile.Count() == 1, qPrintable(where));
                        QVERIFY2(fromFile.Get(0) == QString::fromUtf8(bytes.mid(mark ? 3 : 0, bytes.size() - (mark ? 5 : 2))),
                                 qPrintable(where));

                        // The same place with the sequence cut short.
                        bytes.remove(boundary + shift + sequence.size() - 1, 1);
                        WriteBytes(path, bytes);
                        QVERIFY2(LoadError(path, fromFile) == kDecodeFailure, qPrintable(where));
                    }
                }
            }
        }
    }

    void loadInParts()
    {
        // A large file is read in parts at once, each beginning after a line
        // feed. Whatever falls at a part's edge (a break of any kind, a
        // sequence, a NUL, a line longer than a part) must come out as if
        // the file were read from start to end; a bad byte anywhere still fails.
        const QByteArray tokens[] = {"a", "\r\n", "\r", "\n", "\n\r", QByteArray("\0", 1),
                                     "\xD0\x9F", "\xE2\x86\x95", "\xF0\x9F\x98\x80", "00:00:01,000"};
        QRandomGenerator random(20261224);
        const QString path = Path(QStringLiteral("parts.srt"));
        for (const bool mark : {false, true}) {
            for (const qsizetype longLine : {qsizetype(0), qsizetype(5) << 20}) {
                QByteArray bytes = mark ? QByteArray("\xEF\xBB\xBF") : QByteArray();
                while (bytes.size() < (qsizetype(9) << 20)) {
                    bytes += tokens[random.bounded(10)];
                    if (longLine && bytes.size() > (qsizetype(1) << 20) && bytes.size() < (qsizetype(2) << 20))
                        bytes += QByteArray(longLine, 'x');
                }
                QString text = QString::fromUtf8(bytes.mid(mark ? 3 : 0));
                text.remove(QChar(0));
                WriteBytes(path, bytes);
                TPaneLines pane;
                Fill(pane, kOldLines.join(u'|'));
                QCOMPARE(LoadError(path, pane), QString());
                QCOMPARE(Lines(pane), SplitOneByOne(text));

                // A lone byte near the end, then a sequence cut off by the end.
                bytes[bytes.size() - 100] = char(0xE9);
                WriteBytes(path, bytes);
                QCOMPARE(LoadError(path, pane), kDecodeFailure);
                QCOMPARE(pane.Count(), SplitOneByOne(text).size());
                bytes[bytes.size() - 100] = 'a';
                WriteBytes(path, bytes + "\xF0\x9F\x98");
                QCOMPARE(LoadError(path, pane), kDecodeFailure);
            }
        }
    }

    void utf8AtEveryPlaceOfABlock_data()
    {
        QTest::addColumn<QByteArray>("piece");
        QTest::addColumn<bool>("wellFormed");
        QTest::newRow("nul") << QByteArray("\0", 1) << true;
        QTest::newRow("ascii") << QByteArray("a") << true;
        QTest::newRow("c2 80") << QByteArray("\xC2\x80") << true;
        QTest::newRow("df bf") << QByteArray("\xDF\xBF") << true;
        QTest::newRow("three bytes") << QByteArray("\xE2\x86\x95") << true;
        QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << true;
        QTest::newRow("overlong c0") << QByteArray("\xC0\xAF") << false;
        QTest::newRow("overlong c1") << QByteArray("\xC1\xBF") << false;
        QTest::newRow("stray continuation") << QByteArray("\x80") << false;
        QTest::newRow("lead then ascii") << QByteArray("\xD0" "a") << false;
        QTest::newRow("c0 then ascii") << QByteArray("\xC0" "a") << false;
        QTest::newRow("three-byte lead then ascii") << QByteArray("\xE2" "ab") << false;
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
        for (int shift = 0; shift <= 17; ++shift) {
            const QByteArray text = QByteArray(shift, 'x') + run + piece + run + run;
            TPaneLines pane;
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
            expected.remove(QChar(0));
            QVERIFY2(error.isEmpty(), qPrintable(where + error));
            QVERIFY2(Lines(pane) == QStringList{expected}, qPrintable(where));
            QVERIFY2(SubtitleBytes(pane) == "\xEF\xBB\xBF" + expected.toUtf8() + "\r\n", qPrintable(where));
        }
    }

    void encodeLoneSurrogatesAtEveryPlace()
    {
        const QString run = QStringLiteral("\u041F\u0440\u0438 ok \u0432\u0435\u0442");
        for (int shift = 0; shift <= 17; ++shift) {
            for (const QChar lone : {QChar(0xD800), QChar(0xDC00)}) {
                TPaneLines pane;
                pane.Add(QString(shift, u'x') + run + lone + run);
                const QString expected = QString(shift, u'x') + run + QChar(0xFFFD) + run;
                QVERIFY2(SubtitleBytes(pane) == "\xEF\xBB\xBF" + expected.toUtf8() + "\r\n",
                         qPrintable(QString::number(shift)));
            }
        }
    }

    void userTextFromUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("endsWithBreak");
        QTest::newRow("last line typed") << QByteArray("a\nb") << QStringList{"a", "b"} << false;
        QTest::newRow("final break") << QByteArray("a\r\n") << QStringList{"a"} << true;
        QTest::newRow("nothing") << QByteArray() << QStringList{} << true;
        QTest::newRow("nul dropped, cyrillic") << QByteArray("\xD0\x9F\0x\n", 5)
                                               << QStringList{QStringLiteral("\u041Fx")} << true;
        QTest::newRow("not utf-8") << QByteArray("caf\xE9\0") << QStringList{QStringLiteral("caf\uFFFD")} << false;
    }
    void userTextFromUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QFETCH(bool, endsWithBreak);
        TPaneLines pane;
        Fill(pane, kOldLines.join(u'|'));
        SetUserTextUtf8(pane, bytes.constData(), bytes.size());
        QCOMPARE(Lines(pane), lines);
        QCOMPARE(pane.EndsWithLineBreak(), endsWithBreak);
    }

    void loadPathFailures()
    {
        TPaneLines pane;
        Fill(pane, kOldLines.join(u'|'));
        QCOMPARE(LoadError(Path(QStringLiteral("none.srt")), pane), QStringLiteral("The specified file was not found"));
        QCOMPARE(LoadError(Path(QStringLiteral("gone/none.srt")), pane), QStringLiteral("The specified path was not found"));
        QCOMPARE(LoadError(Path(QString(300, u'n')), pane), QStringLiteral("The specified path is too long"));
        QCOMPARE(LoadError(QString(), pane), QStringLiteral("The path format is not supported"));
        QCOMPARE(LoadError(Path(QStringLiteral("a")) + QChar(0) + QStringLiteral("b"), pane),
                 QStringLiteral("Invalid characters in path"));

        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder.srt")));
        const QString folder = Path(QStringLiteral("folder.srt"));
        QCOMPARE(LoadError(folder, pane), QStringLiteral("Cannot open file \"%1\". Is a directory").arg(folder));

        // A FIFO is refused at once instead of waiting for a writer.
        const QString fifo = Path(QStringLiteral("fifo.srt"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QCOMPARE(LoadError(fifo, pane), QStringLiteral("Cannot open file \"%1\". Not a regular file").arg(fifo));

        const QString file = Path(QStringLiteral("file.srt"));
        WriteBytes(file, "x");
        QCOMPARE(LoadError(file + QStringLiteral("/below.srt"), pane), QStringLiteral("The specified path was not found"));
        QCOMPARE(Lines(pane), kOldLines);
    }

    void loadTooLongFile()
    {
        // Refused from its size alone; the sparse file costs no disk.
        const QString path = Path(QStringLiteral("huge.srt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(qint64(1) << 31));
        file.close();
        TPaneLines pane;
        Fill(pane, kOldLines.join(u'|'));
        QCOMPARE(LoadError(path, pane), QStringLiteral("The specified file is too long."));
        QCOMPARE(Lines(pane), kOldLines);
        QFile::remove(path);
    }

    void loadCapacity_data()
    {
        QTest::addColumn<int>("extra");
        QTest::addColumn<bool>("fits");
        QTest::newRow("exactly ten million") << 0 << true;
        QTest::newRow("one character more") << 1 << false;
    }
    void loadCapacity()
    {
        // Lines of 99 characters and a CR LF each: the pane counts 100 per line.
        QFETCH(int, extra);
        QFETCH(bool, fits);
        const QByteArray line = QByteArray(99, 'x') + "\r\n";
        QByteArray bytes = line.repeated(100'000);
        bytes.insert(0, QByteArray(extra, 'y'));
        const QString path = Path(QStringLiteral("big.srt"));
        WriteBytes(path, bytes);
        TPaneLines pane;
        Fill(pane, kOldLines.join(u'|'));
        const QString error = LoadError(path, pane);
        if (fits) {
            QCOMPARE(error, QString());
            QCOMPARE(pane.TextLength(), 10'000'000);
            QCOMPARE(pane.Count(), 100'000);
        } else {
            QCOMPARE(error, QStringLiteral("RichEdit line insertion error"));
            QCOMPARE(Lines(pane), kOldLines);
        }
    }

    void decodeFailureOutranksCapacity()
    {
        // Found by fuzzing: the text stops fitting before the ill-formed byte.
        // A file far past the capacity is only checked, not kept, beyond
        // twice the capacity: the byte at its end must still be told.
        const QByteArray longText = QByteArray(3 << 20, 'a') + "\n";
        const TLoadCase cases[] = {
            {QByteArray("0123456789\nabc\n\xE9\n"), kDecodeFailure},
            {longText + "\xE9\n", kDecodeFailure},
            {longText, TCapacityError().Description()},
        };
        const QString path = Path(QStringLiteral("outranks.srt"));
        for (const auto& c : cases) {
            WriteBytes(path, c.bytes);
            for (const bool fromFile : {false, true}) {
                TPaneLines pane(10);
                pane.Add(QStringLiteral("old"));
                QString error;
                try {
                    if (fromFile)
                        LoadSubtitleFile(path, pane);
                    else
                        LoadSubtitleBytes(c.bytes, pane);
                } catch (const TError& e) {
                    error = e.Description();
                }
                QCOMPARE(error, c.error);
                QCOMPARE(Lines(pane), QStringList{"old"});
            }
        }
    }

    void save_data()
    {
        QTest::addColumn<QString>("text");  // set by the line rule, so a last line may lack its break
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty pane") << QString() << QByteArray("\xEF\xBB\xBF");
        QTest::newRow("block with blank line") << "1\na\n\n" << QByteArray("\xEF\xBB\xBF" "1\r\na\r\n\r\n");
        QTest::newRow("no break after last line") << "a\nb" << QByteArray("\xEF\xBB\xBF" "a\r\nb");
        QTest::newRow("e acute") << QStringLiteral("\u00E9\n") << QByteArray("\xEF\xBB\xBF\xC3\xA9\r\n");
        QTest::newRow("outside the bmp") << QString::fromUcs4(U"\U0001F600\n") << QByteArray("\xEF\xBB\xBF\xF0\x9F\x98\x80\r\n");
        QTest::newRow("unpaired surrogate") << QString(QChar(0xD83D)) + QStringLiteral("x\n")
                                            << QByteArray("\xEF\xBB\xBF\xEF\xBF\xBDx\r\n");
        QTest::newRow("low surrogate alone") << QString(QChar(0xDE00)) << QByteArray("\xEF\xBB\xBF\xEF\xBF\xBD");
        QTest::newRow("leading U+FEFF kept") << QChar(0xFEFF) + QStringLiteral("1\n")
                                             << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "1\r\n");
    }
    void save()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        TPaneLines pane;
        pane.SetUserText(text);
        const QString path = Path(QStringLiteral("save.srt"));
        WriteBytes(path, QByteArray(1000, 'z'));  // a longer old file leaves nothing behind
        SaveSubtitleFile(path, pane);
        QCOMPARE(ReadBytes(path), bytes);
    }

    void saveInParts()
    {
        // A long pane is written in parts of its lines at once, each at the
        // place the parts before it end: the file must hold the same bytes
        // as the pane encoded from start to end, with or without a final break.
        QRandomGenerator random(20261225);
        const QString path = Path(QStringLiteral("parts-save.srt"));
        for (const bool finalBreak : {true, false}) {
            TPaneLines pane;
            while (pane.TextLength() < (qsizetype(5) << 20))
                pane.Add(kAwkwardLines[random.bounded(6)]);
            pane.Put(pane.Count(), QStringLiteral("last"));
            if (finalBreak)
                pane.Add(QString());
            QCOMPARE(pane.EndsWithLineBreak(), finalBreak);
            WriteBytes(path, QByteArray(8 << 20, 'z'));  // a longer old file leaves nothing behind
            SaveSubtitleFile(path, pane);
            QCOMPARE(ReadBytes(path), SubtitleBytes(pane));
        }
    }

    void streamedSave()
    {
        // Pieces handed one after another, written on several threads: the
        // file holds them in the order handed, every line with CR LF (a piece
        // without a final break gets one), as the pane they make together.
        QRandomGenerator random(20261222);
        const QString path = Path(QStringLiteral("streamed.srt"));
        WriteBytes(path, QByteArray(4 << 20, 'z'));  // a longer old file leaves nothing behind
        TPaneLines whole(TPaneLines::kUnlimited);
        {
            TStreamedSave save(path);
            for (int k = 0; k < 300; ++k) {
                TPaneLines piece;
                const int count = k % 50 == 7 ? 0 : int(random.bounded(2000));
                for (int i = 0; i < count; ++i)
                    piece.Add(kAwkwardLines[random.bounded(6)]);
                if (k % 10 == 3 && count > 0)
                    piece.Put(count, QStringLiteral("no final break"));
                for (int i = 0; i < piece.Count(); ++i)
                    whole.Add(piece.Get(i));
                save.Hand(piece);
                QCOMPARE(piece.Count(), 0);
            }
            QCOMPARE(ReadBytes(path), QByteArray(4 << 20, 'z'));  // nothing replaced before Finish()
            save.Finish();
        }
        QCOMPARE(ReadBytes(path), SubtitleBytes(whole));

        // Given up before Finish(): the old file stays, and no temporary file.
        WriteBytes(path, "old content");
        {
            TStreamedSave save(path);
            TPaneLines piece;
            Fill(piece, QStringLiteral("new|lines|"));
            save.Hand(piece);
        }
        QCOMPARE(ReadBytes(path), QByteArray("old content"));
        QVERIFY(QDir(m_dir.path()).entryList({QStringLiteral("streamed.srt*")}, QDir::Files | QDir::Hidden)
                == QStringList{QStringLiteral("streamed.srt")});

        // Nothing handed: the mark alone, as for an empty pane.
        {
            TStreamedSave save(path);
            save.Finish();
        }
        QCOMPARE(ReadBytes(path), QByteArray("\xEF\xBB\xBF"));
        bool refused = false;
        try {
            TStreamedSave save(Path(QStringLiteral("gone/out.srt")));
        } catch (const TFileError& error) {
            refused = error.Description().startsWith(QStringLiteral("Cannot create file"));
        }
        QVERIFY(refused);
    }

    void mergeAtOnceMatchesMergeOfPanes()
    {
        // Read, renumbered and merged all at once, in pieces of every size
        // down to a line's: the file is the one the long way writes.
        QRandomGenerator random(4);
        const QString path1 = Path(QStringLiteral("once1.srt"));
        const QString path2 = Path(QStringLiteral("once2.srt"));
        const QString expected = Path(QStringLiteral("once-expected.srt"));
        const QString out = Path(QStringLiteral("once-out.srt"));
        const TColourSettings plain{};
        const TColourSettings coloured{{true, QStringLiteral("#FFFF80")}, {false, QStringLiteral("#FFFFFF")}};
        for (int round = 0; round < 60; ++round) {
            WriteBytes(path1, RandomSrtBytes(random));
            WriteBytes(path2, round % 7 == 0 ? QByteArray() : RandomSrtBytes(random));
            const bool renumber = round % 5 != 4;
            const TMergeOrder order = round % 2 ? TMergeOrder::Srt2Srt1 : TMergeOrder::Srt1Srt2;
            const TColourSettings& colours = round % 3 == 0 ? coloured : plain;
            MergeOfPanes(path1, path2, renumber, expected, order, colours);
            // The timings found on the way are those of the files' panes.
            std::vector<TTiming> paneTimings[2];
            for (int f = 0; f < 2; ++f) {
                TPaneLines pane;
                LoadSubtitleFile(f == 0 ? path1 : path2, pane);
                for (const TTimedBlock& block : ParseTimedBlocks(pane).blocks)
                    paneTimings[f].push_back({block.start, block.end});
            }
            for (const qint64 piece : {1, 2, 5, 33, 4096}) {
                TFileTimings timings;
                QVERIFY(MergeFilesAtOnce(path1, path2, renumber, out, order, colours, TPaneLines::kDefaultCapacity, piece,
                                         &timings));
                QCOMPARE(ReadBytes(out), ReadBytes(expected));
                for (int f = 0; f < 2; ++f) {
                    QCOMPARE(timings.of[f].size(), paneTimings[f].size());
                    for (size_t i = 0; i < paneTimings[f].size(); ++i)
                        QVERIFY(timings.of[f][i].start == paneTimings[f][i].start &&
                                timings.of[f][i].end == paneTimings[f][i].end);
                }
            }
        }
    }

    void mergeAtOnceRenumbersLikeThePane_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray t = "00:00:01,000 --> 00:00:02,000\n";
        QTest::newRow("no numbers at all") << t + "a\n\n" + t + "b\n\n" + t + "c\n";
        QTest::newRow("number missing in the middle") << "1\n" + t + "a\n\n" + t + "b\n\n3\n" + t + "c\n";
        QTest::newRow("blank line inside a subtitle") << "1\n" + t + "a\n\nb\n\nc\nd\n\n2\n" + t + "e\n";
        QTest::newRow("title at the start") << "My film\n\n1\n" + t + "a\n";
        QTest::newRow("digits-only text after a blank line") << "1\n" + t + "a\n\n1999\n\n2\n" + t + "b\n";
        QTest::newRow("two timing lines at a block start") << "1\n" + t + "a\n\n" + t + t + "b\n";
        QTest::newRow("second byte-order mark") << "\xEF\xBB\xBF\xEF\xBB\xBF" + t + "a\n";
        QTest::newRow("timing line last, no line break") << "1\n" + t + "a\n\n" + t.chopped(1);
    }
    void mergeAtOnceRenumbersLikeThePane()
    {
        // Renumbered in pieces down to a byte's, the lines kept back between
        // pieces included, the merge at once writes what the panes' way does.
        QFETCH(QByteArray, bytes);
        const QString path1 = Path(QStringLiteral("renumber1.srt"));
        const QString path2 = Path(QStringLiteral("renumber2.srt"));
        const QString expected = Path(QStringLiteral("renumber-expected.srt"));
        const QString out = Path(QStringLiteral("renumber-out.srt"));
        WriteBytes(path1, bytes);
        WriteBytes(path2, "5\n00:00:01,500 --> 00:00:02,500\nx\n\n\n\n00:00:03,000 --> 00:00:04,000\ny\n");
        for (const TMergeOrder order : {TMergeOrder::Srt1Srt2, TMergeOrder::Srt2Srt1}) {
            MergeOfPanes(path1, path2, true, expected, order, {});
            for (const qint64 piece : {1, 2, 3, 7, 4096}) {
                QVERIFY(MergeFilesAtOnce(path1, path2, true, out, order, {}, TPaneLines::kDefaultCapacity, piece));
                QCOMPARE(ReadBytes(out), ReadBytes(expected));
            }
        }
    }

    void mergeAtOnceLeavesFailuresToTheUsualWay_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<qsizetype>("capacity");
        QTest::addColumn<bool>("merges");
        QTest::addColumn<int>("why");  // why the merge at once declined
        const QByteArray block = "1\n00:00:01,000 --> 00:00:02,000\nHi\n\n";  // 36 characters
        const QByteArray blocks = block.repeated(20);
        QTest::newRow("ill-formed byte in the last piece") << blocks << blocks + "\xC3" << qsizetype(10000) << false
            << int(TAtOnce::IllFormed);
        QTest::newRow("ill-formed byte in the first piece") << "\xFF" + blocks << blocks << qsizetype(10000) << false
            << int(TAtOnce::IllFormed);
        QTest::newRow("longer than the capacity") << blocks << blocks << qsizetype(36 * 20 - 1) << false
            << int(TAtOnce::OverCapacity);
        // Renumbered, the last blocks' numbers grow from 1 to 10 ... 20,
        // which renumbering may do past the capacity.
        QTest::newRow("as long as the capacity") << blocks << blocks << qsizetype(36 * 20) << true
            << int(TAtOnce::Merged);
        QTest::newRow("no second file") << blocks << QByteArray() << qsizetype(10000) << false
            << int(TAtOnce::CannotOpen);
        // Without numbers, renumbering inserts 20 lines of 2 or 3 characters
        // with their line breaks: 51 more than the file.
        const QByteArray unnumbered = QByteArray("00:00:01,000 --> 00:00:02,000\nHi\n\n").repeated(20);  // 34 each
        QTest::newRow("numbers inserted past the capacity") << unnumbered << blocks << qsizetype(34 * 20 + 50) << false
            << int(TAtOnce::OverCapacity);
        QTest::newRow("numbers inserted up to the capacity") << unnumbered << blocks << qsizetype(34 * 20 + 51) << true
            << int(TAtOnce::Merged);
    }

    void mergeAtOnceLeavesFailuresToTheUsualWay()
    {
        // Whatever the long way refuses is not merged at once: the old file
        // stays, nothing else is left, and the long way then tells why.
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(qsizetype, capacity);
        QFETCH(bool, merges);
        QFETCH(int, why);
        QDir dir(m_dir.filePath(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(dir.mkpath(QStringLiteral(".")));
        const QString path1 = dir.filePath(QStringLiteral("a.srt"));
        const QString path2 = dir.filePath(QStringLiteral("b.srt"));
        const QString out = dir.filePath(QStringLiteral("out.srt"));
        WriteBytes(path1, first);
        if (!second.isEmpty())
            WriteBytes(path2, second);
        WriteBytes(out, "old content");

        QString usualError;
        try {
            MergeOfPanes(path1, path2, true, dir.filePath(QStringLiteral("usual.srt")), TMergeOrder::Srt1Srt2, {},
                         capacity);
        } catch (const TError& error) {
            usualError = error.Description();
        }
        QCOMPARE(usualError.isEmpty(), merges);
        const TAtOnceResult result = MergeFilesAtOnce(path1, path2, true, out, TMergeOrder::Srt1Srt2, {}, capacity, 64);
        QCOMPARE(bool(result), merges);
        QCOMPARE(int(result.why), why);
        if (merges) {
            QCOMPARE(ReadBytes(out), ReadBytes(dir.filePath(QStringLiteral("usual.srt"))));
            return;
        }
        QCOMPARE(ReadBytes(out), QByteArray("old content"));
        QStringList left = dir.entryList(QDir::Files | QDir::Hidden);
        left.sort();
        QCOMPARE(left, second.isEmpty() ? QStringList({"a.srt", "out.srt"}) : QStringList({"a.srt", "b.srt", "out.srt"}));
    }

    void mergeAtOnceTellsAFailureToWrite()
    {
        // The inputs are good: a file that cannot be written is told as the
        // long way tells it.
        const QString path = Path(QStringLiteral("good.srt"));
        WriteBytes(path, "1\n00:00:01,000 --> 00:00:02,000\nHi\n");
        const QString out = Path(QStringLiteral("no-such-folder/out.srt"));
        QString usual, atOnce;
        try {
            MergeOfPanes(path, path, true, out, TMergeOrder::Srt1Srt2, {});
        } catch (const TFileError& error) {
            usual = error.Description();
        }
        try {
            MergeFilesAtOnce(path, path, true, out, TMergeOrder::Srt1Srt2, {});
        } catch (const TFileError& error) {
            atOnce = error.Description();
        }
        QVERIFY(!usual.isEmpty());
        QCOMPARE(atOnce, usual);
    }

    void roundTrip()
    {
        const QString path = Path(QStringLiteral("round.srt"));
        TPaneLines pane;
        pane.SetUserText(QStringLiteral(" 1 \n\t\nПривет, \u00E9\u2195") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("\n\n\n"));
        SaveSubtitleFile(path, pane);
        TPaneLines again;
        LoadSubtitleFile(path, again);
        QCOMPARE(Lines(again), Lines(pane));
        QVERIFY(again.EndsWithLineBreak());
    }

    void saveFailuresKeepTheOldFile()
    {
        TPaneLines pane;
        Fill(pane, QStringLiteral("new|"));

        // The path is a folder.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("taken.srt")));
        const QString folder = Path(QStringLiteral("taken.srt"));
        QVERIFY(SaveError(folder, pane).startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(folder)));
        QVERIFY(QFileInfo(folder).isDir());

        // A file stands where a folder should be.
        const QString file = Path(QStringLiteral("plain"));
        WriteBytes(file, "keep");
        const QString below = file + QStringLiteral("/out.srt");
        QVERIFY(SaveError(below, pane).startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(below)));
        QCOMPARE(ReadBytes(file), QByteArray("keep"));

        // The folder is missing.
        const QString missing = Path(QStringLiteral("gone/out.srt"));
        QVERIFY(SaveError(missing, pane).startsWith(QStringLiteral("Cannot create file")));
        QVERIFY(!QFileInfo::exists(Path(QStringLiteral("gone"))));
    }

    void saveIntoReadOnlyFolder()
    {
        if (::geteuid() == 0)
            QSKIP("running as root: folder permissions do not bind root");
        const QString folder = Path(QStringLiteral("locked"));
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("locked")));
        const QString path = folder + QStringLiteral("/old.srt");
        WriteBytes(path, "old content");
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        TPaneLines pane;
        Fill(pane, QStringLiteral("new|"));
        QVERIFY(SaveError(path, pane).startsWith(QStringLiteral("Cannot create file")));
        QCOMPARE(ReadBytes(path), QByteArray("old content"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no partial file
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void saveThroughLinkKeepsLinkAndPermissions()
    {
        const QString target = Path(QStringLiteral("target.srt"));
        const QString link = Path(QStringLiteral("link.srt"));
        WriteBytes(target, "old");
        QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
        QVERIFY(QFile::link(target, link));
        TPaneLines pane;
        Fill(pane, QStringLiteral("new"));
        SaveSubtitleFile(link, pane);
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(ReadBytes(target), QByteArray("\xEF\xBB\xBFnew\r\n"));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0640));
    }

    void realFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("loads");
        const QString dir = QStringLiteral(SRTPAIR_TEST_DATA "/../../../shared/real-srt");
        if (!QFileInfo(dir).isDir()) {
            QTest::newRow("no shared real files") << QString() << true;
            return;
        }
        for (const QFileInfo& info : QDir(dir).entryInfoList({QStringLiteral("*.srt")}, QDir::Files, QDir::Name)) {
            const bool legacy = info.fileName().contains(QStringLiteral("cp125")) ||
                                info.fileName().contains(QStringLiteral("latin1")) ||
                                info.fileName().contains(QStringLiteral("utf16"));
            QTest::newRow(info.fileName().toUtf8().constData()) << info.filePath() << !legacy;
        }
    }
    void realFiles()
    {
        QFETCH(QString, name);
        QFETCH(bool, loads);
        if (name.isEmpty())
            QSKIP("the shared real subtitle files are not beside this checkout");
        TPaneLines pane;
        const QString error = LoadError(name, pane);
        QCOMPARE(error, loads ? QString() : kDecodeFailure);
        if (!loads)
            return;
        const QString path = Path(QStringLiteral("real.srt"));
        SaveSubtitleFile(path, pane);
        TPaneLines again;
        LoadSubtitleFile(path, again);
        QCOMPARE(Lines(again), Lines(pane));
    }
};

QTEST_GUILESS_MAIN(TestSubtitleFile)
#include "tst_subtitlefile.moc"
