// SPDX-License-Identifier: GPL-3.0-or-later
// Failing disks and missing rights: nothing the user had is lost.

#include "Errors.h"
#include "PaneHelpers.h"
#include "LineSink.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <functional>
#include <system_error>
#include <thread>

// The disk's report of a lost write, once, to the first sync asked for off
// the given thread, as a disk that fails under a save would. Every other
// sync is the system's.
namespace {
// Makes saves and loads fail and checks that the user's data survives. The failures come from file
// modes, a tmpfs of 256 KB and the fdatasync below, which reports one lost write when armed.
// Failure turns what was thrown into text to compare. After a failed save the old file must hold
// its old bytes and its folder nothing else, so a temporary file left behind fails the test too.
// The flag is cleared by the sync that fails, which also lets a test see that a sync took place.
std::atomic<bool> g_syncFailureArmed{false};
std::thread::id g_syncFailureSpares;
}  // namespace

// Defined in the program, this takes the place of the C library's function for the code under
// test.
extern "C" int fdatasync(int fd)
{
    // Several threads may sync at once. The exchange gives true to just one of them, so exactly
    // one sync fails however they race.
    if (g_syncFailureArmed && std::this_thread::get_id() != g_syncFailureSpares && g_syncFailureArmed.exchange(false)) {
        errno = EIO;
        return -1;
    }
    using TSync = int (*)(int);
    // RTLD_NEXT finds the definition after this one. Calling fdatasync by name would come back
    // here without end.
    static const auto system = reinterpret_cast<TSync>(::dlsym(RTLD_NEXT, "fdatasync"));
    return system(fd);
}

namespace {

// The failure's text; a failed write's with the system's reason it keeps.
QString Failure(const std::function<void()>& operation)
{
    // An empty result means that nothing was thrown. Exceptions other than these two types pass
    // through to the caller.
    try {
        operation();
    } catch (const TWriteError& error) {
        // Caught ahead of TError so that the reason is added, as in "Failed to Save Stream [No
        // space left on device]".
        return error.Description() + QStringLiteral(" [%1]").arg(QString::fromLocal8Bit(strerror(error.Errno())));
    } catch (const TError& error) {
        return error.Description();
    }
    return QString();
}

bool SetMode(const QString& path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Permissions do not bind root, so as root the check runs in a child process
// that has become "nobody". The check returns 0 when it holds.
int AsUserWithoutRights(const std::function<int()>& check)
{
    if (::geteuid() != 0)
        return check();
    // The child must not return into the test runner, so it leaves by _exit, which also skips the
    // exit handlers and the output buffers copied from the parent.
    const pid_t child = ::fork();
    if (child == 0) {
        const gid_t group = 65534;
        // The groups go first: once setuid has given up root, the process may no longer change
        // them. Code 90 tells that a step failed.
        if (::setgroups(1, &group) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(90);
        ::_exit(check());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The exit code carries the check's own result, and 99 stands for a child that a signal ended.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

QStringList Entries(const QString& folder)
{
    // Hidden entries are listed as well, so that a leftover whose name starts with a dot is seen.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

}  // namespace

class TestFaults : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    TPaneLines m_pane;

    // mkpath also succeeds for a folder that exists, so the rows of one test can share a folder.
    QString Folder(const char* name)
    {
        const QString path = m_dir.filePath(QString::fromUtf8(name));
        QDir().mkpath(path);
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(SetMode(m_dir.path(), 0755));  // the user without rights may look inside
        Fill(m_pane, QStringLiteral("1|00:00:01,000 --> 00:00:02,000|new text|"));
    }

    void saveRefusedWithoutRights_data()
    {
        QTest::addColumn<QString>("folderName");
        QTest::addColumn<uint>("folderMode");
        QTest::addColumn<uint>("fileMode");
        // The file itself may be written, its folder not; then the other way round.
        QTest::newRow("read-only folder") << "read-only" << 0555u << 0666u;
        // In a writable folder a rename could replace the file whatever its own mode. This row
        // shows that the file's mode is respected as well.
        QTest::newRow("read-only file") << "writable" << 0777u << 0444u;
    }
    void saveRefusedWithoutRights()
    {
        QFETCH(QString, folderName);
        QFETCH(uint, folderMode);
        QFETCH(uint, fileMode);
        const QString folder = Folder(folderName.toUtf8().constData());
        const QString path = folder + QStringLiteral("/old.srt");
        QVERIFY(WriteBytes(path, "old content"));
        QVERIFY(SetMode(path, mode_t(fileMode)));
        // The folder's mode comes last: in a folder already at 0555, an ordinary user could not
        // create the file.
        QVERIFY(SetMode(folder, mode_t(folderMode)));
        // The check may run in a child process, where a failed QCOMPARE would not reach this test,
        // so it answers with a number.
        const int result = AsUserWithoutRights([&] {
            const QString error = Failure([&] { SaveSubtitleFile(path, m_pane); });
            return error.startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(path)) ? 0 : 1;
        });
        QCOMPARE(result, 0);
        QCOMPARE(ReadBytes(path), QByteArray("old content"));
        QCOMPARE(Entries(folder), QStringList{QStringLiteral("old.srt")});
    }

    void loadWithoutReadPermission()
    {
        const QString path = Folder("private") + QStringLiteral("/secret.srt");
        QVERIFY(WriteBytes(path, "1\n00:01\nhi\n"));
        QVERIFY(SetMode(path, 0600));
        // When root runs the test, the file is root's and 0600 already shuts out the child. An
        // ordinary user owns the file and would still read it, so the owner's bits must go too.
        if (::geteuid() != 0)
            QVERIFY(SetMode(path, 0000));
        const int result = AsUserWithoutRights([&] {
            TPaneLines pane;
            pane.Add(QStringLiteral("kept"));
            const QString error = Failure([&] { LoadSubtitleFile(path, pane); });
            if (error != QStringLiteral("Cannot open file \"%1\". Permission denied").arg(path))
                return 1;
            // 1 means a wrong message and 2 a pane that changed: a load that fails to open its
            // file must leave the lines already there.
            return pane.Count() == 1 && pane.Get(0) == QStringLiteral("kept") ? 0 : 2;
        });
        QCOMPARE(result, 0);
    }

    void saveOntoFullFileSystem_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("a pane") << 0;
        QTest::newRow("a long pane, written in parts at once") << 1;  // the disk fills in one of them
        QTest::newRow("lines handed on while made") << 2;             // under one of the writing threads
    }
    void saveOntoFullFileSystem()
    {
        QFETCH(int, way);
        if (::geteuid() != 0)
            QSKIP("mounting a small file system needs root");
        const QString mountPoint = Folder("small-disk");
        if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=256k") != 0)
            QSKIP(qPrintable(
                QStringLiteral("cannot mount a tmpfs here: %1").arg(QString::fromLocal8Bit(strerror(errno)))));
        // A failed QVERIFY returns early, so the unmounting is tied to the scope. Otherwise the
        // mount would stay for the next row and for the removal of the temporary folder.
        const auto unmount = qScopeGuard([&] { ::umount(QFile::encodeName(mountPoint).constData()); });

        const QString path = mountPoint + QStringLiteral("/old.srt");
        QVERIFY(WriteBytes(path, "old content"));
        // A line is 52 characters, 54 bytes with CR LF. 20,000 lines make 1,080,000 bytes, far
        // over the 262,144 of the disk.
        const auto filled = [](int count) {
            TPaneLines pane;
            for (int i = 0; i < count; ++i)
                pane.Add(QStringLiteral("a line of subtitle text that fills the disk and more"));
            return pane;
        };
        const QString failure = Failure([&] {
            if (way < 2) {
                SaveSubtitleFile(path, filled(way == 0 ? 20'000 : 60'000));
                return;
            }
            TFileSink save(path, true);  // Finish() at the latest tells the failure
            // Each piece is about 108,000 bytes, so the third cannot fit. The error may surface in
            // a later Hand or in Finish, and both are inside Failure.
            for (int k = 0; k < 20; ++k) {
                TPaneLines piece = filled(2'000);
                save.Hand(piece);
            }
            save.Finish();
        });
        QCOMPARE(failure, QStringLiteral("Failed to Save Stream [No space left on device]"));
        QCOMPARE(ReadBytes(path), QByteArray("old content"));
        QCOMPARE(Entries(mountPoint), QStringList{QStringLiteral("old.srt")});

        // A save that fits still works there afterwards.
        SaveSubtitleFile(path, m_pane);
        QVERIFY(ReadBytes(path).startsWith("\xEF\xBB\xBF"
                                           "1\r\n"));
    }

    void syncFails_data()
    {
        QTest::addColumn<bool>("handed");
        QTest::newRow("a long pane") << false;
        QTest::newRow("lines handed on while made") << true;
    }
    void syncFails()
    {
        // The disk reports the lost write to one sync alone: the one at the
        // end of the save, whose failure fails it.
        QFETCH(bool, handed);
        const QString folder = Folder("failing-disk");
        const QString path = folder + QStringLiteral("/old.srt");
        QVERIFY(WriteBytes(path, "old content"));
        TPaneLines pane(TPaneLines::kUnlimited);
        // Adds lines until the text reaches 4,194,304 characters, for a save that is long.
        for (int i = 0; pane.TextLength() < (qsizetype(4) << 20); ++i)
            pane.Add(QStringLiteral("Subtitle line %1 with some text").arg(i));
        // A default id belongs to no running thread, so no thread is spared. It is set before the
        // flag, as fdatasync reads it only after seeing the flag set.
        g_syncFailureSpares = std::thread::id();
        g_syncFailureArmed = true;
        // If no sync came, the flag would still be set and would fail a save in a later test.
        const auto disarm = qScopeGuard([] { g_syncFailureArmed = false; });
        const QString failure = Failure([&] {
            if (!handed) {
                SaveSubtitleFile(path, pane);
                return;
            }
            TFileSink save(path, true);
            TPaneLines piece;
            for (int i = 0; i < pane.Count(); ++i) {
                piece.Add(pane.Get(i));
                // This relies on Hand leaving piece empty. If the lines stayed, the count would
                // pass 16,384 and never match again.
                if (piece.Count() == 16'384)
                    save.Hand(piece);
            }
            // Hands on the remainder, which is shorter than a full piece.
            save.Hand(piece);
            save.Finish();
        });
        // The failing sync clears the flag, so a flag still set means that the failure was never
        // delivered.
        QVERIFY2(!g_syncFailureArmed, "no sync was asked for");
        QCOMPARE(failure, QStringLiteral("Failed to Save Stream [Input/output error]"));
        QCOMPARE(ReadBytes(path), QByteArray("old content"));
        QCOMPARE(Entries(folder), QStringList{QStringLiteral("old.srt")});
    }

    void saveThroughLinkReplacesTarget()
    {
        const QString folder = Folder("links");
        const QString target = folder + QStringLiteral("/target.srt");
        const QString link = folder + QStringLiteral("/link.srt");
        QVERIFY(WriteBytes(target, "old"));
        QVERIFY(QFile::link(target, link));
        SaveSubtitleFile(link, m_pane);
        // Renaming a new file onto the link's own path would leave a plain file here and the old
        // text in the target.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), target);
        QVERIFY(ReadBytes(target).startsWith("\xEF\xBB\xBF"
                                             "1\r\n"));
        QCOMPARE(Entries(folder), (QStringList{QStringLiteral("link.srt"), QStringLiteral("target.srt")}));
    }
};

QTEST_GUILESS_MAIN(TestFaults)
#include "tst_faults.moc"
