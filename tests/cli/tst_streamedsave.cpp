// SPDX-License-Identifier: GPL-3.0-or-later
#include "../core/PaneHelpers.h"
#include "Errors.h"
#include "StreamedSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QRandomGenerator>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

class TestStreamedSave : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString Path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void streamedSave()
    {
        // Pieces handed one after another, written on several threads: the
        // file holds them in the order handed, every line with CR LF (a piece
        // without a final break gets one), as the pane they make together.
        QRandomGenerator random(20261222);
        const QString path = Path(QStringLiteral("streamed.srt"));
        WriteBytes(path, QByteArray(4 << 20, 'z'));  // a longer old file leaves nothing behind
        TPaneLines whole(TPaneLines::kUnlimited);
        {
            TStreamedSave save(path);
            for (int k = 0; k < 300; ++k) {
                TPaneLines piece;
                const int count = k % 50 == 7 ? 0 : int(random.bounded(2000));
                for (int i = 0; i < count; ++i)
                    piece.Add(kAwkwardLines[random.bounded(6)]);
                if (k % 10 == 3 && count > 0)
                    piece.Put(count, QStringLiteral("no final break"));
                for (int i = 0; i < piece.Count(); ++i)
                    whole.Add(piece.Get(i));
                save.Hand(piece);
                QCOMPARE(piece.Count(), 0);
            }
            QCOMPARE(ReadBytes(path), QByteArray(4 << 20, 'z'));  // nothing replaced before Finish()
            save.Finish();
        }
        QCOMPARE(ReadBytes(path), SubtitleBytes(whole));

        // Given up before Finish(): the old file stays, and no temporary file.
        WriteBytes(path, "old content");
        {
            TStreamedSave save(path);
            TPaneLines piece;
            Fill(piece, QStringLiteral("new|lines|"));
            save.Hand(piece);
        }
        QCOMPARE(ReadBytes(path), QByteArray("old content"));
        QVERIFY(QDir(m_dir.path()).entryList({QStringLiteral("streamed.srt*")}, QDir::Files | QDir::Hidden) ==
                QStringList{QStringLiteral("streamed.srt")});

        // Nothing handed: the mark alone, as for an empty pane.
        {
            TStreamedSave save(path);
            save.Finish();
        }
        QCOMPARE(ReadBytes(path), QByteArray("\xEF\xBB\xBF"));
        bool refused = false;
        try {
            TStreamedSave save(Path(QStringLiteral("gone/out.srt")));
        } catch (const TFileError& error) {
            refused = error.Description().startsWith(QStringLiteral("Cannot create file"));
        }
        QVERIFY(refused);
    }
};

QTEST_GUILESS_MAIN(TestStreamedSave)
#include "tst_streamedsave.moc"
