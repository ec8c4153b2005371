// SPDX-License-Identifier: GPL-3.0-or-later
// A file read whole in parts at once gives the lines and failures of the loader.
#include "../core/PaneHelpers.h"
#include "Errors.h"
#include "FileAccess.h"
#include "WholeInParts.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct TPartsLoad {
    int parts = 4;
    qint64 partsFrom = qint64(4) << 20;
    qint64 chunkBytes = qint64(256) << 10;
};

QString PartsError(const QString& path, TPaneLines& pane, TPartsLoad load)
{
    try {
        qint64 size = 0;
        const TFd file = OpenForReading(path, size);
        LoadOpenedFileInParts(path, file.fd, size, pane, load.parts, load.chunkBytes, load.partsFrom);
    } catch (const TError& error) {
        return error.Description();
    }
    return QString();
}

}  // namespace

class TestWholeInParts : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString Path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void sameAsTheUsualLoad()
    {
        // Whatever falls at a part's edge (a break of any kind, a sequence,
        // a NUL, a line longer than a part, the mark) comes out as if the
        // file were read from start to end; a bad byte anywhere still fails,
        // and the pane keeps its lines.
        const QByteArray tokens[] = {"a",           "\r\n",         "\r",
                                     "\n",          "\n\r",         QByteArray("\0", 1),
                                     "\xD0\x9F",    "\xE2\x86\x95", "\xF0\x9F\x98\x80",
                                     "00:00:01,000"};
        QRandomGenerator random(20261224);
        const QString path = Path(QStringLiteral("parts.srt"));
        for (const bool mark : {false, true}) {
            for (const qsizetype longLine : {qsizetype(0), qsizetype(1500)}) {
                QByteArray bytes = mark ? QByteArray("\xEF\xBB\xBF") : QByteArray();
                while (bytes.size() < 4096) {
                    bytes += tokens[random.bounded(10)];
                    if (longLine && bytes.size() > 1000 && bytes.size() < 1100)
                        bytes += QByteArray(longLine, 'x');
                }
                QString text = QString::fromUtf8(bytes.mid(mark ? 3 : 0));
                text.remove(QChar(0));
                for (const int parts : {2, 3, 4}) {
                    for (const qint64 chunk : {1, 5, 64}) {
                        const TPartsLoad load{parts, 64, chunk};
                        const QString where = QStringLiteral("%1 parts, chunk %2").arg(parts).arg(chunk);
                        WriteBytes(path, bytes);
                        TPaneLines pane;
                        Fill(pane, kOldLines.join(u'|'));
                        QVERIFY2(PartsError(path, pane, load).isEmpty(), qPrintable(where));
                        QVERIFY2(Lines(pane) == SplitOneByOne(text), qPrintable(where));

                        // A lone byte in the first part or near the end, then
                        // a sequence cut off by the end.
                        for (const qsizetype at : {qsizetype(10), bytes.size() - 100}) {
                            QByteArray bad = bytes;
                            bad[at] = char(0xFF);  // never in UTF-8
                            WriteBytes(path, bad);
                            QVERIFY2(PartsError(path, pane, load) == kDecodeFailure, qPrintable(where));
                            QVERIFY2(Lines(pane) == SplitOneByOne(text), qPrintable(where));
                        }
                        WriteBytes(path, bytes + "\xF0\x9F\x98");
                        QVERIFY2(PartsError(path, pane, load) == kDecodeFailure, qPrintable(where));
                    }
                }
            }
        }
    }

    void capacityAndSmallFiles()
    {
        // The capacity is the pane's, however the file is cut; a file below
        // the size for parts is read the usual way, to the same lines.
        const QByteArray line = QByteArray(9, 'x') + "\r\n";  // ten characters in the pane
        const QString path = Path(QStringLiteral("capacity.srt"));
        WriteBytes(path, line.repeated(100));
        for (const int parts : {1, 2, 4}) {
            TPaneLines fits(1000);
            QCOMPARE(PartsError(path, fits, {parts, 64, 16}), QString());
            QCOMPARE(fits.Count(), 100);
            TPaneLines tooSmall(999);
            tooSmall.Add(QStringLiteral("old"));
            QCOMPARE(PartsError(path, tooSmall, {parts, 64, 16}), TCapacityError().Description());
            QCOMPARE(Lines(tooSmall), QStringList{"old"});
        }
        TPaneLines whole;
        QCOMPARE(PartsError(path, whole, {}), QString());
        QCOMPARE(whole.Count(), 100);
        QCOMPARE(PartsError(Path(QStringLiteral("none.srt")), whole, {}),
                 QStringLiteral("The specified file was not found"));
    }
};

QTEST_GUILESS_MAIN(TestWholeInParts)
#include "tst_wholeinparts.moc"
