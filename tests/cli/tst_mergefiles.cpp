// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's merge by number of two files, read in chunks of every
// size, with its threads and without: it writes what the window's way writes
// (both read into panes, renumbered, merged), and fails where that fails,
// with the same text, leaving the old file.
#include "../core/PaneHelpers.h"
#include "MergeHelpers.h"
#include "Commands.h"
#include "Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QRandomGenerator>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// SRT-like bytes with the faults real files have: blank lines in runs or
// missing, numbers out of order or missing, text lines that look like
// numbers, padding, the three kinds of line break, NUL bytes, a byte-order
// mark, no final break.
QByteArray RandomSrtBytes(QRandomGenerator& random)
{
    static const char* const kText[] = {"Hello there",
                                        "lower case goes on",
                                        "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
                                        "\xF0\x9F\x98\x80 x",
                                        "  padded  ",
                                        "2",
                                        "\t",
                                        "a\0b",
                                        "\xEF\xBB\xBFmark"};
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
        line(random.bounded(3) == 0 ? QByteArray(" 00:00:01,000 --> 00:00:02,000 ")
                                    : QByteArray("00:00:03,000 --> 00:00:04,500"));
        const int texts = int(random.bounded(4));
        for (int k = 0; k < texts; ++k)
            line(QByteArray(kText[random.bounded(9)]));
    }
    if (random.bounded(3) == 0 && bytes.endsWith('\n'))
        bytes.chop(bytes.endsWith("\r\n") ? 2 : 1);
    return bytes;
}

// The command line's merge of the two files into out; the failure's text, or empty.
QString MergeFiles(const QString& path1, const QString& path2, bool renumber, const QString& out, TMergeOrder order,
                   const TColorSettings& colors, qsizetype capacity = TPaneLines::kDefaultCapacity,
                   qint64 chunk = kLoadChunkBytes, bool threads = true)
{
    TMergeRequest request = FilesMerge(path1, path2, out);
    request.renumber = renumber;
    request.order = order;
    request.colors = colors;
    TMergeTuning tuning;
    tuning.capacity = capacity;
    tuning.chunkBytes = chunk;
    tuning.readAhead = tuning.writeBehind = threads;
    tuning.threadsFrom = 0;
    return MergeFailure(request, tuning);
}

}  // namespace

class TestMergeFiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString Path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void matchesMergeOfPanes()
    {
        // Read, renumbered and merged as it reads, in pieces of every size
        // down to a line's: the file is the one the window's way writes.
        QRandomGenerator random(4);
        const QString path1 = Path(QStringLiteral("once1.srt"));
        const QString path2 = Path(QStringLiteral("once2.srt"));
        const QString expected = Path(QStringLiteral("once-expected.srt"));
        const QString out = Path(QStringLiteral("once-out.srt"));
        const TColorSettings plain{};
        const TColorSettings colored{{true, QStringLiteral("#FFFF80")}, {false, QStringLiteral("#FFFFFF")}};
        for (int round = 0; round < 60; ++round) {
            WriteBytes(path1, RandomSrtBytes(random));
            WriteBytes(path2, round % 7 == 0 ? QByteArray() : RandomSrtBytes(random));
            const bool renumber = round % 5 != 4;
            const TMergeOrder order = round % 2 ? TMergeOrder::Srt2Srt1 : TMergeOrder::Srt1Srt2;
            const TColorSettings& colors = round % 3 == 0 ? colored : plain;
            MergeOfPanes(path1, path2, renumber, expected, order, colors);
            for (const qint64 piece : {1, 2, 5, 33, 4096}) {
                QCOMPARE(MergeFiles(path1, path2, renumber, out, order, colors, TPaneLines::kDefaultCapacity, piece,
                                    piece % 2 == 1),
                         QString());
                QCOMPARE(ReadBytes(out), ReadBytes(expected));
            }
        }
    }

    void renumbersLikeThePane_data()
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
    void renumbersLikeThePane()
    {
        // Renumbered in pieces down to a byte's, the lines kept back between
        // pieces included, the merge writes what the panes' way does.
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
                QCOMPARE(MergeFiles(path1, path2, true, out, order, {}, TPaneLines::kDefaultCapacity, piece),
                         QString());
                QCOMPARE(ReadBytes(out), ReadBytes(expected));
            }
        }
    }

    void failsAsThePanesFail_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<qsizetype>("capacity");
        QTest::addColumn<bool>("merges");
        const QByteArray block = "1\n00:00:01,000 --> 00:00:02,000\nHi\n\n";  // 36 characters
        const QByteArray blocks = block.repeated(20);
        QTest::newRow("ill-formed byte in the last piece") << blocks << blocks + "\xC3" << qsizetype(10000) << false;
        QTest::newRow("ill-formed byte in the first piece") << "\xFF" + blocks << blocks << qsizetype(10000) << false;
        QTest::newRow("longer than the capacity") << blocks << blocks << qsizetype(36 * 20 - 1) << false;
        // Renumbered, the last blocks' numbers grow from 1 to 10 ... 20,
        // which renumbering may do past the capacity.
        QTest::newRow("as long as the capacity") << blocks << blocks << qsizetype(36 * 20) << true;
        QTest::newRow("no second file") << blocks << QByteArray() << qsizetype(10000) << false;
        // Without numbers, renumbering inserts 20 lines of 2 or 3 characters
        // with their line breaks: 51 more than the file.
        const QByteArray unnumbered = QByteArray("00:00:01,000 --> 00:00:02,000\nHi\n\n").repeated(20);  // 34 each
        QTest::newRow("numbers inserted past the capacity") << unnumbered << blocks << qsizetype(34 * 20 + 50) << false;
        QTest::newRow("numbers inserted up to the capacity") << unnumbered << blocks << qsizetype(34 * 20 + 51) << true;
    }

    void failsAsThePanesFail()
    {
        // Whatever the panes' way refuses, the merge refuses with the same
        // text: the old file stays, and nothing else is left.
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(qsizetype, capacity);
        QFETCH(bool, merges);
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
        for (const bool threads : {false, true}) {
            const QString error = MergeFiles(path1, path2, true, out, TMergeOrder::Srt1Srt2, {}, capacity, 64, threads);
            // The lack of room is told with the file's length.
            if (usualError == TCapacityError().Description())
                QVERIFY2(
                    error.endsWith(QStringLiteral(" characters; a subtitle file may hold at most %1").arg(capacity)),
                    qPrintable(error));
            else
                QCOMPARE(error, usualError);
        }
        if (merges) {
            QCOMPARE(ReadBytes(out), ReadBytes(dir.filePath(QStringLiteral("usual.srt"))));
            return;
        }
        QCOMPARE(ReadBytes(out), QByteArray("old content"));
        QStringList left = dir.entryList(QDir::Files | QDir::Hidden);
        left.sort();
        QCOMPARE(left,
                 second.isEmpty() ? QStringList({"a.srt", "out.srt"}) : QStringList({"a.srt", "b.srt", "out.srt"}));
    }

    void tellsAFailureToWrite()
    {
        // The inputs are good: a file that cannot be written is told as the
        // panes' way tells it.
        const QString path = Path(QStringLiteral("good.srt"));
        WriteBytes(path, "1\n00:00:01,000 --> 00:00:02,000\nHi\n");
        const QString out = Path(QStringLiteral("no-such-folder/out.srt"));
        QString usual;
        try {
            MergeOfPanes(path, path, true, out, TMergeOrder::Srt1Srt2, {});
        } catch (const TFileError& error) {
            usual = error.Description();
        }
        QVERIFY(!usual.isEmpty());
        QCOMPARE(MergeFiles(path, path, true, out, TMergeOrder::Srt1Srt2, {}), usual);
    }
};

QTEST_GUILESS_MAIN(TestMergeFiles)
#include "tst_mergefiles.moc"
