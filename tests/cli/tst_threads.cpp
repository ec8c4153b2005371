// SPDX-License-Identifier: GPL-3.0-or-later
#include "Threads.h"

#include <QTest>

#include <atomic>
#include <stdexcept>
#include <vector>

// Passes counting and throwing callables to RunTasks and TThreadGroup and checks how often they
// ran and which exception came back. RunTasks gives each task its index and returns or throws when
// they are done; a group is fed by Start and waited for by Join, which rethrows a task's failure.
// The counters shared with the tasks are atomic, as these may run on several threads.
class TestThreads : public QObject {
    Q_OBJECT

private slots:
    void runsEveryTaskOnce()
    {
        for (const int count : {0, 1, 2, 9}) {
            std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
            RunTasks(count, [&](int k) { ++runs[size_t(k)]; });
            for (int k = 0; k < count; ++k)
                QCOMPARE(runs[size_t(k)].load(), 1);
        }
    }

    void carriesAFailureBack()
    {
        // The failing task's exception reaches the caller once every task
        // has ended; the other tasks still run.
        for (const int failing : {0, 2, 3}) {
            std::atomic<int> ran{0};
            QString caught;
            try {
                RunTasks(4, [&](int k) {
                    // Counted before the throw, so the failing task is among the four.
                    ++ran;
                    if (k == failing)
                        throw std::runtime_error("task " + std::to_string(k));
                });
            } catch (const std::runtime_error& error) {
                caught = QString::fromLatin1(error.what());
            }
            QCOMPARE(caught, QStringLiteral("task %1").arg(failing));
            QCOMPARE(ran.load(), 4);
        }
    }

    void groupJoinsAndRethrows()
    {
        TThreadGroup group;
        std::atomic<int> ran{0};
        QVERIFY(group.Start([&] { ++ran; }));
        QVERIFY(group.Start([&] {
            ++ran;
            throw std::logic_error("second");
        }));
        QCOMPARE(group.Started(), 2);
        bool rethrown = false;
        try {
            group.Join();
        } catch (const std::logic_error&) {
            rethrown = true;
        }
        QVERIFY(rethrown);
        QCOMPARE(ran.load(), 2);
        // The first Join has handed the exception over; a second throw here would fail the test.
        group.Join();  // nothing left to wait for or tell
    }
};

QTEST_GUILESS_MAIN(TestThreads)
#include "tst_threads.moc"
