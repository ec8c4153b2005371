// SPDX-License-Identifier: GPL-3.0-or-later
// A signal that ends the command line while it saves leaves no temporary
// file behind, and the program ends by that signal.

#include "AtomicFile.h"
#include "LineSink.h"
#include "../core/PaneHelpers.h"
#include "SignalCleanup.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

// Seams: the system calls of a save and a load, each with something that
// may happen just before it, as another program or a file system would make
// it happen.
namespace {
bool g_noUnnamedFiles = false;         // a file system without O_TMPFILE
std::function<void()> g_beforeLink;    // runs once before the next link or rename
std::function<void()> g_beforeRename;  // runs once before the next rename that may replace

template <class TFunction>
TFunction System(const char* name)
{
    return reinterpret_cast<TFunction>(::dlsym(RTLD_NEXT, name));
}

void RunOnce(std::function<void()>& action)
{
    if (action) {
        const std::function<void()> now = std::move(action);
        action = nullptr;
        now();
    }
}
}  // namespace

extern "C" int openat(int folder, const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | __O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = mode_t(va_arg(args, int));
        va_end(args);
    }
    if (g_noUnnamedFiles && (flags & __O_TMPFILE) == __O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    static const auto system = System<int (*)(int, const char*, int, ...)>("openat");
    return system(folder, path, flags, mode);
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    RunOnce(g_beforeLink);
    static const auto system = System<int (*)(int, const char*, int, const char*, int)>("linkat");
    return system(fromFolder, from, toFolder, to, flags);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags)
{
    RunOnce(g_beforeLink);
    static const auto system = System<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    return system(fromFolder, from, toFolder, to, flags);
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    RunOnce(g_beforeRename);
    RunOnce(g_beforeLink);
    static const auto system = System<int (*)(int, const char*, int, const char*)>("renameat");
    return system(fromFolder, from, toFolder, to);
}

namespace {

QStringList Entries(const QString& folder)
{
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    entries.sort();
    return entries;
}

}  // namespace

class TestSignalCleanup : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_round = 0;

    QString Folder()
    {
        const QString folder = m_dir.filePath(QString::number(++m_round));
        QDir().mkpath(folder);
        return folder;
    }

private slots:
    void signalsRemoveTheTemporaryFile_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("unnamed");
        QTest::newRow("SIGINT, named file") << int(SIGINT) << false;
        QTest::newRow("SIGTERM, named file") << int(SIGTERM) << false;
        QTest::newRow("SIGHUP, named file") << int(SIGHUP) << false;
        QTest::newRow("SIGTERM between the link and the rename of an unnamed file") << int(SIGTERM) << true;
    }
    void signalsRemoveTheTemporaryFile()
    {
        // The program ends by the signal, the old file stays, and nothing
        // else is left in the folder.
        QFETCH(int, signal);
        QFETCH(bool, unnamed);
        const QString folder = Folder();
        const QString path = folder + QStringLiteral("/old.srt");
        QVERIFY(WriteBytes(path, "old content"));
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            RemoveTemporaryFilesOnSignals();
            g_noUnnamedFiles = !unnamed;
            g_beforeRename = [signal] { ::raise(signal); };
            try {
                TFileSink save(path, true);
                TPaneLines lines(TPaneLines::kUnlimited);
                Fill(lines, QStringLiteral("new|lines"));
                save.Hand(lines);
                if (!unnamed)
                    ::raise(signal);
                save.Finish();
            } catch (...) {
            }
            ::_exit(0);  // not reached: the signal ends the child
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), signal);
        QCOMPARE(ReadBytes(path), QByteArray("old content"));
        QCOMPARE(Entries(folder), QStringList{"old.srt"});
    }
};

QTEST_GUILESS_MAIN(TestSignalCleanup)
#include "tst_signalcleanup.moc"
