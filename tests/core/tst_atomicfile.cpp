// SPDX-License-Identifier: GPL-3.0-or-later
// Saving onto every kind of path, and reading files that change: nothing the
// user had is lost or replaced behind their back.

#include "AtomicFile.h"
#include "Errors.h"
#include "PaneHelpers.h"
#include "FileSource.h"
#include "LineSink.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cstdarg>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <functional>

#include "SaveSeams.h"

namespace {
// Runs once before the first read of the file with this inode, on whichever
// thread reads it first.
std::function<void()> g_beforeRead;
// The inode alone picks the file whose read sets off the hook; arm() in changedWhileRead fills it
// in before raising the flag, so a thread that sees the flag also sees the inode.
ino_t g_readInode = 0;
// Atomic because the reading may happen on several threads at once: taking the flag down decides
// which one runs the hook.
std::atomic<bool> g_readArmed{false};
}  // namespace

// Takes the place of the C library's pread for the whole test program, so a test can change a file
// between its opening and its first read. The hook runs before the real read, which therefore
// meets the file as already changed.
extern "C" ssize_t pread(int fd, void* to, size_t length, off_t offset)
{
    if (g_readArmed) {
        struct stat info {};
        // The order matters: a read of another file must not use up the arming, so the inode is
        // compared before the exchange. The exchange lets one thread through, and as the flag is
        // down before the hook runs, a read made inside the hook would not start it again.
        if (::fstat(fd, &info) == 0 && info.st_ino == g_readInode && g_readArmed.exchange(false))
            g_beforeRead();
    }
    static const auto system = System<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    return system(fd, to, length, offset);
}

namespace {

// Gives the text of the TError that the operation throws, or an empty string when it throws
// nothing. Other kinds of exception pass through to the test framework.
QString Failure(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const TError& error) {
        return error.Description();
    }
    return QString();
}

// Lists hidden and system entries too, so that a temporary file left behind, a FIFO, a socket, a
// device or a dangling link is counted.
QStringList Entries(const QString& folder)
{
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    entries.sort();
    return entries;
}

// lstat looks at the link itself and not at its target, so a link replaced by a regular file shows
// as a change of type. A path that is missing gives 0, which is no file type.
mode_t TypeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

}  // namespace

// Saves a small pane onto awkward paths and compares what is on disk before and after: content,
// node type, owner, mode, and the names in the folder. Races are staged through global hooks,
// which a case sets just before the call it watches and cleanup() takes away again.
class TestAtomicFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Filled once in initTestCase and only read afterwards; SubtitleBytes(m_pane) is therefore
    // what a successful save must have written.
    TPaneLines m_pane;
    // Counts up with each call of Folder(), and data rows call it anew, so leftovers of one row
    // cannot spoil the directory listing of the next.
    int m_round = 0;

    // A folder of its own for each case.
    QString Folder()
    {
        const QString folder = m_dir.filePath(QString::number(++m_round));
        QDir().mkpath(folder);
        return folder;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A bar stands for a line break in the text given to Fill.
        Fill(m_pane, QStringLiteral("1|00:00:01,000 --> 00:00:02,000|new|"));
    }
    // Runs after each data row, failed ones included. The hooks capture locals of the test
    // function by reference, so they must not be called once it has returned; for g_beforeRead,
    // lowering its flag is enough.
    void cleanup()
    {
        g_noUnnamedFiles = false;
        g_beforeLink = nullptr;
        g_beforeRename = nullptr;
        g_readArmed = false;
    }

    void refusesWhatIsNoRegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("socket") << "socket";
        QTest::newRow("character device") << "device";
        QTest::newRow("link to a FIFO") << "link";
    }
    void refusesWhatIsNoRegularFile()
    {
        QFETCH(QString, kind);
        const QString folder = Folder();
        const QString node = folder + QStringLiteral("/out.srt");
        const QByteArray path = QFile::encodeName(node);
        if (kind == u"fifo" || kind == u"link") {
            // For the link row the FIFO is made beside it as out.srt.fifo and out.srt points to
            // it, which is why that folder holds two entries at the end.
            QCOMPARE(::mkfifo(kind == u"fifo" ? path.constData() : (path + ".fifo").constData(), 0644), 0);
            if (kind == u"link")
                QVERIFY(QFile::link(node + QStringLiteral(".fifo"), node));
        } else if (kind == u"socket") {
            // Binding a Unix socket creates its node in the file system, and the node stays after
            // the descriptor is closed.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // The address starts out as zeros and at most size - 1 bytes are copied, so the path
            // stays terminated.
            std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
            QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            ::close(fd);
        } else {
            if (::geteuid() != 0)
                QSKIP("making a device node needs root");
            QCOMPARE(::mknod(path.constData(), S_IFCHR | 0666, makedev(1, 7)), 0);  // like /dev/full
        }
        // Taken before the saves to show afterwards that neither put a regular file in place of
        // the node. For the link row it is the link's own type.
        const mode_t type = TypeOf(node);
        // The message names the path the user gave, so for a link it is the link and not the FIFO
        // behind it.
        const QString expected = QStringLiteral("Cannot create file \"%1\". Not a regular file").arg(node);
        QCOMPARE(Failure([&] { SaveSubtitleFile(node, m_pane); }), expected);
        QCOMPARE(Failure([&] { TFileSink save(node, true); }), expected);
        QCOMPARE(TypeOf(node), type);
        // One entry, or two with the link's FIFO: a refused save leaves no temporary file.
        QCOMPARE(Entries(folder).size(), kind == u"link" ? 2 : 1);
    }

    void keepsOwnerModeAndAttributes_data()
    {
        QTest::addColumn<uint>("mode");
        QTest::newRow("read-only") << 0444u;
        QTest::newRow("group may write") << 0660u;
        QTest::newRow("private") << 0600u;
    }
    void keepsOwnerModeAndAttributes()
    {
        QFETCH(uint, mode);
        const bool root = ::geteuid() == 0;
        const QString path = Folder() + QStringLiteral("/old.srt");
        const QByteArray encoded = QFile::encodeName(path);
        QVERIFY(WriteBytes(path, "old"));
        QCOMPARE(::chmod(encoded.constData(), mode_t(mode)), 0);
        // Only root may give a file away, so the owner and group are set and checked as root
        // alone.
        if (root)
            QCOMPARE(::chown(encoded.constData(), 1234, 5678), 0);
        // Fails where the file system has no user attributes, and for an ordinary user on the 0444
        // row, since setting one needs write permission. The check further down is then left out.
        const bool attributes = ::setxattr(encoded.constData(), "user.srtpair", "kept", 4, 0) == 0;
        if (!root && !(mode & 0200))
            QCOMPARE(::chmod(encoded.constData(), mode_t(mode) | 0200), 0);  // a user replaces only what it may write

        SaveSubtitleFile(path, m_pane);
        QCOMPARE(ReadBytes(path), SubtitleBytes(m_pane));
        struct stat info {};
        QCOMPARE(::stat(encoded.constData(), &info), 0);
        // The mask drops the file type bits. For an ordinary user the 0444 row was changed to 0444
        // | 0200 = 0644 before the save, so 0644 is what must be kept.
        QCOMPARE(info.st_mode & 07777, root || (mode & 0200) ? mode_t(mode) : mode_t(mode | 0200));
        if (root) {
            QCOMPARE(info.st_uid, uid_t(1234));
            QCOMPARE(info.st_gid, gid_t(5678));
        }
        if (attributes) {
            // getxattr adds no terminator; the zeros behind the four bytes make the value a string
            // for QByteArray.
            char value[8] = {};
            QCOMPARE(::getxattr(encoded.constData(), "user.srtpair", value, sizeof value), ssize_t(4));
            QCOMPARE(QByteArray(value), QByteArray("kept"));
        }
        // Placed last, so the checks above have run by now even though the row is reported as
        // skipped.
        if (!root)
            QSKIP("owner and group are kept only where the process may set them: run as root to see it");
    }

    void neverReplacesWithoutLeave_data()
    {
        QTest::addColumn<bool>("unnamed");
        QTest::newRow("unnamed file") << true;
        QTest::newRow("named file, where the file system has no unnamed ones") << false;
    }
    void neverReplacesWithoutLeave()
    {
        // A file that appears at the last step stays; given leave to
        // replace, the save replaces it.
        QFETCH(bool, unnamed);
        g_noUnnamedFiles = !unnamed;
        const QString folder = Folder();
        const QString path = folder + QStringLiteral("/race.srt");
        // The file does not exist when the save begins and is created by the hook, so a check made
        // only at the start would miss it.
        g_beforeLink = [&] { WriteBytes(path, "precious"); };
        QCOMPARE(Failure([&] { SaveSubtitleFile(path, m_pane, false); }), QStringLiteral("\"%1\" exists").arg(path));
        QCOMPARE(ReadBytes(path), QByteArray("precious"));
        // The other program's file alone is left, with no temporary file beside it.
        QCOMPARE(Entries(folder), QStringList{"race.srt"});
        // Here the file is there from the start, and the constructor itself must refuse, before a
        // line is handed over.
        QCOMPARE(Failure([&] { TFileSink save(path, false); }), QStringLiteral("\"%1\" exists").arg(path));

        g_beforeLink = [&] { WriteBytes(path, "precious"); };
        SaveSubtitleFile(path, m_pane, true);
        QCOMPARE(ReadBytes(path), SubtitleBytes(m_pane));
        QCOMPARE(Entries(folder), QStringList{"race.srt"});
    }

    void danglingLinks()
    {
        // A link whose target is missing is an existing output: refused
        // without leave, its target made with it.
        const QString folder = Folder();
        const QString link = folder + QStringLiteral("/l.srt");
        const QString target = folder + QStringLiteral("/t.srt");
        QVERIFY(QFile::link(target, link));
        // QFileInfo::exists follows the link and would say no here; PathExists has to count the
        // link itself.
        QVERIFY(PathExists(link));
        QVERIFY(!Failure([&] { SaveSubtitleFile(link, m_pane, false); }).isEmpty());
        // The refused save must not have created the target through the link either.
        QVERIFY(!QFileInfo::exists(target));
        SaveSubtitleFile(link, m_pane, true);
        QCOMPARE(ReadBytes(target), SubtitleBytes(m_pane));
        QVERIFY(QFileInfo(link).isSymLink());
    }

    void longNames()
    {
        // The temporary file's name is short: a name that can be created
        // can be replaced, with and without unnamed files.
        for (const bool unnamed : {true, false}) {
            g_noUnnamedFiles = !unnamed;
            // Common Linux file systems allow 255 bytes in a name. With 250 taken, a temporary
            // name made by adding more than five characters to this one could not be created.
            const QString path = Folder() + u'/' + QString(250, u'n');
            SaveSubtitleFile(path, m_pane);
            // The first save creates the file, this one replaces it: two different last steps,
            // both tried with the long name.
            SaveSubtitleFile(path, m_pane);
            QCOMPARE(ReadBytes(path), SubtitleBytes(m_pane));
        }
    }

    void changedWhileRead_data()
    {
        QTest::addColumn<int>("blocks");
        QTest::addColumn<qint64>("keep");  // bytes left by the truncation, or -1 for bytes added
        QTest::newRow("shrinks") << 10 << qint64(50);
        QTest::newRow("grows") << 10 << qint64(-1);
        // A block is 53 bytes, so this file has 6,360,000 bytes and is cut to 1,000,000; the
        // ten-block file has 530 and is cut to 50, inside its first block.
        QTest::newRow("long file read in parts, shrinks") << 120'000 << qint64(1'000'000);
    }
    void changedWhileRead()
    {
        QFETCH(int, blocks);
        QFETCH(qint64, keep);
        const QString path = Folder() + QStringLiteral("/live.srt");
        const QByteArray block = "1\n00:00:01,000 --> 00:00:02,000\nSome text of a line\n\n";
        const QString expected = QStringLiteral("The file \"%1\" changed while it was read").arg(path);
        // Looks the inode up afresh before each attempt, so it does not matter whether WriteBytes
        // kept the file or made a new one.
        const auto arm = [&] {
            struct stat info {};
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
            g_readInode = info.st_ino;
            g_readArmed = true;
        };
        g_beforeRead = [&] {
            if (keep >= 0) {
                QCOMPARE(::truncate(QFile::encodeName(path).constData(), off_t(keep)), 0);
            } else {
                QFile file(path);
                QVERIFY(file.open(QIODevice::Append));
                file.write(block);
            }
        };
        QVERIFY(WriteBytes(path, block.repeated(blocks)));
        TPaneLines pane;
        Fill(pane, QStringLiteral("as it was"));
        arm();
        QCOMPARE(Failure([&] { LoadSubtitleFile(path, pane); }), expected);
        // A load that fails halfway leaves the pane with the text it had.
        QCOMPARE(Bars(pane), QStringLiteral("as it was"));

        // The hook has changed the file by now, so it is put back to its full length before each
        // further attempt.
        QVERIFY(WriteBytes(path, block.repeated(blocks)));
        arm();
        QCOMPARE(Failure([&] { ReadSubtitleFileBytes(path, MostEncodedBytes(TPaneLines::kDefaultCapacity)); }),
                 expected);

        // Read in chunks, as the command line's merge reads, it fails alike.
        QVERIFY(WriteBytes(path, block.repeated(blocks)));
        // The constructor and the loop stand in one Failure call, as the change may be noticed in
        // either.
        arm();
        QCOMPARE(Failure([&] {
                     TFileLines chunks(path, TFileLines::TMode::Chunks, TPaneLines::kDefaultCapacity, 4096);
                     while (chunks.Next()) {
                     }
                 }),
                 expected);
    }
};

QTEST_APPLESS_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
