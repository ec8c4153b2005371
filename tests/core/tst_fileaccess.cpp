// SPDX-License-Identifier: GPL-3.0-or-later
// The reading loops: chunks end just after a line feed (or within a long
// line, never inside a sequence), and a file that changed is told.

#include "Errors.h"
#include "FileAccess.h"
#include "PaneHelpers.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TestFileAccess : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void chunkEnds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("begin");
        QTest::addColumn<qint64>("chunk");
        QTest::addColumn<qint64>("most");
        QTest::addColumn<qint64>("end");
        QTest::newRow("just after the line feed at the chunk's last byte")
            << QByteArray("abc\ndef\n") << 0ll << 4ll << 0ll << 4ll;
        QTest::newRow("on to the next line feed") << QByteArray("abc\ndef\n") << 0ll << 5ll << 0ll << 8ll;
        QTest::newRow("no line feed: the file's end") << QByteArray("abcdef") << 0ll << 2ll << 0ll << 6ll;
        QTest::newRow("from a later start") << QByteArray("ab\ncd\nef\n") << 3ll << 1ll << 0ll << 6ll;
        QTest::newRow("a chunk of one byte") << QByteArray("\n\n\n") << 1ll << 1ll << 0ll << 2ll;
        QTest::newRow("bounded within a long line") << QByteArray("abcdefghij\n") << 0ll << 2ll << 4ll << 4ll;
        // The cut at 4 falls inside "Ж" (D0 96 at 3 and 4): it moves back before it.
        QTest::newRow("never inside a sequence") << QByteArray("abc\xD0\x96xyz\n") << 0ll << 2ll << 4ll << 3ll;
    }
    void chunkEnds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, begin);
        QFETCH(qint64, chunk);
        QFETCH(qint64, most);
        QFETCH(qint64, end);
        const QString path = m_dir.filePath(QStringLiteral("chunks.srt"));
        QVERIFY(WriteBytes(path, bytes));
        TFileStamp stamp;
        const TFd file = OpenForReading(path, stamp);
        QCOMPARE(stamp.size, qint64(bytes.size()));
        std::vector<unsigned char> buffer;
        QCOMPARE(ChunkEnd(path, file.fd, stamp.size, begin, chunk, buffer, most), end);
    }

    void changedFilesAreTold()
    {
        const QString path = m_dir.filePath(QStringLiteral("changing.srt"));
        const QString changed = QStringLiteral("The file \"%1\" changed while it was read").arg(path);
        const auto failure = [](const std::function<void()>& step) {
            try {
                step();
            } catch (const TChangedError& error) {
                return error.Description();
            }
            return QString();
        };
        QVERIFY(WriteBytes(path, "one\ntwo\nthree\n"));
        TFileStamp stamp;
        const TFd file = OpenForReading(path, stamp);
        const qint64 size = stamp.size;
        std::vector<unsigned char> buffer;
        QCOMPARE(failure([&] { CheckEndsAt(path, file.fd, stamp); }), QString());
        // Grown: the end is no longer where it was.
        QVERIFY(WriteBytes(path, "one\ntwo\nthree\nfour\n"));
        QCOMPARE(failure([&] { CheckEndsAt(path, file.fd, stamp); }), changed);
        // Cut: reading up to the size seen at opening fails.
        QCOMPARE(::truncate(QFile::encodeName(path).constData(), 5), 0);
        QCOMPARE(failure([&] { ReadRange(path, file.fd, 0, size, buffer); }), changed);
        QCOMPARE(failure([&] { ChunkEnd(path, file.fd, size, 0, 10, buffer); }), changed);

        // Written in place, the same length: its times tell. The file's
        // time is set back first, as two writes in one clock tick of the
        // file system would carry the same time.
        QVERIFY(WriteBytes(path, "one\ntwo\n"));
        const QByteArray name = QFile::encodeName(path);
        const timespec old[2] = {{1000, 0}, {1000, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, name.constData(), old, 0), 0);
        TFileStamp same;
        const TFd held = OpenForReading(path, same);
        QCOMPARE(failure([&] { CheckEndsAt(path, held.fd, same); }), QString());
        const TFd writer{::open(name.constData(), O_WRONLY)};
        QCOMPARE(::pwrite(writer.fd, "ONE", 3, 0), ssize_t(3));
        QCOMPARE(failure([&] { CheckEndsAt(path, held.fd, same); }), changed);
    }

    void writeAllWritesEverything()
    {
        int ends[2];
        QCOMPARE(::pipe(ends), 0);
        const QByteArray bytes(60000, 'x');  // more than a pipe takes at once
        QByteArray read;
        // Reads on a thread of its own, because a write to a full pipe waits until someone empties
        // it.
        std::thread reader([&] {
            char piece[4096];
            // The "::" is needed, as the local array named read hides the function. The loop ends
            // when read gives 0, which happens once the writing end is closed.
            for (ssize_t n; (n = ::read(ends[0], piece, sizeof piece)) > 0;)
                read.append(piece, n);
        });
        WriteAll(ends[1], bytes.constData(), bytes.size());
        ::close(ends[1]);
        // The writing end has to be closed before this, or the reader would wait for more bytes
        // and the join would not return. Only after the join may this thread look at the collected
        // bytes.
        reader.join();
        ::close(ends[0]);
        QCOMPARE(read, bytes);
    }
};

QTEST_GUILESS_MAIN(TestFileAccess)
#include "tst_fileaccess.moc"
