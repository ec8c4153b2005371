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

#include "../core/SaveSeams.h"

namespace {

QStringList Entries(const QString& folder)
{
    // Hidden and system entries are listed too, since a leftover temporary file could have a name
    // starting with a dot.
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
        // Counts up before use, giving folders "1", "2" and so on, so nothing left by one row can
        // be taken for another's.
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
        for (const auto& [signal, name] :
             {std::pair{SIGUSR1, "SIGUSR1"}, std::pair{SIGALRM, "SIGALRM"}, std::pair{SIGPIPE, "SIGPIPE"},
              std::pair{SIGQUIT, "SIGQUIT"}, std::pair{SIGXFSZ, "SIGXFSZ"}, std::pair{SIGRTMIN + 1, "SIGRTMIN+1"}})
            QTest::newRow(qPrintable(QStringLiteral("%1, named file").arg(QLatin1String(name)))) << signal << false;
        // In these two rows the signal is raised by the hook inside Finish, not by the test's own
        // line before it.
        QTest::newRow("SIGPIPE between the link and the rename of an unnamed file") << int(SIGPIPE) << true;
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
        // The signal has to end a whole process, so the save runs in a child. The handlers and
        // switches set there do not touch the test's own process.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            RemoveTemporaryFilesOnSignals();
            // Set before the sink is made, so it decides which kind of temporary file the save
            // uses.
            g_noUnnamedFiles = !unnamed;
            g_beforeRename = [signal] { ::raise(signal); };
            try {
                TFileSink save(path, true);
                TPaneLines lines(TPaneLines::kUnlimited);
                Fill(lines, QStringLiteral("new|lines"));
                save.Hand(lines);
                // Raised after lines were handed and before Finish, when the save is begun and the
                // old file not yet replaced.
                if (!unnamed)
                    ::raise(signal);
                save.Finish();
            } catch (...) {
            }
            ::_exit(0);  // not reached: the signal ends the child
        }
        int status = 0;
        // Waits for the child to end, so the folder is looked at when nothing can change it any
        // more.
        QCOMPARE(::waitpid(child, &status, 0), child);
        // Must hold before WTERMSIG means anything. It also tells a death by the signal from a
        // handler that cleans up and then exits normally.
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), signal);
        QCOMPARE(ReadBytes(path), QByteArray("old content"));
        QCOMPARE(Entries(folder), QStringList{"old.srt"});
    }
};

QTEST_GUILESS_MAIN(TestSignalCleanup)
#include "tst_signalcleanup.moc"
