// SPDX-License-Identifier: GPL-3.0-or-later
#include "Errors.h"
#include "../core/PaneHelpers.h"
#include "LineQueue.h"

#include <QTest>

// Checks a queue that is told at the start how many batches to expect, takes ownership of each one
// added, and gives out their lines under one running index. The first test closes the queue before
// it reads.
class TestLineQueue : public QObject {
    Q_OBJECT

private slots:
    void readsAcrossPieces()
    {
        // Line indexes run on over the batches; an empty batch is dropped.
        TLineQueue queue(3);
        // The lines get the indexes a = 0, b = 1, c = 2, so 3 is the first index past the end.
        for (const char* bars : {"a|b", "", "c"}) {
            auto batch = std::make_unique<TPaneLines>(TPaneLines::kUnlimited);
            Fill(*batch, QString::fromUtf8(bars));
            queue.Add(std::move(batch));
        }
        queue.Close();
        QCOMPARE(queue.Get(0).toString(), QStringLiteral("a"));
        QCOMPARE(queue.Get(2).toString(), QStringLiteral("c"));
        QVERIFY(!queue.PastEnd(2));
        QVERIFY(queue.PastEnd(3));
        QVERIFY(queue.Get(3).isEmpty());
    }

    void morePiecesThanPromisedIsAnInternalError()
    {
        // A caller's fault is told as one, never as a text users know.
        TLineQueue queue(1);
        const auto batch = [] {
            auto lines = std::make_unique<TPaneLines>(TPaneLines::kUnlimited);
            lines->Add(u"x");
            return lines;
        };
        queue.Add(batch());
        // Stays empty if the second Add throws nothing, and the check of the prefix then fails.
        QString told;
        try {
            queue.Add(batch());
        } catch (const TInternalError& error) {
            told = error.Description();
        }
        QVERIFY(told.startsWith(QStringLiteral("Internal error: ")));
        queue.Close();
    }
};

QTEST_APPLESS_MAIN(TestLineQueue)
#include "tst_linequeue.moc"
