#include "../core/PaneHelpers.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct TRun {
    int exitCode = -1;
    QString out;
    QString err;
};

TRun RunCli(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(SRTPAIR_CLI), arguments);
    process.closeWriteChannel();
    TRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QStringList Loaded(const QString& path)
{
    TPaneLines pane;
    LoadSubtitleFile(path, pane);
    return Lines(pane);
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString Out(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    const QString m_srt1 = DataFile("merge-example.srt1.srt");
    const QString m_srt2 = DataFile("merge-example.srt2.srt");

private slots:
    void merge_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain, default order") << QStringList{} << "merge-example.plain-1-2.srt";
        QTest::newRow("plain 2/1, no renumber") << QStringList{"--order", "2/1", "--no-renumber"}
                                                << "merge-example.plain-2-1.srt";
        QTest::newRow("colour 1/2, both") << QStringList{"--color1", "--color2"} << "merge-example.colour-1-2-both.srt";
        QTest::newRow("colour 2/1, SRT 1") << QStringList{"--order=2/1", "--color1"}
                                           << "merge-example.colour-2-1-color1.srt";
    }
    void merge()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, expected);
        const QString out = Out("merged.srt");
        QFile::remove(out);
        const TRun run = RunCli(QStringList{"merge", m_srt1, m_srt2, "-o", out} + options);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        QVERIFY(ReadBytes(out).startsWith("\xEF\xBB\xBF"));
        QVERIFY(ReadBytes(out).endsWith("\r\n\r\n"));
        QCOMPARE(Loaded(out), FixtureLines(expected.toUtf8().constData()));
    }

    void mergeColours()
    {
        const QString out = Out("rgb.srt");
        const TRun run = RunCli({"merge", m_srt1, m_srt2, "-o", out, "--color1", "--color2", "--rgb1", "#ff8000",
                                 "--rgb2", "0A0B0c"});
        QCOMPARE(run.exitCode, 0);
        const QStringList lines = Loaded(out);
        QCOMPARE(lines.at(2), QStringLiteral("<font color=\"#0A0B0C\">Hola.</font>"));
        QCOMPARE(lines.at(6), QStringLiteral("<font color=\"#FF8000\">Hello.</font>"));
    }

    void mergeRepairsFirst()
    {
        // Joining and renumbering run before the merge, as in the window.
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.srt")), b = dir.filePath(QStringLiteral("b.srt"));
        QFile fa(a), fb(b);
        QVERIFY(fa.open(QIODevice::WriteOnly) && fb.open(QIODevice::WriteOnly));
        fa.write("\n\n5\n00:00:01,000 --> 00:00:02,000\nWhere are\nyou going?\n");
        fb.write("7\n00:00:01,500 --> 00:00:02,500\nKuda\nты?\n");
        fa.close();
        fb.close();
        const QString out = dir.filePath(QStringLiteral("out.srt"));
        QCOMPARE(RunCli({"merge", a, b, "-o", out, "--join1", "--join2"}).exitCode, 0);
        QCOMPARE(Loaded(out), (QStringList{"1", "00:00:01,000 --> 00:00:02,000", "Where are you going?", "Kuda", QString::fromUtf8("ты?"), ""}));
    }

    void renumberAndJoin()
    {
        const QString renumbered = Out("renumbered.srt");
        QCOMPARE(RunCli({"renumber", DataFile("renumber-example.before.srt"), "-o", renumbered}).exitCode, 0);
        QCOMPARE(Loaded(renumbered), FixtureLines("renumber-example.after.srt"));
        const QString joined = Out("joined.srt");
        QCOMPARE(RunCli({"join", DataFile("join-example.before.srt"), "--output", joined}).exitCode, 0);
        QCOMPARE(Loaded(joined), FixtureLines("join-example.after.srt"));
    }

    void refusesToOverwrite()
    {
        const QString out = Out("existing.srt");
        QFile file(out);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("precious");
        file.close();
        TRun run = RunCli({"merge", m_srt1, m_srt2, "-o", out});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.err.contains(QStringLiteral("--force")));
        QCOMPARE(ReadBytes(out), QByteArray("precious"));
        run = RunCli({"join", m_srt1, "-o", out, "-f"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(Loaded(out), FixtureLines("merge-example.srt1.srt"));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing input") << m_dir.filePath(QStringLiteral("nothing.srt"))
                                       << "The specified file was not found";
        QTest::newRow("missing folder") << m_dir.filePath(QStringLiteral("no/nothing.srt"))
                                        << "The specified path was not found";
        QTest::newRow("not utf-8") << DataFile("latin1-cafe.srt")
                                   << "No mapping for the Unicode character exists in the target multi-byte code page";
    }
    void failures()
    {
        QFETCH(QString, input);
        QFETCH(QString, message);
        const QString out = Out("never.srt");
        for (const QStringList& args : {QStringList{"merge", m_srt1, input, "-o", out},
                                        QStringList{"merge", input, m_srt2, "-o", out},
                                        QStringList{"renumber", input, "-o", out}}) {
            const TRun run = RunCli(args);
            QCOMPARE(run.exitCode, 1);
            QCOMPARE(run.err.trimmed(), message);
            QVERIFY(!QFile::exists(out));
        }
    }

    void firstInputFailureToldFirst()
    {
        // The inputs are read side by side; with both bad, the first one's
        // failure is the one told.
        const QString missing = m_dir.filePath(QStringLiteral("nothing.srt"));
        const QString latin1 = DataFile("latin1-cafe.srt");
        const QString out = Out("never.srt");
        const TRun missingFirst = RunCli({"merge", missing, latin1, "-o", out, "--join1", "--join2"});
        QCOMPARE(missingFirst.exitCode, 1);
        QCOMPARE(missingFirst.err.trimmed(), QStringLiteral("The specified file was not found"));
        const TRun latin1First = RunCli({"merge", latin1, missing, "-o", out});
        QCOMPARE(latin1First.exitCode, 1);
        QCOMPARE(latin1First.err.trimmed(), kDecodeFailure);
        QVERIFY(!QFile::exists(out));
    }

    void saveFailure()
    {
        const QString out = Out("nofolder/out.srt");
        for (const QStringList& args : {QStringList{"join", m_srt1, "-o", out}, QStringList{"merge", m_srt1, m_srt2, "-o", out}}) {
            const TRun run = RunCli(args);
            QCOMPARE(run.exitCode, 1);
            QVERIFY(run.err.startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(out)));
        }
    }

    void usage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("unknown command") << QStringList{"split", "a", "-o", "b"};
        QTest::newRow("unknown option") << QStringList{"join", "a", "-o", "b", "--bogus"};
        QTest::newRow("missing -o") << QStringList{"join", "a"};
        QTest::newRow("missing operand") << QStringList{"merge", "a", "-o", "b"};
        QTest::newRow("extra operand") << QStringList{"join", "a", "c", "-o", "b"};
        QTest::newRow("bad order") << QStringList{"merge", "a", "c", "-o", "b", "--order", "3/1"};
        QTest::newRow("bad colour") << QStringList{"merge", "a", "c", "-o", "b", "--rgb1", "FFF"};
        QTest::newRow("colour not hex") << QStringList{"merge", "a", "c", "-o", "b", "--rgb2", "GG0000"};
        QTest::newRow("merge option on join") << QStringList{"join", "a", "-o", "b", "--color1"};
    }
    void usage()
    {
        QFETCH(QStringList, args);
        const TRun run = RunCli(args);
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.err.contains(QStringLiteral("Usage: srtpair-cli merge")));
        QVERIFY(!QFile::exists(QStringLiteral("b")));
    }

    void helpAndVersion()
    {
        TRun run = RunCli({"--help"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.contains(QStringLiteral("--no-renumber")));
        run = RunCli({"--version"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.startsWith(QStringLiteral("srtpair-cli ")));
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
