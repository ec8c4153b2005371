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

// Checks how a subtitle file becomes lines in a pane, and which errors come back when it can't.
// Each data function fills a table whose rows the slot of the same base name fetches; the other
// slots build their own input. The usual path is to write bytes into a shared temporary folder,
// load them into a pane that already holds old lines, then compare either the new lines or the
// error. A refused load must leave the old lines as they were, so many slots fill the pane first.
// Chunk sizes are passed in to move the read edges across the input.
class TestSubtitleFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Only joins the name to the temporary folder and creates nothing, so it also serves for paths
    // that must not exist. The folder lives as long as the test object, so slots share it and keep
    // apart by using different file names.
    QString Path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    // Rows pair raw bytes with the lines expected from them. Literals holding a NUL carry an
    // explicit size, because the plain constructor would stop at the first NUL.
    void load_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        // The mark is a literal of its own because a hex escape takes every hex digit after it:
        // written together, "\xBF1" would be read as one escape that is too large for a char.
        QTest::newRow("bom and crlf") << QByteArray("\xEF\xBB\xBF"
                                                    "1\r\n00:00:01,000 --> 00:00:02,000\r\nHi\r\n\r\n")
                                      << QStringList{"1", "00:00:01,000 --> 00:00:02,000", "Hi", ""};
        QTest::newRow("no bom, lf") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nHi\n\n")
                                    << QStringList{"1", "00:00:01,000 --> 00:00:02,000", "Hi", ""};
        QTest::newRow("cr only") << QByteArray("a\rb\r") << QStringList{"a", "b"};
        QTest::newRow("no final line end") << QByteArray("a\r\nb") << QStringList{"a", "b"};
        // Only the first mark is removed. The second is ordinary text and stays as U+FEFF at the
        // start of the line.
        QTest::newRow("two marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                                                 "1\n")
                                   << QStringList{QChar(0xFEFF) + QStringLiteral("1")};
        // Little-endian UTF-16 without a mark is valid UTF-8 as long as it is all ASCII: 48 00 69
        // 00 0A 00 loses its three NULs and leaves "Hi" and a line feed.
        QTest::newRow("utf-16 as zero bytes") << QByteArray("H\0i\0\n\0", 6) << QStringList{"Hi"};
        QTest::newRow("nul inside a line") << QByteArray("ab\0c\n", 5) << QStringList{"abc"};
        QTest::newRow("nul never ends a line") << QByteArray("a\0\0\nb", 5) << QStringList{"a", "b"};
        // The 67 bytes are 57 for the first line (with one NUL and a two-byte letter), 2 for CR LF
        // and 8 for the last line. The long ASCII runs on both sides make a decoder that handles
        // several bytes at once stop and resume in mid-run.
        QTest::newRow("nul and e acute within long ascii runs")
            << QByteArray("0123456789abcdef\0ghijklmnop\xC3\xA9qrstuvwxyz0123456789ABCDEFGH\r\n12345678", 67)
            << QStringList{QStringLiteral("0123456789abcdefghijklmnop\u00E9qrstuvwxyz0123456789ABCDEFGH"), "12345678"};
        // The NUL must be gone before breaks are paired. Otherwise CR and LF would count as two
        // breaks and give an empty line between "a" and "b".
        QTest::newRow("nul between cr and lf") << QByteArray("a\r\0\nb", 5) << QStringList{"a", "b"};
        // NULs after the last break do not start another line, while in the "line of nuls" row the
        // break after the NUL does make an empty one.
        QTest::newRow("nuls after the last line end") << QByteArray("a\n\0\0", 4) << QStringList{"a"};
        QTest::newRow("only nuls") << QByteArray("\0\0\0", 3) << QStringList{};
        QTest::newRow("line of nuls") << QByteArray("a\n\0\nb", 5) << QStringList{"a", "", "b"};
        QTest::newRow("cr nul cr") << QByteArray("a\r\0\rb", 5) << QStringList{"a", "", "b"};
        QTest::newRow("empty file") << QByteArray() << QStringList{};
        QTest::newRow("mark only") << QByteArray("\xEF\xBB\xBF") << QStringList{};
        QTest::newRow("two, three and four bytes")
            << QByteArray("\xC3\xA9\xD0\xAF\xE2\x86\x95\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF")
            << QStringList{QStringLiteral("\u00E9\u042F\u2195") + QString::fromUcs4(U"\U0001F600\U0010FFFF")};
        // First and last code points beside the limits: C2 80 is U+0080, E0 A0 80 is U+0800, ED 9F
        // BF and EE 80 80 sit on either side of the surrogates, and F0 90 80 80 is U+10000. A
        // range check that is off by one would refuse one of them.
        QTest::newRow("edges of the ranges")
            << QByteArray("\xC2\x80\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80")
            << QStringList{QStringLiteral("\u0080\u0800\uD7FF\uE000") + QString::fromUcs4(U"\U00010000")};
    }
    // The old lines put in first would show up in the comparison if loading appended instead of
    // replacing. The last check holds for all rows, even "a\r\nb" and the empty file: a loaded
    // pane counts as ending with a break whether or not the file did.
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

    // Each row is ill-formed UTF-8, so the whole file must be refused rather than repaired with
    // replacement characters.
    void loadRefusesIllFormed_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("utf-16 mark ff fe") << QByteArray("\xFF\xFE"
                                                         "1\0",
                                                         4);
        // "\0" and "1" are separate literals because "\01" would be a single octal escape, leaving
        // the array one byte short of the size given.
        QTest::newRow("utf-16 mark fe ff") << QByteArray("\xFE\xFF\0"
                                                         "1",
                                                         4);
        QTest::newRow("lone e9 (latin-1)") << QByteArray("caf\xE9\n");
        QTest::newRow("stray continuation") << QByteArray("a\x80"
                                                          "b");
        // C0 AF carries the bits of 0x2F, a slash that must be written as one byte. The three- and
        // four-byte rows below hide the same value, and C1 BF hides 0x7F.
        QTest::newRow("overlong two bytes") << QByteArray("\xC0\xAF");
        QTest::newRow("overlong c1") << QByteArray("\xC1\xBF");
        QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\xAF");
        QTest::newRow("overlong four bytes") << QByteArray("\xF0\x80\x80\xAF");
        // ED A0 80 would be U+D800, a surrogate, which UTF-8 may not encode. The next row would be
        // 0x110000, one past the last code point.
        QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80");
        QTest::newRow("above 10ffff") << QByteArray("\xF4\x90\x80\x80");
        QTest::newRow("f5 lead") << QByteArray("\xF5\x80\x80\x80");
        QTest::newRow("ff byte") << QByteArray("a\xFF");
        QTest::newRow("cut at the end") << QByteArray("ok\xE2\x86");
        QTest::newRow("cut in the middle") << QByteArray("\xE2\x86"
                                                         "a");
        QTest::newRow("four-byte cut") << QByteArray("\xF0\x9F\x98"
                                                     "\n");
        QTest::newRow("lone byte after a long ascii run") << QByteArray("0123456789abcdefghij\xE9"
                                                                        "0123456789");
        // A mark does not vouch for what follows: CF asks for one continuation byte, and F0 is not
        // one.
        QTest::newRow("mark then cp1251") << QByteArray("\xEF\xBB\xBF\xCF\xF0\xE8\xE2\xE5\xF2");
    }
    // Compares the pane as well as the error, so a decoder that put lines in before it met the bad
    // byte would fail here.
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

    void loadAcrossChunks()
    {
        // A file is read in chunks that end at a line feed: a sequence at
        // every place around a chunk's nominal end must decode as a whole,
        // and a cut-off or broken one must still fail.
        const QByteArray sequences[] = {"\xC3\xA9", "\xE2\x86\x95", "\xF0\x9F\x98\x80"};
        const QString path = Path(QStringLiteral("chunks.srt"));
        for (const qint64 chunk : {1, 2, 3, 4, 5, 8, 16, 64}) {
            for (const bool mark : {false, true}) {
                // The shift moves the start of the sequence from three bytes before the boundary
                // to one after it. With chunk 4 the boundary is 11 and the sequence starts at byte
                // 8 to 12, so a four-byte one gets split there at each inner position.
                for (qsizetype shift = -3; shift <= 1; ++shift) {
                    for (const QByteArray& sequence : sequences) {
                        const qsizetype boundary = 2 * chunk + 3;  // past the mark
                        QByteArray bytes = mark ? QByteArray("\xEF\xBB\xBF") : QByteArray();
                        // Padding is counted from the start of the file, mark included, so the
                        // sequence lands on the same offset with or without one. For chunk 1, a
                        // mark and shift -3 the count is 5 - 3 - 3 = -1, which QByteArray treats
                        // as empty, and the sequence follows the mark directly.
                        bytes += QByteArray(boundary + shift - bytes.size(), 'a');
                        bytes += sequence + QByteArray("z\r\nnext\n");
                        WriteBytes(path, bytes);
                        TPaneLines fromFile;
                        LoadSubtitleFile(path, fromFile, chunk);
                        const QString where =
                            QStringLiteral("%1 %2 %3 %4").arg(chunk).arg(mark).arg(shift).arg(sequence.size());
                        // The CR's index counts the mark, so its 3 bytes come off the length too.
                        // With a mark, chunk 4, shift 0 and a two-byte sequence, the CR is at 14
                        // and the line is 11 bytes: 8 of padding, 2 of sequence and the "z".
                        const QByteArray first = bytes.mid(mark ? 3 : 0, bytes.indexOf('\r') - (mark ? 3 : 0));
                        QVERIFY2(fromFile.Count() == 2, qPrintable(where));
                        QVERIFY2(fromFile.Get(0) == QString::fromUtf8(first), qPrintable(where));
                        QVERIFY2(fromFile.Get(1) == QStringLiteral("next"), qPrintable(where));

                        // The same place with the sequence cut short.
                        bytes.remove(boundary + shift + sequence.size() - 1, 1);
                        WriteBytes(path, bytes);
                        QVERIFY2(LoadError(path, fromFile, chunk) == kDecodeFailure, qPrintable(where));
                    }
                }
            }
        }
    }

    void loadInChunks()
    {
        // Whatever falls at a chunk's edge (a break of any kind, a sequence,
        // a NUL, a line longer than a chunk, or than four, which is read in
        // several chunks cut between sequences) must come out as if the file
        // were read whole; a bad byte anywhere still fails.
        const QByteArray tokens[] = {"a",           "\r\n",         "\r",
                                     "\n",          "\n\r",         QByteArray("\0", 1),
                                     "\xD0\x9F",    "\xE2\x86\x95", "\xF0\x9F\x98\x80",
                                     "00:00:01,000"};
        // A fixed seed gives the same bytes on each run, so a failing chunk size can be
        // reproduced.
        QRandomGenerator random(20261224);
        const QString path = Path(QStringLiteral("chunked.srt"));
        for (const bool mark : {false, true}) {
            for (const qsizetype longLine : {qsizetype(0), qsizetype(300)}) {
                QByteArray bytes = mark ? QByteArray("\xEF\xBB\xBF") : QByteArray();
                while (bytes.size() < 4096) {
                    // The bound must equal the number of tokens: a larger one would read past the
                    // array, a smaller one would leave the last tokens out.
                    bytes += tokens[random.bounded(10)];
                    // While the size is between 1000 and 2000, each token is followed by 300
                    // letters. That is more than four chunks of the largest size tried, 4 * 64 =
                    // 256.
                    if (longLine && bytes.size() > 1000 && bytes.size() < 2000)
                        bytes += QByteArray(longLine, 'x');
                }
                QString text = QString::fromUtf8(bytes.mid(mark ? 3 : 0));
                // NULs go before the text is split, so a CR, a NUL and an LF in a row make one
                // break in the expected lines, as they must in the loader.
                text.remove(QChar(0));
                for (qint64 chunk = 1; chunk <= 64; ++chunk) {
                    const QString where = QStringLiteral("chunk %1").arg(chunk);
                    WriteBytes(path, bytes);
                    TPaneLines pane;
                    Fill(pane, kOldLines.join(u'|'));
                    QVERIFY2(LoadError(path, pane, chunk).isEmpty(), qPrintable(where));
                    QVERIFY2(Lines(pane) == SplitOneByOne(text), qPrintable(where));

                    // A lone byte near the end, then a sequence cut off by the end.
                    QByteArray bad = bytes;
                    // The array copies itself on write, so this leaves the good bytes intact for
                    // the next write and the next chunk size.
                    bad[bad.size() - 100] = char(0xE9);
                    WriteBytes(path, bad);
                    QVERIFY2(LoadError(path, pane, chunk) == kDecodeFailure, qPrintable(where));
                    // The pane still holds the lines of the good load above, so their count shows
                    // that the failed load did not replace them.
                    QVERIFY2(pane.Count() == SplitOneByOne(text).size(), qPrintable(where));
                    WriteBytes(path, bytes + "\xF0\x9F\x98");
                    QVERIFY2(LoadError(path, pane, chunk) == kDecodeFailure, qPrintable(where));
                }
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
        QTest::newRow("nul dropped, cyrillic")
            << QByteArray("\xD0\x9F\0x\n", 5) << QStringList{QStringLiteral("\u041Fx")} << true;
        QTest::newRow("not utf-8") << QByteArray("caf\xE9\0") << QStringList{QStringLiteral("caf\uFFFD")} << false;
    }
    // Text handed over in memory follows gentler rules than a file: a last line without a break
    // stays without one, and an ill-formed byte becomes U+FFFD instead of an error. The size is
    // passed along with the pointer, so a NUL inside the text does not end it.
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

    // Each kind of bad path has its own message. The pane is filled once and compared once at the
    // end, so that single check covers all the refusals before it.
    void loadPathFailures()
    {
        TPaneLines pane;
        Fill(pane, kOldLines.join(u'|'));
        QCOMPARE(LoadError(Path(QStringLiteral("none.srt")), pane), QStringLiteral("The specified file was not found"));
        // Here the folder is missing too, which is told apart from a missing file in a folder that
        // exists.
        QCOMPARE(LoadError(Path(QStringLiteral("gone/none.srt")), pane),
                 QStringLiteral("The specified path was not found"));
        // 300 letters exceed the 255 bytes that common file systems allow for one name.
        QCOMPARE(LoadError(Path(QString(300, u'n')), pane), QStringLiteral("The specified path is too long"));
        QCOMPARE(LoadError(QString(), pane), QStringLiteral("The path format is not supported"));
        // As a C string this path would end at the NUL and name a different file, so it must be
        // refused before it reaches the system.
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
        // A plain file stands where a folder is needed, and this is reported like a missing
        // folder.
        QCOMPARE(LoadError(file + QStringLiteral("/below.srt"), pane),
                 QStringLiteral("The specified path was not found"));
        QCOMPARE(Lines(pane), kOldLines);
    }

    void loadTooLongFile()
    {
        // Refused from its size alone; the sparse file costs no disk.
        const QString path = Path(QStringLiteral("huge.srt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 1 << 31 is 2,147,483,648 bytes, one more than a signed 32-bit int can hold. The cast
        // comes first because the shift would not fit in an int.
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
        // A line takes 101 bytes in the file but counts as 100 in the pane, where a break is one
        // character. So 100,000 lines give exactly 10,000,000.
        const QByteArray line = QByteArray(99, 'x') + "\r\n";
        QByteArray bytes = line.repeated(100'000);
        // Extra letters lengthen the first line without adding a break: 0 keeps the total at the
        // limit, 1 makes it 10,000,001.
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
        // In the first case the first line alone counts 10 + 1 = 11, too much for a pane of 10,
        // yet the later E9 decides the error. The last case is well-formed throughout, so there
        // the capacity error must come out.
        const TLoadCase cases[] = {
            {QByteArray("0123456789\nabc\n\xE9\n"), kDecodeFailure},
            {longText + "\xE9\n", kDecodeFailure},
            {longText, TCapacityError().Description()},
        };
        const QString path = Path(QStringLiteral("outranks.srt"));
        for (const auto& c : cases) {
            WriteBytes(path, c.bytes);
            for (const bool fromFile : {false, true}) {
                // A new pane for each route, so that the file and the in-memory loader start alike
                // and must agree on both the error and the kept line.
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

    void realFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("loads");
        const QString dir = QStringLiteral(SRTPAIR_TEST_DATA "/../../../shared/real-srt");
        if (!QFileInfo(dir).isDir()) {
            // The row with an empty name makes the test skip with a message when the folder is
            // absent.
            QTest::newRow("no shared real files") << QString() << true;
            return;
        }
        for (const QFileInfo& info : QDir(dir).entryInfoList({QStringLiteral("*.srt")}, QDir::Files, QDir::Name)) {
            // The encoding is told from the file name alone. Files named as legacy or UTF-16 are
            // expected to fail decoding, so a new sample needs a name that fits.
            const bool legacy = info.fileName().contains(QStringLiteral("cp125")) ||
                info.fileName().contains(QStringLiteral("latin1")) || info.fileName().contains(QStringLiteral("utf16"));
            QTest::newRow(info.fileName().toUtf8().constData()) << info.filePath() << !legacy;
        }
    }
    // Good files are loaded, saved and loaded again. Lines are compared, not bytes, because saving
    // writes its own mark and CR LF breaks whatever the source used.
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

// Runs the slots under a core application, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSubtitleFile)
#include "tst_subtitlefile.moc"
