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

// Checks the bytes that saving a pane leaves on disk, and what survives when saving fails. Panes
// are filled from text or line by line, saved into a shared temporary folder, and the file is then
// read back raw or loaded into a second pane. Targets often hold older content first, so that
// leftovers, lost data or changed permissions show. The failure cases compare only the start of
// the message, leaving the system's reason open.
class TestSubtitleSave : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString Path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    // Saved text starts with a UTF-8 mark and uses CR LF for its breaks, even when the pane is
    // empty. A last line without a break is written without one.
    void save_data()
    {
        QTest::addColumn<QString>("text");  // set by the line rule, so a last line may lack its break
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty pane") << QString() << QByteArray("\xEF\xBB\xBF");
        QTest::newRow("block with blank line") << "1\na\n\n"
                                               << QByteArray("\xEF\xBB\xBF"
                                                             "1\r\na\r\n\r\n");
        QTest::newRow("no break after last line") << "a\nb"
                                                  << QByteArray("\xEF\xBB\xBF"
                                                                "a\r\nb");
        QTest::newRow("e acute") << QStringLiteral("\u00E9\n") << QByteArray("\xEF\xBB\xBF\xC3\xA9\r\n");
        QTest::newRow("outside the bmp") << QString::fromUcs4(U"\U0001F600\n")
                                         << QByteArray("\xEF\xBB\xBF\xF0\x9F\x98\x80\r\n");
        // Half a surrogate pair has no UTF-8 form, so it is written as EF BF BD, which is U+FFFD.
        // The save succeeds, but the original unit can't be recovered by loading.
        QTest::newRow("unpaired surrogate")
            << QString(QChar(0xD83D)) + QStringLiteral("x\n") << QByteArray("\xEF\xBB\xBF\xEF\xBF\xBDx\r\n");
        QTest::newRow("low surrogate alone") << QString(QChar(0xDE00)) << QByteArray("\xEF\xBB\xBF\xEF\xBF\xBD");
        // The pane's own U+FEFF is written after the file's mark. Loading strips just one mark, so
        // the character comes back.
        QTest::newRow("leading U+FEFF kept") << QChar(0xFEFF) + QStringLiteral("1\n")
                                             << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                                                           "1\r\n");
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

    void saveInChunks()
    {
        // A pane is encoded and written a chunk at a time, each at the place
        // the ones before it end: the file must hold the same bytes as the
        // pane encoded from start to end, with or without a final break.
        QRandomGenerator random(20261225);
        const QString path = Path(QStringLiteral("chunks-save.srt"));
        for (const bool finalBreak : {true, false}) {
            TPaneLines pane;
            while (pane.TextLength() < 4096)
                pane.Add(kAwkwardLines[random.bounded(6)]);
            // Putting a line at the end index leaves the pane without a final break, and adding an
            // empty string then supplies it. The comparison below confirms this before any file is
            // written.
            pane.Put(pane.Count(), QStringLiteral("last"));
            if (finalBreak)
                pane.Add(QString());
            QCOMPARE(pane.EndsWithLineBreak(), finalBreak);
            // Small sizes force many writes, each depending on the offset left by the one before.
            // 1 << 20 is far above the 4096 characters aimed for, so it covers the single-write
            // case.
            for (const qsizetype chunk : {1, 2, 3, 7, 64, 1 << 20}) {
                WriteBytes(path, QByteArray(16 << 10, 'z'));  // a longer old file leaves nothing behind
                SaveSubtitleFile(path, pane, true, chunk);
                QVERIFY2(ReadBytes(path) == SubtitleBytes(pane), qPrintable(QString::number(chunk)));
            }
        }
    }

    // Spaces, a tab, blank lines and characters of one to four bytes must all return unchanged, so
    // neither direction may trim or merge lines.
    void roundTrip()
    {
        const QString path = Path(QStringLiteral("round.srt"));
        TPaneLines pane;
        pane.SetUserText(QStringLiteral(" 1 \n\t\nПривет, \u00E9\u2195") + QString::fromUcs4(U"\U0001F600") +
                         QStringLiteral("\n\n\n"));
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
        // A save that replaced its target by removing it first could have destroyed the folder; it
        // must still be there.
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
        // Saving must not create missing folders on its own.
        QVERIFY(!QFileInfo::exists(Path(QStringLiteral("gone"))));
    }

    void saveIntoReadOnlyFolder()
    {
        // Root may write regardless of the folder's mode, so the save would succeed and the test
        // would prove nothing.
        if (::geteuid() == 0)
            QSKIP("running as root: folder permissions do not bind root");
        const QString folder = Path(QStringLiteral("locked"));
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("locked")));
        const QString path = folder + QStringLiteral("/old.srt");
        WriteBytes(path, "old content");
        // Without write permission no entry can be added to the folder, though its files can still
        // be reached. The mode of the old file is left alone, so the refusal comes from the
        // folder.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        TPaneLines pane;
        Fill(pane, QStringLiteral("new|"));
        QVERIFY(SaveError(path, pane).startsWith(QStringLiteral("Cannot create file")));
        QCOMPARE(ReadBytes(path), QByteArray("old content"));
        // Hidden files are listed too, so a temporary file with a leading dot would raise the
        // count above 1.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no partial file
        // Write permission is restored so that the temporary folder can delete its contents at the
        // end.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void saveThroughLinkKeepsLinkAndPermissions()
    {
        const QString target = Path(QStringLiteral("target.srt"));
        const QString link = Path(QStringLiteral("link.srt"));
        WriteBytes(target, "old");
        // Owner read and write plus group read is 0640. A newly created file would commonly get
        // 0644, so a save that lost the old mode would be noticed.
        QVERIFY(
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
        QVERIFY(QFile::link(target, link));
        TPaneLines pane;
        Fill(pane, QStringLiteral("new"));
        SaveSubtitleFile(link, pane);
        // Replacing the link itself would leave a plain file here and the old text in the target,
        // so both ends are checked.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(ReadBytes(target), QByteArray("\xEF\xBB\xBFnew\r\n"));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
        // The mask drops the file type bits and keeps the permission bits, including set-id and
        // sticky: 0400 + 0200 + 0040 = 0640.
        QCOMPARE(info.st_mode & 07777, mode_t(0640));
    }
};

// Makes this source a test program of its own that runs without a display.
QTEST_GUILESS_MAIN(TestSubtitleSave)
#include "tst_subtitlesave.moc"
