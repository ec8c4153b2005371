// SPDX-License-Identifier: GPL-3.0-or-later
#include "../core/PaneHelpers.h"
#include "TextRules.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QStringConverter>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Runs the command-line program as a child process and checks what a user can see of it: exit
// code, standard output, standard error and the files it writes. A test usually writes or picks
// its input files, calls RunCli, then compares the returned TRun and reads the output back, as
// lines through Loaded or as raw bytes through ReadBytes. Tests that need a stream, a limit or a
// shell that RunCli does not offer drive QProcess themselves. Exit codes follow one scheme in the
// expectations: 0 for done, 1 for a failure at work, 2 for wrong usage. The tests share one
// temporary folder, so file names and leftovers matter between them.
struct TRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts the program, waits up to 60 s and gathers its result. If it cannot start, hangs or
// crashes, the TRun comes back with exit code -1 and empty texts, so a comparison with 0, 1 or 2
// fails rather than passing by chance. The environment can be replaced, which cardsWithVideo uses
// to hide ffmpeg from the program.
TRun RunCli(const QStringList& arguments,
            const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(SRTPAIR_CLI), arguments);
    // Standard input ends at once, so a command that reads it sees an empty stream instead of
    // waiting until the time limit.
    process.closeWriteChannel();
    TRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    // QString::fromUtf8 drops a leading byte-order mark, so a test cannot see the mark in out.
    // Where the exact bytes of standard output count, as in pipes(), the test reads them from its
    // own QProcess.
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// A made-up film of blocks 4 s apart, every time moved by shift ms.
QByteArray Film(int blocks, qint64 shift, const char* text)
{
    // Blocks are numbered from 1 and last 2 s each. The number is also put after the text, so
    // "Hola 61" tells which block of which film a merged line came from.
    QString srt;
    for (int i = 0; i < blocks; ++i) {
        // The term (i * 7919) % 1500 makes the gaps uneven: block 1 starts at 60,000 ms, block 2
        // at 64,000 + 419 = 64,419 ms. It stays below 1500, so two starts are at least 2501 ms
        // apart and the 2 s blocks of one film do not overlap. Block 61 (i = 60) starts at 60,000
        // + 240,000 + 1140 = 301,140 ms, the 00:05:01,140 that syncAndWarnings expects. Changing
        // the formula changes times written out in the tests.
        const qint64 start = 60'000 + i * 4000 + (i * 7919) % 1500 + shift;
        // The first arg fills both places of %1; the timing and the text go in together
        // afterwards, so a percent sign in the text is not taken for a place to fill.
        srt += QStringLiteral("%1\n%2\n%3 %1\n\n")
                   .arg(i + 1)
                   .arg(TimingText(start, start + 2000), QString::fromUtf8(text));
    }
    return srt.toUtf8();
}

// Reads a file back through the project's own loader and returns its lines, without the byte-order
// mark or the line ends. Tests that are about those bytes use ReadBytes instead.
QStringList Loaded(const QString& path)
{
    TPaneLines pane;
    LoadSubtitleFile(path, pane);
    return Lines(pane);
}

}  // namespace

// Qt Test calls the private slots in the order they are declared; a slot whose name ends in _data
// fills the rows for the slot of the same name, which then runs once per row. One object serves
// the whole run, so its temporary folder and the files in it last from the first slot to the last.
class TestCli : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Builds a path in the folder shared by the tests; it creates nothing. A command without -f
    // refuses an output that exists, so a test must use a fresh name, remove the old file or pass
    // -f. The name never.srt is kept for outputs that must not appear: several tests check that it
    // is missing, and one test that left it behind would fail the others.
    QString Out(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    const QString m_srt1 = DataFile("merge-example.srt1.srt");
    const QString m_srt2 = DataFile("merge-example.srt2.srt");

private slots:
    // The expected column names a fixture file, not its content. A string literal streamed into a
    // row becomes a QString, which is why the second column can be given as plain text while the
    // options need an explicit QStringList.
    void merge_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain, default order") << QStringList{} << "merge-example.plain-1-2.srt";
        QTest::newRow("plain 2/1, no renumber")
            << QStringList{"--order", "2/1", "--no-renumber"} << "merge-example.plain-2-1.srt";
        QTest::newRow("colour 1/2, both") << QStringList{"--color1", "--color2"} << "merge-example.colour-1-2-both.srt";
        QTest::newRow("colour 2/1, SRT 1")
            << QStringList{"--order=2/1", "--color1"} << "merge-example.colour-2-1-color1.srt";
        QTest::newRow("inline 1/2") << QStringList{"--inline"} << "merge-example.inline-1-2.srt";
        QTest::newRow("inline 2/1 by time, a colour of its own")
            << QStringList{"--inline", "--order", "2/1", "--pair", "time", "--rgb1", "80FFFF"}
            << "merge-example.inline-2-1-pair-time.srt";
        QTest::newRow("colour 1/2, SRT 2 at the top")
            << QStringList{"--color1", "--color2", "--top2"} << "merge-example.colour-1-2-top2.srt";
        QTest::newRow("SRT 1 moved back 1.5 s, none below zero")
            << QStringList{"--shift1", "-1.5", "-q"} << "merge-example.shift1-minus-1.5.srt";
        QTest::newRow("SRT 2 moved on 0.4 s, leading 2/1")
            << QStringList{"--order", "2/1", "--shift2", "+0.400", "-q"} << "merge-example.shift2-plus-0.4-2-1.srt";
    }
    void merge()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, expected);
        const QString out = Out("merged.srt");
        // The rows share one output name and run without -f, so the file of the row before has to
        // go first or the program would refuse to write.
        QFile::remove(out);
        const TRun run = RunCli(QStringList{"merge", m_srt1, m_srt2, "-o", out} + options);
        // Pairing by time says whose timing it took when the order decided it.
        QCOMPARE(run.err,
                 options.contains(QStringLiteral("time"))
                     ? QStringLiteral("srtpair-cli: timing: SRT2's, as --order 2/1 leads with SRT2; --timing 1 keeps "
                                      "SRT1's\n")
                     : QString());
        QCOMPARE(run.exitCode, 0);
        // A written SRT file starts with the UTF-8 byte-order mark and uses CRLF, with an empty
        // line after the last block too. Loaded hides the mark and the line ends, so they are
        // checked on the raw bytes before the content is compared.
        QVERIFY(ReadBytes(out).startsWith("\xEF\xBB\xBF"));
        QVERIFY(ReadBytes(out).endsWith("\r\n\r\n"));
        QCOMPARE(Loaded(out), FixtureLines(expected.toUtf8().constData()));
    }

    void mergeColors()
    {
        const QString out = Out("rgb.srt");
        // The two colours are given in different spellings, one with a hash and lower case, the
        // other without a hash and in mixed case. Both must come out as a hash and six upper-case
        // digits.
        const TRun run = RunCli(
            {"merge", m_srt1, m_srt2, "-o", out, "--color1", "--color2", "--rgb1", "#ff8000", "--rgb2", "0A0B0c"});
        QCOMPARE(run.exitCode, 0);
        const QStringList lines = Loaded(out);
        // In colour form each language gets a block of its own: number, timing, text, empty line.
        // With the default order SRT 2 comes first, so index 2 is the text of the first block, in
        // the colour of --rgb2, and index 4 + 2 = 6 is the text of the second, in that of --rgb1.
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
        // The first file starts with empty lines and carries the number 5, the second the number
        // 7. Pairing is by number here, so they can meet in one block only if both are renumbered
        // to 1 beforehand.
        fa.write("\n\n5\n00:00:01,000 --> 00:00:02,000\nWhere are\nyou going?\n");
        fb.write("7\n00:00:01,500 --> 00:00:02,500\nKuda\nты?\n");
        // Both files are closed before the program runs: QFile buffers what is written, and the
        // child process could otherwise read a file that is still empty.
        fa.close();
        fb.close();
        const QString out = dir.filePath(QStringLiteral("out.srt"));
        // The merged block takes the timing of SRT 1, which leads. "Where are" and "you going?"
        // come out as one line, while "Kuda" and "ты?" are expected to stay two, although --join2
        // is given as well.
        QCOMPARE(RunCli({"merge", a, b, "-o", out, "--join1", "--join2"}).exitCode, 0);
        QCOMPARE(Loaded(out),
                 (QStringList{"1", "00:00:01,000 --> 00:00:02,000", "Where are you going?", "Kuda",
                              QString::fromUtf8("ты?"), ""}));
    }

    // Compares the two repair commands on their own with the fixtures' before and after pairs.
    // Both the short and the long spelling of the output option are used.
    void renumberAndJoin()
    {
        const QString renumbered = Out("renumbered.srt");
        QCOMPARE(RunCli({"renumber", DataFile("renumber-example.before.srt"), "-o", renumbered}).exitCode, 0);
        QCOMPARE(Loaded(renumbered), FixtureLines("renumber-example.after.srt"));
        const QString joined = Out("joined.srt");
        QCOMPARE(RunCli({"join", DataFile("join-example.before.srt"), "--output", joined}).exitCode, 0);
        QCOMPARE(Loaded(joined), FixtureLines("join-example.after.srt"));
    }

    void cleanText()
    {
        // The source's font tags and hearing-impaired text go from both
        // inputs, whichever way they pair, and from one file repaired.
        const QString a = Out("sdh-a.srt"), b = Out("sdh-b.srt"), out = Out("clean.srt");
        // Block 1 holds nothing but a sound description, so --no-sdh leaves it empty and it must
        // vanish. Only then does "Hi", numbered 2 in the file, become block 1 and meet "Hola" when
        // the pairing is by number. By time the two meet anyway, since both run from 3 s to 4 s,
        // so one expected list serves both pairings.
        WriteBytes(a,
                   "1\n00:00:01,000 --> 00:00:02,000\n[MUSIC]\n\n2\n00:00:03,000 --> 00:00:04,000\n"
                   "<font size=\"65\" color=\"#ebebeb\">JOHN: Hi</font>\n");
        // The tag is in upper case and its value has no quotes; --strip-fonts has to take it off
        // all the same.
        WriteBytes(b, "1\n00:00:03,000 --> 00:00:04,000\n(LAUGHS)\n<FONT color=red>Hola</FONT>\n");
        const QStringList expected{"1", "00:00:03,000 --> 00:00:04,000", "Hi", "Hola", ""};
        for (const char* pair : {"number", "time"}) {
            QCOMPARE(
                RunCli({"merge", a, b, "-o", out, "-f", "-q", "--strip-fonts", "--no-sdh", "--pair", pair}).exitCode,
                0);
            QCOMPARE(Loaded(out), expected);
        }
        // With --no-sdh alone the speaker's name goes from inside the font tag and the tag stays
        // as it was. The next run is the reverse: --strip-fonts alone removes the tags and keeps
        // "(LAUGHS)".
        QCOMPARE(RunCli({"renumber", a, "-o", out, "-f", "--no-sdh"}).exitCode, 0);
        QCOMPARE(Loaded(out),
                 (QStringList{"1", "00:00:03,000 --> 00:00:04,000", "<font size=\"65\" color=\"#ebebeb\">Hi</font>"}));
        QCOMPARE(RunCli({"join", b, "-o", out, "-f", "--strip-fonts"}).exitCode, 0);
        QCOMPARE(Loaded(out), (QStringList{"1", "00:00:03,000 --> 00:00:04,000", "(LAUGHS)", "Hola"}));
    }

    // Without --force an existing output is a failure at work, exit code 1, and its content stays
    // as it was. With -f the same file is replaced. The fixture used for that has nothing to join,
    // so the output equals the input line for line.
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

    // Each row gives an input that cannot be read and the reason the program is to tell. The rows
    // cover a missing file, a missing folder on the way to it, and bytes that are not UTF-8.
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
        // The failure names the program and the file; a file that is not
        // UTF-8 gets the hint of the option that reads it.
        const QString out = Out("never.srt");
        // The row holds the message as text and this compares it with the project's constant. If
        // the constant's wording changes, the row must change too; otherwise the hint is no longer
        // expected and the comparison below fails.
        const bool notUtf8 = message == kDecodeFailure;
        // The bad input is tried as the second file of a merge, as the first, and as the only file
        // of renumber. The hint has to name the encoding option that belongs to that place:
        // --encoding2, --encoding1 or --encoding.
        for (const auto& [args, option] :
             {std::pair{QStringList{"merge", m_srt1, input, "-o", out}, QStringLiteral("--encoding2")},
              std::pair{QStringList{"merge", input, m_srt2, "-o", out}, QStringLiteral("--encoding1")},
              std::pair{QStringList{"renumber", input, "-o", out}, QStringLiteral("--encoding")}}) {
            const TRun run = RunCli(args);
            QCOMPARE(run.exitCode, 1);
            // Both places are filled in one call, so a percent sign followed by a digit in the
            // path would not be filled a second time.
            QString expected = QStringLiteral("srtpair-cli: %1: %2\n").arg(input, message);
            if (notUtf8)
                expected += QStringLiteral("srtpair-cli: hint: the file is not UTF-8; try %1 auto\n").arg(option);
            QCOMPARE(run.err, expected);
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
        // The bad files are given in both orders. Reading side by side means either may fail first
        // in time, yet the message must depend on their position alone. The second run compares
        // only the start of the text, because a hint follows the decoding failure.
        const TRun missingFirst = RunCli({"merge", missing, latin1, "-o", out, "--join1", "--join2"});
        QCOMPARE(missingFirst.exitCode, 1);
        QCOMPARE(missingFirst.err.trimmed(),
                 QStringLiteral("srtpair-cli: %1: The specified file was not found").arg(missing));
        const TRun latin1First = RunCli({"merge", latin1, missing, "-o", out});
        QCOMPARE(latin1First.exitCode, 1);
        QVERIFY(latin1First.err.startsWith(QStringLiteral("srtpair-cli: %1: %2\n").arg(latin1, kDecodeFailure)));
        QVERIFY(!QFile::exists(out));
    }

    // The folder of the output does not exist and the program must not create it. Both join and
    // merge are tried. The expected text ends where the system's own reason begins, so just the
    // beginning is compared.
    void saveFailure()
    {
        const QString out = Out("nofolder/out.srt");
        for (const QStringList& args :
             {QStringList{"join", m_srt1, "-o", out}, QStringList{"merge", m_srt1, m_srt2, "-o", out}}) {
            const TRun run = RunCli(args);
            QCOMPARE(run.exitCode, 1);
            QVERIFY(run.err.startsWith(QStringLiteral("srtpair-cli: %1: Cannot create file \"%1\". ").arg(out)));
        }
    }

    void fullDiskToldWithItsCause()
    {
        // The text users know, then the system's reason.
        if (::geteuid() != 0)
            QSKIP("mounting a small file system needs root");
        // The folder object is declared before the scope guard, so the guard runs first when the
        // test ends: the file system is unmounted before QTemporaryDir removes the folder. In the
        // other order the mount point would still be busy.
        QTemporaryDir dir;
        const QByteArray mountPoint = QFile::encodeName(dir.path());
        if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("cannot mount a tmpfs here");
        const auto unmount = qScopeGuard([&] { ::umount(mountPoint.constData()); });
        const QString big = Out("big-for-disk.srt"), out = dir.filePath(QStringLiteral("out.srt"));
        // The input lies in the shared folder, not on the small disk. Its 3000 blocks take more
        // than 90 bytes each, some 290 kB, so the merged text is well past the 64 kB mounted and
        // the write must fail partway.
        WriteBytes(big, Film(3000, 0, "a line of subtitle text long enough to fill a small disk"));
        const TRun run = RunCli({"merge", big, big, "-o", out, "-q"});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, QStringLiteral("srtpair-cli: %1: Failed to Save Stream: No space left on device\n").arg(out));
        // The failed write must also leave no partial file under the output's name.
        QVERIFY(!QFile::exists(out));
    }

    void pairByTimeOnTheSameTimingIsTheMergeByNumber_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("told");  // why the timing is SRT2's
        // The program tells whose timing it took only when SRT2's was taken without being asked
        // for by --timing. Plain form leads with the first file of the order, and colour form with
        // the second: colour 1/2 leads with SRT2 and says so, colour 2/1 leads with SRT1 and is
        // silent, hence the empty text in the last row.
        QTest::newRow("plain 1/2") << QStringList{} << "";
        QTest::newRow("plain 2/1") << QStringList{"--order", "2/1"} << "--order 2/1";
        QTest::newRow("colour 1/2") << QStringList{"--color1", "--color2"} << "the colour form";
        QTest::newRow("colour 2/1, SRT 2 coloured") << QStringList{"--order", "2/1", "--color2"} << "";
    }
    // The two demo files have the same timing, so pairing by number and pairing by time must give
    // the same file down to the byte. The only difference allowed is the note on standard error.
    void pairByTimeOnTheSameTimingIsTheMergeByNumber()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, told);
        const QString en = DataFile("demo.en.srt"), ru = DataFile("demo.ru.srt");
        const QString byNumber = Out("by-number.srt"), byTime = Out("by-time.srt");
        QCOMPARE(RunCli(QStringList{"merge", en, ru, "-o", byNumber, "-f"} + options).exitCode, 0);
        const TRun run = RunCli(QStringList{"merge", en, ru, "-o", byTime, "-f", "--pair", "time"} + options);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err,
                 told.isEmpty() ? QString()
                                : QStringLiteral("srtpair-cli: timing: SRT2's, as %1 leads with SRT2; --timing 1 "
                                                 "keeps SRT1's\n")
                                      .arg(told));
        QCOMPARE(ReadBytes(byTime), ReadBytes(byNumber));
    }

    void syncAndWarnings()
    {
        // Three inputs stand against lead: late has the same 60 blocks 4 s later, and extra is
        // rewritten several times below. The output name is reused as well, so the successful
        // merges pass -f.
        const QString lead = Out("lead.srt"), late = Out("late.srt"), extra = Out("extra.srt");
        WriteBytes(lead, Film(60, 0, "Hello"));
        WriteBytes(late, Film(60, 4000, "Hola"));
        WriteBytes(extra, Film(63, 0, "Hola"));
        const QString out = Out("synced.srt");

        // By number, the shifted pair meets nowhere; the longer one leaves blocks out.
        TRun run = RunCli({"merge", lead, late, "-o", out, "-f"});
        QCOMPARE(run.exitCode, 0);
        // A block of lead lasts 2 s and its counterpart in late starts 4 s after it, so not one of
        // the 60 pairs overlaps and the share told is 0%.
        QCOMPARE(run.err,
                 QStringLiteral("srtpair-cli: warning: only 0% of the subtitles paired by number overlap in "
                                "time; the files seem timed differently: try --pair time\n"));
        run = RunCli({"merge", lead, extra, "-o", out, "-f"});
        // The first place is for the longer file, the second for the shorter. The text is filled
        // again below with the two names swapped.
        const QString more = QStringLiteral("srtpair-cli: warning: %1 has 3 subtitles more than %2; they stand alone "
                                            "at the end (if the files are timed differently, try --pair time)\n");
        QCOMPARE(run.err, more.arg("SRT2", "SRT1"));
        // The 60 pairs take 5 lines each (number, timing, Hello, Hola, empty line), the three lone
        // blocks 4 each: 300 + 12 = 312, which is 63 * 5 - 3. The first lone block therefore
        // begins at index 60 * 5 = 300.
        QCOMPARE(Loaded(out).size(), 63 * 5 - 3);  // the three stand alone
        QCOMPARE(Loaded(out).mid(60 * 5, 3), (QStringList{"61", "00:05:01,140 --> 00:05:03,140", "Hola 61"}));
        // Whichever leads (in colour form SRT 1 follows), the longer file is named.
        for (const char* join : {"--join1", "--join2"}) {
            run = RunCli({"merge", lead, extra, "-o", out, "-f", "--color1", join});
            QCOMPARE(run.err, more.arg("SRT2", "SRT1"));
            run = RunCli({"merge", extra, lead, "-o", out, "-f", "--color1", join});
            QCOMPARE(run.err, more.arg("SRT1", "SRT2"));
        }
        // One block too many instead of three checks the singular wording of the same warning.
        WriteBytes(extra, Film(61, 0, "Hola"));
        QCOMPARE(RunCli({"merge", extra, lead, "-o", out, "-f"}).err,
                 QStringLiteral("srtpair-cli: warning: SRT1 has 1 subtitle more than SRT2; it stands alone "
                                "at the end (if the files are timed differently, try --pair time)\n"));
        // From some point on, the pairs by number part ways.
        QByteArray parted = Film(40, 0, "Hola");
        // Takes blocks 41 to 70 of the shifted film by cutting off its first 40. The cut is by
        // byte length, which works because a timing line has the same width whatever the shift.
        // Blocks 1 to 40 agree with lead, and pairs 41 to 60 are 4 s apart, the 20 of 60 in the
        // message.
        parted += Film(70, 4000, "Hola").mid(Film(40, 4000, "Hola").size());
        WriteBytes(extra, parted);
        run = RunCli({"merge", lead, extra, "-o", out, "-f"});
        // Only the beginning is compared: this file also has 70 blocks against lead's 60. The
        // whole text is shown when the check fails.
        QVERIFY2(run.err.startsWith(QStringLiteral("srtpair-cli: warning: from 00:03:32 on, 20 of the 60 "
                                                   "subtitles paired by number do not overlap in time: try "
                                                   "--pair time\n")),
                 qPrintable(run.err));
        QCOMPARE(RunCli({"merge", lead, late, "-o", out, "-f", "-q"}).err, QString());

        run = RunCli({"merge", lead, late, "-o", out, "-f", "--pair", "time", "--sync"});
        QCOMPARE(run.exitCode, 0);
        // The sign is that of the correction, not of the delay: SRT2 runs 4 s late, so it is moved
        // by -4.000 s onto SRT1's timing.
        QCOMPARE(run.err, QStringLiteral("srtpair-cli: sync: SRT2 shifted by -4.000 s\n"));
        // Synced, each Hello has its own Hola.
        const QStringList lines = Loaded(out);
        QCOMPARE(lines.mid(0, 5), (QStringList{"1", "00:01:00,000 --> 00:01:02,000", "Hello 1", "Hola 1", ""}));
        // All 60 pairs are complete now, 60 * 5 lines, so no block was left to stand alone at
        // either end.
        QCOMPARE(lines.size(), 60 * 5);
        // A file merged with itself gives a warning but still succeeds, and the sync reports that
        // there is nothing to shift.
        run = RunCli({"merge", lead, lead, "-o", out, "-f", "--pair", "time", "--sync"});
        QCOMPARE(run.err,
                 QStringLiteral("srtpair-cli: warning: SRT1 and SRT2 are the same file\nsrtpair-cli: sync: none\n"));

        // Colour form 1/2 writes SRT2 first under its own timing, unless
        // --timing names SRT1's: SRT2 is then synced onto it.
        run = RunCli({"merge", lead, late, "-o", out, "-f", "--pair", "time", "--sync", "--color1", "--color2"});
        QCOMPARE(run.err,
                 QStringLiteral("srtpair-cli: timing: SRT2's, as the colour form leads with SRT2; --timing 1 "
                                "keeps SRT1's\nsrtpair-cli: sync: SRT1 shifted by +4.000 s\n"));
        QCOMPARE(Loaded(out).mid(0, 3),
                 (QStringList{"1", "00:01:04,000 --> 00:01:06,000", "<font color=\"#FFFFFF\">Hola 1</font>"}));
        run = RunCli({"merge", lead, late, "-o", out, "-f", "--pair", "time", "--sync", "--color1", "--color2",
                      "--timing", "1"});
        // With --timing given, the choice was the user's and the note about timing is gone. The
        // first eight lines are two blocks of the colour form, 4 lines each, which share SRT1's
        // timing.
        QCOMPARE(run.err, QStringLiteral("srtpair-cli: sync: SRT2 shifted by -4.000 s\n"));
        QCOMPARE(Loaded(out).mid(0, 8),
                 (QStringList{"1", "00:01:00,000 --> 00:01:02,000", "<font color=\"#FFFFFF\">Hola 1</font>", "", "2",
                              "00:01:00,000 --> 00:01:02,000", "<font color=\"#FFFF80\">Hello 1</font>", ""}));
        // Plain form, SRT1 first, under SRT2's timing.
        run = RunCli({"merge", lead, late, "-o", out, "-f", "--pair", "time", "--sync", "--timing", "2"});
        QCOMPARE(run.err, QStringLiteral("srtpair-cli: sync: SRT1 shifted by +4.000 s\n"));
        QCOMPARE(Loaded(out).mid(0, 4), (QStringList{"1", "00:01:04,000 --> 00:01:06,000", "Hello 1", "Hola 1"}));
        // --timing needs a pairing that is not by number, and its value must be 1 or 2. Both
        // mistakes are wrong usage, exit code 2, even though the files themselves are good.
        QCOMPARE(RunCli({"merge", lead, late, "-o", out, "-f", "--timing", "2"}).exitCode, 2);
        QCOMPARE(RunCli({"merge", lead, late, "-o", out, "-f", "--pair", "time", "--timing", "3"}).exitCode, 2);

        // Pairing by time without sync on files far apart suggests it.
        WriteBytes(extra, Film(60, 10'000'000, "Hola"));
        run = RunCli({"merge", lead, extra, "-o", out, "-f", "--pair", "time"});
        QCOMPARE(run.err,
                 QStringLiteral("srtpair-cli: hint: 60 of 60 subtitles of SRT2 overlap none of SRT1; if "
                                "one file is shifted, try --sync\n"));
        // Quiet mode, in its short and long spelling, silences the hints as well as the notes on
        // timing and sync.
        QCOMPARE(RunCli({"merge", lead, extra, "-o", out, "-f", "--pair", "time", "-q"}).err, QString());
        QCOMPARE(RunCli({"merge", lead, late, "-o", out, "-f", "--pair", "time", "--sync", "--quiet"}).err, QString());
    }

    void encodings_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("encoding");
        // A row's last column has three meanings, told apart by its form: a path ending in .srt is
        // a file to compare with, a text with a question mark is the expected first subtitle line,
        // and the rest is a failure message. A new row with a sample text lacking a question mark
        // would be taken for a failure.
        QTest::addColumn<QString>("sameAs");  // the UTF-8 file it reads as, or the failure told
        const QString russian = DataFile("utf8-dialogue.srt");
        QTest::newRow("cp1251 by name") << "cp1251-dialogue.srt"
                                        << "windows-1251" << russian;
        QTest::newRow("cp1251 by its other name") << "cp1251-dialogue.srt"
                                                  << "cp1251" << russian;
        QTest::newRow("cp1251 detected") << "cp1251-dialogue.srt"
                                         << "auto" << russian;
        QTest::newRow("UTF-16 BE by its mark") << "utf16be-bom-dialogue.srt"
                                               << "auto" << russian;
        QTest::newRow("UTF-16 by name") << "utf16be-bom-dialogue.srt"
                                        << "utf-16" << russian;
        QTest::newRow("UTF-8 detected") << "utf8-dialogue.srt"
                                        << "auto" << russian;
        QTest::newRow("cp1252 detected") << "cp1252-dialogue.srt"
                                         << "auto"
                                         << "Où étais-tu toute la soirée ?";
        QTest::newRow("UTF-16 cut off") << "utf16le-odd-length.srt"
                                        << "auto" << kDecodeFailure;
        QTest::newRow("UTF-8 asked, cp1251 given") << "cp1251-dialogue.srt"
                                                   << "utf-8" << kDecodeFailure;
        QTest::newRow("a mark on ill-formed UTF-8") << "bom-then-latin1.srt"
                                                    << "auto" << kDecodeFailure;
    }
    void encodings()
    {
        QFETCH(QString, file);
        QFETCH(QString, encoding);
        QFETCH(QString, sameAs);
        const QString out = Out("decoded.srt");
        QFile::remove(out);
        const TRun run = RunCli({"renumber", DataFile(file.toUtf8().constData()), "-o", out, "--encoding", encoding});
        if (!sameAs.endsWith(u".srt") && !sameAs.contains(u'?')) {
            QCOMPARE(run.exitCode, 1);
            // Just the first line is compared, because the hint may follow on the second. Whether
            // it does is checked next: it appears when the file was asked to be read as UTF-8, and
            // not for auto, where trying auto again would be no help.
            QCOMPARE(run.err.split(u'\n').first(),
                     QStringLiteral("srtpair-cli: %1: %2").arg(DataFile(file.toUtf8().constData()), sameAs));
            // The hint is for a file read as UTF-8 only.
            QCOMPARE(run.err.contains(QStringLiteral("hint")), encoding == u"utf-8");
            QVERIFY(!QFile::exists(out));
            return;
        }
        QCOMPARE(run.exitCode, 0);
        // The output has passed through renumber but the reference file has not, so this holds
        // only for a reference whose blocks are already numbered in order.
        if (sameAs.endsWith(u".srt"))
            QCOMPARE(Loaded(out), Loaded(sameAs));
        else
            QCOMPARE(Loaded(out).at(2), sameAs);
    }

    void encodingsOfMerge()
    {
        const QString out = Out("merged-encodings.srt");
        const TRun run = RunCli({"merge", DataFile("utf8-dialogue.srt"), DataFile("cp1251-dialogue.srt"), "-o", out,
                                 "--encoding2", "auto"});
        QCOMPARE(run.exitCode, 0);
        const QStringList lines = Loaded(out);
        // Both inputs hold the same dialogue in different encodings, so the two languages' lines
        // of the first pair must be identical. Index 2 and 3 are the first texts after number and
        // timing.
        QCOMPARE(lines.at(2), lines.at(3));

        const QString noise = Out("noise.srt");
        // Bytes for which no encoding is expected to be found. They are given first as SRT2 and
        // then as SRT1, once by number and once by time, and the message must name the option of
        // that input.
        WriteBytes(noise, "\x81\x82\x83\xFE\xFE");
        TRun failed = RunCli({"merge", DataFile("utf8-dialogue.srt"), noise, "-o", out, "-f", "--encoding2", "auto"});
        QCOMPARE(failed.exitCode, 1);
        QCOMPARE(
            failed.err.trimmed(),
            QStringLiteral("srtpair-cli: %1: Cannot detect the encoding of \"%1\"; give --encoding2 NAME").arg(noise));
        failed = RunCli(
            {"merge", noise, DataFile("utf8-dialogue.srt"), "-o", out, "-f", "--encoding1", "auto", "--pair", "time"});
        QCOMPARE(
            failed.err.trimmed(),
            QStringLiteral("srtpair-cli: %1: Cannot detect the encoding of \"%1\"; give --encoding1 NAME").arg(noise));
    }

    void namesAndNodes()
    {
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path());
        // A name whose bytes are not UTF-8, as input and as output: the shell
        // hands the bytes on, and so must the program.
        const QByteArray input = folder + "/c\xE9.srt";
        const QByteArray output = folder + "/o\xE9.srt";
        {
            QFile source(m_srt1);
            QVERIFY(source.open(QIODevice::ReadOnly));
            const QByteArray bytes = source.readAll();
            FILE* file = std::fopen(input.constData(), "wb");
            QVERIFY(file);
            QCOMPARE(std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file), size_t(bytes.size()));
            std::fclose(file);
        }
        QProcess shell;
        shell.setProgram(QStringLiteral("/bin/sh"));
        // QProcess takes its arguments as QString, so the names are built inside the shell: octal
        // 351 is the byte E9. The program's path arrives as $0 and the second input as $1. The
        // names are relative, so the working directory set below matters, and exec makes the exit
        // code seen here the program's own.
        shell.setArguments({"-c", "exec \"$0\" merge \"$(printf 'c\\351.srt')\" \"$1\" -o \"$(printf 'o\\351.srt')\"",
                            QStringLiteral(SRTPAIR_CLI), m_srt2});
        shell.setWorkingDirectory(dir.path());
        shell.start();
        QVERIFY(shell.waitForFinished(60000));
        QCOMPARE(shell.exitCode(), 0);
        struct stat info {};
        QCOMPARE(::stat(output.constData(), &info), 0);
        // More than the three bytes of the byte-order mark, so some text was written after it.
        QVERIFY(info.st_size > 3);

        // A long name is replaced as it was created.
        const QString longName = dir.filePath(QString(250, u'n'));
        QCOMPARE(RunCli({"merge", m_srt1, m_srt2, "-o", longName}).exitCode, 0);
        QCOMPARE(RunCli({"merge", m_srt1, m_srt2, "-o", longName, "--force"}).exitCode, 0);

        // A FIFO is no file to write: refused and left as it is, --force or not.
        const QString fifo = dir.filePath(QStringLiteral("fifo.srt"));
        // Opening a FIFO for writing blocks until somebody reads it, so a program that tried would
        // hang and RunCli would return -1 after its time limit. The check after the run makes sure
        // that the node was not replaced by a regular file either.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
        const TRun refused = RunCli({"merge", m_srt1, m_srt2, "-o", fifo, "--force"});
        QCOMPARE(refused.exitCode, 1);
        QCOMPARE(refused.err.trimmed(),
                 QStringLiteral("srtpair-cli: %1: Cannot create file \"%1\". Not a regular file").arg(fifo));
        QCOMPARE(::stat(QFile::encodeName(fifo).constData(), &info), 0);
        QVERIFY(S_ISFIFO(info.st_mode));

        // A link to a missing file counts as an existing output.
        const QString link = dir.filePath(QStringLiteral("l.srt")), target = dir.filePath(QStringLiteral("t.srt"));
        // The link is made while its target is missing. Without --force the program must refuse
        // and must not create the target through the link. With --force the text goes into the
        // target and the link remains a link.
        QVERIFY(QFile::link(target, link));
        const TRun dangling = RunCli({"merge", m_srt1, m_srt2, "-o", link});
        QCOMPARE(dangling.exitCode, 1);
        QCOMPARE(dangling.err.trimmed(),
                 QStringLiteral("srtpair-cli: \"%1\" exists; use --force to overwrite it").arg(link));
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(RunCli({"merge", m_srt1, m_srt2, "-o", link, "--force"}).exitCode, 0);
        QVERIFY(QFileInfo(target).isFile() && QFileInfo(link).isSymLink());
    }

    void outOfMemory()
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        QSKIP("a sanitizer's shadow memory does not fit under a memory limit");
#else
        // Out of memory, whatever the step, the program says so and writes nothing.
        const QString input = Out("large.srt");
        QByteArray bytes;
        // Some 76 bytes a block make an input of about 4.5 MB, given twice to the merge. The
        // blocks all have the same times, which does not matter as just the memory needed counts
        // here.
        for (int i = 0; i < 60'000; ++i)
            bytes += QByteArray::number(i + 1) +
                "\n00:00:01,000 --> 00:00:02,000\nA line of some forty characters or so.\n\n";
        QVERIFY(WriteBytes(input, bytes));
        const QString out = Out("never-large.srt");
        for (const QStringList& extra : {QStringList{}, QStringList{"--pair", "time", "--sync"}}) {
            QProcess process;
            // The modifier runs in the child between fork and exec, so the limit falls on the
            // program and not on the test. The limit must stay between two bounds: enough address
            // space for the program to start with its libraries, but too little to finish the
            // merge. A change in the program's memory use may call for another number or a larger
            // input.
            process.setChildProcessModifier([] {
                const rlimit limit{70'000'000, 70'000'000};
                ::setrlimit(RLIMIT_AS, &limit);
            });
            process.start(QStringLiteral(SRTPAIR_CLI), QStringList{"merge", input, input, "-o", out, "-q"} + extra);
            QVERIFY(process.waitForFinished(60000));
            // A normal exit shows that the failed allocation was handled: an uncaught exception
            // would abort the process and be reported as a crash.
            QCOMPARE(process.exitStatus(), QProcess::NormalExit);
            QCOMPARE(process.exitCode(), 1);
            QCOMPARE(QString::fromUtf8(process.readAllStandardError()).trimmed(),
                     QStringLiteral("srtpair-cli: out of memory"));
            QVERIFY(!QFileInfo::exists(out));
        }
#endif
    }

    void pipes()
    {
        // Standard input in, standard output out: the same bytes as the files' way.
        const QString expected = Out("piped-expected.srt");
        for (const QStringList& extra : {QStringList{}, QStringList{"--pair", "time"}, QStringList{"--color1"}}) {
            QCOMPARE(RunCli(QStringList{"merge", m_srt1, m_srt2, "-o", expected, "-f"} + extra).exitCode, 0);
            QProcess process;
            // The second input comes from standard input and the result goes to standard output.
            // The write channel must be closed after the data, or the program would wait for more.
            process.start(QStringLiteral(SRTPAIR_CLI), QStringList{"merge", m_srt1, "-", "-o", "-"} + extra);
            QVERIFY(process.waitForStarted());
            process.write(ReadBytes(m_srt2));
            process.closeWriteChannel();
            QVERIFY(process.waitForFinished(60000));
            QCOMPARE(process.exitCode(), 0);
            // Raw bytes are compared here, so the byte-order mark and the CRLF line ends must be
            // the same on standard output as in a file.
            QCOMPARE(process.readAllStandardOutput(), ReadBytes(expected));
        }
        QProcess renumber;
        renumber.start(QStringLiteral(SRTPAIR_CLI), {"renumber", "-", "-o", "-"});
        QVERIFY(renumber.waitForStarted());
        renumber.write(ReadBytes(DataFile("renumber-example.before.srt")));
        renumber.closeWriteChannel();
        QVERIFY(renumber.waitForFinished(60000));
        QCOMPARE(renumber.exitCode(), 0);
        const QString piped = Out("piped.srt");
        WriteBytes(piped, renumber.readAllStandardOutput());
        QCOMPARE(Loaded(piped), FixtureLines("renumber-example.after.srt"));

        // Only one input can be standard input; a failed write is a failure.
        QCOMPARE(RunCli({"merge", "-", "-", "-o", "-"}).exitCode, 2);
        QProcess full;
        // Every write to /dev/full fails as if the disk were full, so an exit code of 0 would mean
        // that the program did not look at the result of writing to standard output. The system's
        // reason follows the prefix compared below.
        full.setStandardOutputFile(QStringLiteral("/dev/full"));
        full.start(QStringLiteral(SRTPAIR_CLI), {"join", m_srt1, "-o", "-"});
        QVERIFY(full.waitForFinished(60000));
        QCOMPARE(full.exitCode(), 1);
        QVERIFY(QString::fromUtf8(full.readAllStandardError())
                    .startsWith(QStringLiteral("srtpair-cli: standard output: ")));
    }

    void mergeDir()
    {
        // Pairs by episode whatever the tag's form, else by the name up to
        // its first dot; tells what became of each, and fails when any
        // pair failed or had no partner.
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("en")) && QDir(dir.path()).mkpath(QStringLiteral("ru")));
        // A failed QVERIFY inside a lambda returns from the lambda only. The test goes on and is
        // still marked as failed, so later failures may just follow from a file that was not
        // written.
        const auto put = [&](const QString& name, const QString& from) {
            QVERIFY(WriteBytes(dir.filePath(name), ReadBytes(from)));
        };
        // The folders give one of each outcome. S01E02 and 1x02 are the same episode in two
        // notations and merge, Film pairs by name but its second file is not UTF-8, and S01E03 has
        // no counterpart. The notes.txt file is no subtitle and must not show up in the report.
        put(QStringLiteral("en/Show.S01E02.en.srt"), m_srt1);
        put(QStringLiteral("ru/Show.1x02.ru.srt"), m_srt2);
        put(QStringLiteral("en/Film.en.srt"), m_srt1);
        put(QStringLiteral("ru/Film.ru.srt"), DataFile("latin1-cafe.srt"));
        put(QStringLiteral("en/Show.S01E03.en.srt"), m_srt1);
        put(QStringLiteral("ru/notes.txt"), m_srt2);
        // Neither out nor out/en-ru exists; the command has to make both levels.
        const QString out = dir.filePath(QStringLiteral("out/en-ru"));
        const TRun run = RunCli({"merge-dir", dir.filePath("en"), dir.filePath("ru"), "-o", out, "-q"});
        QCOMPARE(run.exitCode, 1);
        // The order of the report is compared too. The merged file takes the first file's name
        // with both language tags joined, en-ru. The failure and its hint stand on one line, so
        // that each file's outcome keeps to a line.
        QCOMPARE(
            run.out.split(u'\n', Qt::SkipEmptyParts),
            (QStringList{
                QStringLiteral("failed: Film.en.srt + Film.ru.srt: %1: %2; hint: the file is not UTF-8; "
                               "try --encoding2 auto")
                    .arg(dir.filePath("ru/Film.ru.srt"), kDecodeFailure),
                QStringLiteral("merged: Show.S01E02.en.srt + Show.1x02.ru.srt -> %1/Show.S01E02.en-ru.srt").arg(out),
                QStringLiteral("no partner: %1").arg(dir.filePath("en/Show.S01E03.en.srt"))}));
        QCOMPARE(Loaded(out + QStringLiteral("/Show.S01E02.en-ru.srt")), FixtureLines("merge-example.plain-1-2.srt"));
        QVERIFY(!QFileInfo::exists(out + QStringLiteral("/Film.en.srt")));

        // An output that exists is refused per file, unless --force.
        const TRun again =
            RunCli({"merge-dir", dir.filePath("en"), dir.filePath("ru"), "-o", out, "-q", "--encoding2", "auto"});
        QVERIFY(again.out.contains(QStringLiteral("merged: Film.en.srt + Film.ru.srt")));
        QVERIFY(again.out.contains(
            QStringLiteral("failed: Show.S01E02.en.srt + Show.1x02.ru.srt: \"%1/Show.S01E02.en-ru.srt\" exists")
                .arg(out)));
        QCOMPARE(RunCli({"merge-dir", dir.filePath("en"), dir.filePath("ru"), "-o", "-"}).exitCode, 2);
    }

    void mergeDirFromOneFolder()
    {
        // Two languages of each episode in one folder pair by their tags;
        // the same folder twice without them would pair every file with itself.
        QTemporaryDir dir;
        const QString mixed = dir.filePath(QStringLiteral("mixed"));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("mixed")));
        QVERIFY(QFile::link(mixed, dir.filePath(QStringLiteral("link"))));
        // The four files differ in how their tags are written: EN in upper case, and zh-Hans with
        // a part after the language.
        for (const char* name : {"Show.S01E01.en.srt", "Show.S01E02.EN.srt"})
            QVERIFY(WriteBytes(mixed + u'/' + QString::fromUtf8(name), ReadBytes(m_srt1)));
        for (const char* name : {"Show.S01E01.zh.srt", "Show.S01E02.zh-Hans.srt"})
            QVERIFY(WriteBytes(mixed + u'/' + QString::fromUtf8(name), ReadBytes(m_srt2)));
        const QString out = dir.filePath(QStringLiteral("out"));
        TRun run = RunCli({"merge-dir", mixed, mixed, "-o", out, "-q", "--lang1", "en", "--lang2", "zh"});
        // EN matches --lang1 en whatever its case, but zh does not take in zh-Hans, so S01E02 has
        // no partner and the run fails with 1 although S01E01 was merged.
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(
            run.out.split(u'\n', Qt::SkipEmptyParts),
            (QStringList{
                QStringLiteral("merged: Show.S01E01.en.srt + Show.S01E01.zh.srt -> %1/Show.S01E01.en-zh.srt").arg(out),
                QStringLiteral("no partner: %1/Show.S01E02.EN.srt").arg(mixed)}));
        QCOMPARE(Loaded(out + QStringLiteral("/Show.S01E01.en-zh.srt")), FixtureLines("merge-example.plain-1-2.srt"));
        run = RunCli({"merge-dir", mixed, mixed, "-o", out, "-q", "-f", "--lang1", "en", "--lang2", "zh-hans"});
        QCOMPARE(run.exitCode, 1);  // S01E01 has no zh-Hans
        // The option was given as zh-hans, but the output's name uses the tags as the files spell
        // them: EN-zh-Hans.
        QVERIFY2(run.out.contains(QStringLiteral("-> %1/Show.S01E02.EN-zh-Hans.srt").arg(out)), qPrintable(run.out));
        // The symbolic link leads to the same folder under another name, so comparing the two
        // paths as text would not be enough.
        for (const QString& second : {mixed, dir.filePath(QStringLiteral("link"))}) {
            run = RunCli({"merge-dir", mixed, second, "-o", dir.filePath(QStringLiteral("none"))});
            QCOMPARE(run.exitCode, 2);
            QVERIFY(run.err.startsWith(
                QStringLiteral("srtpair-cli: DIR1 and DIR2 are the same folder; give --lang1 and --lang2\n")));
        }
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("none"))));
        // The two language options go together and belong to merge-dir: one without the other, or
        // both on a plain merge, is wrong usage.
        QCOMPARE(RunCli({"merge-dir", mixed, mixed, "-o", out, "--lang1", "en"}).exitCode, 2);
        QCOMPARE(RunCli({"merge", m_srt1, m_srt2, "-o", out, "--lang1", "en", "--lang2", "zh"}).exitCode, 2);
    }

    void readRight_data()
    {
        // Each input is read as it is meant and no line of it is lost; a
        // stdout of "|"-joined lines (without the mark and the CRs).
        QTest::addColumn<QByteArray>("srt1");
        QTest::addColumn<QByteArray>("srt2");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");  // its first line
        // A plain two-block file used as the partner of several rows, so that a line lost from the
        // other input shows up in the expected text.
        const QByteArray two = "1\n00:00:01,000 --> 00:00:02,000\nuno\n\n2\n00:00:03,000 --> 00:00:04,000\ndos\n";
        QTest::newRow("credit and a malformed block kept by time")
            << QByteArray("Subtitles by XYZ\n\n1\n00:00:01:000 --> 00:00:02:000\nFIRST\n\n2\n00:00:03,000 --> "
                          "00:00:04,000\nA two\n")
            << two << QStringList{"--pair", "time"} << 0
            << "1|00:00:01,000 --> 00:00:02,000|uno||2|00:00:03,000 --> 00:00:04,000|Subtitles by XYZ|1|"
               "00:00:01:000 --> 00:00:02:000|FIRST|A two|dos|"
            << "srtpair-cli: warning: SRT1: 1 line looks like a timing line but is not one (line 4); its block was "
               "kept as text";
        // Block 2 of SRT2 has an arrow with one dash. Its timing line is not usable, and the
        // blocks after it no longer meet their partners by number: "Tres" and "Three" end up in
        // blocks of their own, although their times are equal.
        QTest::newRow("a broken timing line: the blocks after it stand alone, told")
            << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nUno\n\n2\n00:00:03,000 --> 00:00:04,000\nDos\n\n3\n"
                          "00:00:05,000 --> 00:00:06,000\nTres\n")
            << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nOne\n\n2\n00:00:03,000 -> 00:00:04,000\nTwo\n\n3\n"
                          "00:00:05,000 --> 00:00:06,000\nThree\n")
            << QStringList{} << 0
            << "1|00:00:01,000 --> 00:00:02,000|Uno|One||2|00:00:03,000 --> 00:00:04,000|Dos|Two||3|00:00:05,000 --> "
               "00:00:06,000|Tres||4|00:00:05,000 --> 00:00:06,000|Three|"
            << "srtpair-cli: warning: SRT2: 1 line looks like a timing line but is not one (line 6); its block was "
               "kept as text";
        // Two marks in a row: if just the first were skipped, the second would stick to the block
        // number. The literal is split after the mark because the digit 1 would otherwise be read
        // as part of the hexadecimal escape.
        QTest::newRow("a double byte-order mark paired by time")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                          "1\n00:00:01,000 --> 00:00:02,000\nuna\n")
            << two << QStringList{"--pair", "time", "-q"} << 0
            << "1|00:00:01,000 --> 00:00:02,000|una|uno||2|00:00:03,000 --> 00:00:04,000|dos|"
            << "";
        // The two blocks overlap by half a second, from 1.5 s to 2 s, so they pair by time. Their
        // timings differ, so the output shows whose was taken.
        const QByteArray una = "1\n00:00:01,000 --> 00:00:02,000\nuno\n",
                         one = "1\n00:00:01,500 --> 00:00:02,500\none\n";
        QTest::newRow("the colour form's timing told")
            << una << one << QStringList{"--pair", "time", "--color1"} << 0
            << "1|00:00:01,500 --> 00:00:02,500|one||2|00:00:01,500 --> 00:00:02,500|<font "
               "color=\"#FFFF80\">uno</font>|"
            << "srtpair-cli: timing: SRT2's, as the colour form leads with SRT2; --timing 1 keeps SRT1's";
        QTest::newRow("the order's timing told")
            << una << one << QStringList{"--sync", "--order", "2/1"} << 0 << "1|00:00:01,500 --> 00:00:02,500|one|uno|"
            << "srtpair-cli: timing: SRT2's, as --order 2/1 leads with SRT2; "
               "--timing 1 keeps SRT1's";
        QTest::newRow("no timing line at all")
            << QByteArray("just\ntext\n") << two << QStringList{"--pair", "time"} << 0
            << "1|00:00:01,000 --> 00:00:02,000|uno||2|00:00:03,000 --> "
               "00:00:04,000|dos|"
            << "srtpair-cli: warning: SRT1 has no readable timing line: its 2 lines "
               "of text were not written";
        // The second block's 99 minutes and 99 seconds add up to more than 1000 hours, past the
        // latest time that the program writes, 999:59:59,999.
        const QByteArray late =
            "1\n999:59:59,000 --> 999:59:59,999\nlate\n\n2\n999:99:99,999 --> 999:99:99,999\nlast\n";
        // Moving on by 1 ms pushes three of the four times past the limit: the end of the first
        // block and both times of the second. The start of the first, 999:59:59,000, becomes
        // 999:59:59,001 and still fits, which is why the warning says 3.
        QTest::newRow("times past 999 h written as the latest")
            << QByteArray() << late << QStringList{"--pair", "time", "--shift2", "+0.001"} << 0
            << "1|999:59:59,001 --> 999:59:59,999|late||2|"
               "999:59:59,999 --> 999:59:59,999|last|"
            << "srtpair-cli: warning: SRT2: 3 times past "
               "999:59:59,999 were written as 999:59:59,999";
        // The limit is applied on reading, before the shift: 999:99:99,999 is first taken as
        // 999:59:59,999 and then moved back to 999:59:59,998. No time is past the limit when
        // written, so there is no warning.
        QTest::newRow("a time past 999 h read as the latest")
            << QByteArray() << late << QStringList{"--pair", "time", "--shift2", "-0.001"} << 0
            << "1|999:59:58,999 --> 999:59:59,998|late||2|"
               "999:59:59,998 --> 999:59:59,998|last|"
            << "";
        const QString privet = QString::fromUtf8("Привет, мир");
        const QByteArray dialogue = QStringLiteral("1\r\n00:00:01,000 --> 00:00:02,000\r\n%1\r\n").arg(privet).toUtf8();
        // Turns the same dialogue into another encoding. QStringEncoder writes no byte-order mark
        // unless told to, so the detection has only the bytes to go by.
        const auto encoded = [&](QStringConverter::Encoding encoding) {
            return QByteArray(QStringEncoder(encoding)(QString::fromUtf8(dialogue)));
        };
        const QString read = "1|00:00:01,000 --> 00:00:02,000|" + privet + "|";
        for (const auto& [name, encoding] :
             {std::pair{"UTF-16LE", QStringConverter::Utf16LE}, std::pair{"UTF-16BE", QStringConverter::Utf16BE},
              std::pair{"UTF-32LE", QStringConverter::Utf32LE}, std::pair{"UTF-32BE", QStringConverter::Utf32BE}})
            QTest::newRow(qPrintable(QStringLiteral("%1 without a mark detected").arg(name)))
                << encoded(encoding) << QByteArray() << QStringList{"--encoding1", "auto", "-q"} << 0 << read << "";
        // The two NUL bytes go in at offset 3, right after "1" and its line end, in front of the
        // timing line. The text must read as if they were not there, and so few of them must not
        // pass for UTF-16. The dialogue is copied first because insert changes the array it is
        // called on.
        QTest::newRow("UTF-8 with a few NULs stays UTF-8")
            << QByteArray(dialogue).insert(3, QByteArray(2, char(0))) << QByteArray()
            << QStringList{"--encoding1", "auto", "-q"} << 0 << read << "";
        for (const char* name : {"UTF_8", "u_t_f_8", "UTF 8"})
            QTest::newRow(qPrintable(QStringLiteral("%1 is strict UTF-8").arg(name)))
                << dialogue << QByteArray() << QStringList{"--encoding1", name, "-q"} << 0 << read << "";
        QTest::newRow("locale is no encoding")
            << dialogue << QByteArray() << QStringList{"--encoding1", "locale"} << 2 << ""
            << "srtpair-cli: --encoding1: unknown encoding \"locale\"";
        // The bytes ED A0 80 encode U+D800, half of a surrogate pair without its other half. It
        // cannot be written as UTF-8, so the run fails. The "A" in the expected message stands for
        // the first input's path, which readRight fills in.
        QTest::newRow("an unpaired surrogate from a decoder")
            << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n\xED\xA0\x80\n") << QByteArray()
            << QStringList{"--encoding1", "cesu-8"} << 1 << ""
            << "srtpair-cli: A: No mapping for the Unicode character exists in the target multi-byte code page";
        QTest::newRow("an option as a value") << dialogue << QByteArray() << QStringList{"-o", "-o"} << 2 << ""
                                              << "srtpair-cli: --output takes a value, not the option \"-o\"";
    }
    void readRight()
    {
        QFETCH(QByteArray, srt1);
        QFETCH(QByteArray, srt2);
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const QString a = Out("read-a.srt"), b = Out("read-b.srt");
        WriteBytes(a, srt1);
        WriteBytes(b, srt2);
        const TRun run = RunCli(QStringList{"merge", a, b, "-o", "-"} + options);
        QCOMPARE(run.exitCode, exitCode);
        QString lines = run.out;
        lines.remove(QChar(0xFEFF)).remove(u'\r');
        // Every line of the output, including the empty one after the last block, ends with a line
        // break, so splitting gives one empty piece too many and the last bar is cut off. A single
        // block becomes number, timing, text and a closing bar. Nothing is cut from an empty
        // output, since chopped must not be asked for more than there is.
        QCOMPARE(lines.split(u'\n').join(u'|').chopped(lines.isEmpty() ? 0 : 1), out);
        // Just the first line of the errors is compared. The replacement works on any "A: " in the
        // expected text, so a new row must not use those characters for something else.
        QCOMPARE(run.err.section(u'\n', 0, 0), QString(err).replace(QStringLiteral("A: "), a + QStringLiteral(": ")));
    }

    void inputsPastAnyPane()
    {
        // Refused before they are held whole, whatever their encoding.
        const QString big = Out("big-cp1251.srt");
        QFile file(big);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A line is 100 bytes, and 410,000 of them make 41,000,000 characters in a one-byte
        // encoding, four times the limit. The byte E0 is not ASCII, so the file cannot be mistaken
        // for plain text or UTF-8.
        const QByteArray line = QByteArray(99, '\xE0') + '\n';
        for (int k = 0; k < 410'000; ++k)
            file.write(line);
        file.close();
        for (const char* encoding : {"windows-1251", "auto"}) {
            const TRun run = RunCli({"renumber", big, "-o", "-", "--encoding", encoding});
            QCOMPARE(run.exitCode, 1);
            // The message says "more than" and gives no exact count, because the program stops
            // reading before it knows the length. The UTF-8 file at the end of this test does get
            // its exact count.
            QCOMPARE(run.err,
                     QStringLiteral("srtpair-cli: %1: more than 10,000,000 characters; a subtitle file may hold at "
                                    "most 10,000,000\n")
                         .arg(big));
        }
        QProcess process;
        process.start(QStringLiteral(SRTPAIR_CLI), {"renumber", "-", "-o", "-"});
        QVERIFY(process.waitForStarted());
        const QByteArray chunk(1 << 20, 'y');
        // Offers up to 60 MiB in pieces and stops as soon as the program has ended. The write
        // channel is deliberately left open: the program must refuse by itself once the limit is
        // passed, without waiting for the end of its input.
        for (int k = 0; k < 60 && process.state() == QProcess::Running; ++k) {
            process.write(chunk);
            process.waitForBytesWritten(10000);
        }
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
                 QStringLiteral("srtpair-cli: standard input: more than 10,000,000 characters; a subtitle file may "
                                "hold at most 10,000,000\n"));
        // A UTF-8 file is told by its length.
        const QString long8 = Out("long.srt");
        // The count in the message includes the frame around the long line: 2 characters for the
        // number's line, 30 for the timing's, 10,000,000 letters and the last line break,
        // 10,000,033 in all.
        WriteBytes(long8, QByteArray("1\n00:00:01,000 --> 00:00:02,000\n") + QByteArray(10'000'000, 'a') + "\n");
        TRun run = RunCli({"merge", m_srt1, long8, "-o", Out("never.srt")});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err,
                 QStringLiteral("srtpair-cli: SRT2: 10,000,033 characters; a subtitle file may hold at most "
                                "10,000,000\n"));
    }

    void closedStandardStreams_data()
    {
        // The redirection is shell syntax: <&- starts the program without a standard input and >&-
        // without a standard output.
        QTest::addColumn<QString>("redirect");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("err");
        QTest::newRow("input") << "<&-" << QStringList{"renumber", "-", "-o", "-"}
                               << "srtpair-cli: standard input is closed\n";
        QTest::newRow("one input of a merge") << "<&-" << QStringList{"merge", m_srt1, "-", "-o", Out("never.srt")}
                                              << "srtpair-cli: standard input is closed\n";
        QTest::newRow("output") << ">&-" << QStringList{"renumber", m_srt1, "-o", "-"}
                                << "srtpair-cli: standard output is closed\n";
    }
    void closedStandardStreams()
    {
        // A closed stream is no empty input, nor an output written.
        QFETCH(QString, redirect);
        QFETCH(QStringList, args);
        QFETCH(QString, err);
        QProcess process;
        // QProcess connects the child's streams itself, so a shell is used to close one of them
        // before exec puts the program in its place. The program's path is $0 and the row's
        // arguments follow as "$@", which keeps each argument whole.
        process.start(QStringLiteral("/bin/sh"),
                      QStringList{"-c", "exec \"$0\" \"$@\" " + redirect, QStringLiteral(SRTPAIR_CLI)} + args);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()), err);
        QVERIFY(!QFile::exists(Out("never.srt")));
    }

    void badInputTold_data()
    {
        // What cannot be read is told, and a file that gives nothing fails
        // with nothing written. A and B are the inputs, O the output.
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err");
        const QByteArray srt = "1\n00:00:01,000 --> 00:00:02,000\nHi\n";
        const QByteArray events = "[Script Info]\n\n[Events]\n";
        // This Format names no Style, so the fields are fewer and in another arrangement than
        // usual. They have to be found by the names in the Format line, and the event is then read
        // without a word.
        QTest::newRow("an ASS Format without Style")
            << srt << events + "Format: Start, End, Text\nDialogue: 0:00:01.00,0:00:02.00,Hello\n"
            << QStringList{"merge", "A", "B", "-o", "O"} << 0 << "";
        QTest::newRow("an ASS Format of Text alone") << srt << events + "Format: Text\nDialogue: Hello\n"
                                                     << QStringList{"merge", "A", "B", "-o", "O"} << 1
                                                     << "srtpair-cli: B: no subtitle could be read from this ASS file; "
                                                        "the [Events] Format names no Start or End; "
                                                        "its 1 event was not read\n";
        // One event stands before the [Events] heading and one after it. The first is skipped with
        // a warning, the second is still merged, so the run succeeds.
        QTest::newRow("Dialogue before [Events]")
            << srt
            << "[Script Info]\nDialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Early\n" + events +
                "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Hi\n"
            << QStringList{"merge", "A", "B", "-o", "O"} << 0
            << "srtpair-cli: warning: SRT2: 1 line was not read: Dialogue before [Events]\n";
        QTest::newRow("a style the script lacks")
            << srt << events + "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Hi\n"
            << QStringList{"merge", "A", "B", "-o", "O", "--styles2", "Nonexistent"} << 2
            << "srtpair-cli: SRT2 has no style Nonexistent (its styles: Default)\n";
        // The cues' times are written with a comma where WebVTT has a point, so neither can be
        // read. Nothing is left to write, and the run fails; the message quotes the first bad line
        // and its number.
        QTest::newRow("WebVTT with SRT's commas")
            << QByteArray("WEBVTT\n\n00:00:01,000 --> 00:00:02,000\nHi\n\n00:00:03,000 --> 00:00:04,000\nBye\n")
            << QByteArray() << QStringList{"renumber", "A", "-o", "O"} << 1
            << "srtpair-cli: A: no subtitle could be read from this WebVTT file; 2 cues not read: their timing lines "
               "are "
               "not WebVTT's (line 3: \"00:00:01,000 --> 00:00:02,000\")\n";
        QTest::newRow("SRT read as WebVTT")
            << srt << QByteArray() << QStringList{"renumber", "A", "-o", "O", "--format-in", "vtt"} << 1
            << "srtpair-cli: A: no subtitle could be read from this WebVTT file; 1 cue not read: its timing line is "
               "not "
               "WebVTT's (line 2: \"00:00:01,000 --> 00:00:02,000\")\n";
        // Both times are cut to the latest that can be written, and the run still succeeds. A
        // command with one input calls it IN in such warnings, where merge says SRT1 or SRT2.
        QTest::newRow("a WebVTT time past 999 hours")
            << QByteArray("WEBVTT\n\n1000:00:01.000 --> 1000:00:02.000\nLate\n") << QByteArray()
            << QStringList{"renumber", "A", "-o", "O"} << 0
            << "srtpair-cli: warning: IN: 2 times past 999:59:59,999 were written as 999:59:59,999\n";
        QTest::newRow("a text without a timing line")
            << srt << QByteArray("just a text\n") << QStringList{"merge", "A", "B", "-o", "O"} << 0
            << "srtpair-cli: warning: SRT2 holds no subtitle: no timing line\nsrtpair-cli: warning: SRT1 has 1 "
               "subtitle "
               "more than SRT2; it stands alone at the end (if the files are timed differently, try --pair time)\n";
        // In the first block both a colour and a size are set, and it counts as one subtitle. The
        // second block has just a font face, which is not among the things counted, so the warning
        // says 1. That second block lies outside SRT1's single subtitle, hence the hint about the
        // sync.
        QTest::newRow("colours of its own")
            << srt
            << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n<font color=\"#ff0000\">Hi</font>\n<font size=\"40\">"
                          "there</font>\n\n2\n00:00:03,000 --> 00:00:04,000\n<font face=\"Arial\">a face</font>\n")
            << QStringList{"merge", "A", "B", "-o", "O", "--color1", "--color2", "--pair", "time", "--timing", "1"} << 0
            << "srtpair-cli: hint: 1 of 2 subtitles of SRT2 overlaps none of SRT1; if one file is shifted, try --sync\n"
               "srtpair-cli: warning: SRT2: 1 subtitle carries its own <font> colours or sizes; --strip-fonts "
               "removes "
               "them\n";
        QTest::newRow("colours of its own, taken off")
            << srt << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n<font color=\"#ff0000\">Hi</font>\n")
            << QStringList{"merge", "A", "B", "-o", "O", "--strip-fonts"} << 0 << "";
        QTest::newRow("an empty font") << srt << srt << QStringList{"merge", "A", "B", "-o", "O.ass", "--font", ""} << 2
                                       << "srtpair-cli: --font takes a font name, not an empty one\n";
    }
    void badInputTold()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        QTemporaryDir dir;
        const QString files[3] = {dir.filePath(QStringLiteral("a")), dir.filePath(QStringLiteral("b")),
                                  dir.filePath(QStringLiteral("out"))};
        WriteBytes(files[0], a);
        WriteBytes(files[1], b);
        // Puts the real paths in place of the letters A, B and O, which match when they stand
        // alone or are followed by a dot, as in O.ass. Other arguments beginning with these
        // letters stay as they are.
        for (QString& arg : args)
            for (int k = 0; k < 3; ++k)
                if (arg.startsWith(QChar(u"ABO"[k])) && (arg.size() == 1 || arg[1] == u'.'))
                    arg.replace(0, 1, files[k]);
        const TRun run = RunCli(args);
        QCOMPARE(run.exitCode, exitCode);
        QString told = run.err;
        // A usage error is followed by the usage text, which the rows leave out, so the comparison
        // stops there. An expected text with a bar in it would be compared with the whole of the
        // errors.
        if (!err.contains(u'|'))  // the first lines, up to the usage
            told = told.section(QStringLiteral("Usage:"), 0, 0);
        QCOMPARE(told,
                 QString(err)
                     .replace(QStringLiteral(" A: "), " " + files[0] + ": ")
                     .replace(QStringLiteral(" B: "), " " + files[1] + ": "));
        // Ties the exit code to the disk: the output must be there after success and missing after
        // a failure, with or without the extension of the O.ass row.
        QCOMPARE(QFile::exists(files[2]) || QFile::exists(files[2] + ".ass"), exitCode == 0);
    }

    void outputIsNoInput()
    {
        // The merge would replace an input with itself merged: refused by
        // the file, whatever name leads to it; a repair rewrites in place.
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.srt")), b = dir.filePath(QStringLiteral("b.srt"));
        const QByteArray text = "1\n00:00:01,000 --> 00:00:02,000\nHi\n";
        WriteBytes(a, text);
        WriteBytes(b, text);
        // Besides its plain name, an input can be reached by a symbolic link, by a hard link, and
        // by a path that leaves the folder and comes back. The hard link has no path in common
        // with the file, so the program has to compare the files themselves.
        QVERIFY(QFile::link(b, dir.filePath(QStringLiteral("link.srt"))));
        QCOMPARE(::link(QFile::encodeName(a).constData(), QFile::encodeName(dir.filePath(QStringLiteral("hard.srt")))),
                 0);
        for (const auto& [out, input] :
             {std::pair{a, 1}, std::pair{dir.path() + "/../" + QFileInfo(dir.path()).fileName() + "/b.srt", 2},
              std::pair{dir.filePath(QStringLiteral("link.srt")), 2},
              std::pair{dir.filePath(QStringLiteral("hard.srt")), 1}}) {
            // The -f is given on purpose: it allows replacing an old output, but not an input. The
            // refusal is wrong usage, 2, and must come before anything is written, so both inputs
            // are compared with their first content.
            const TRun run = RunCli({"merge", a, b, "-o", out, "-f"});
            QCOMPARE(run.exitCode, 2);
            QCOMPARE(run.err.section(u'\n', 0, 0),
                     QStringLiteral("srtpair-cli: -o names SRT%1 (\"%2\"); choose another name").arg(input).arg(out));
            QCOMPARE(ReadBytes(a), text);
            QCOMPARE(ReadBytes(b), text);
        }
        // A folder is no output, forced or not.
        for (const QStringList& command : {QStringList{"merge", a, b}, QStringList{"join", a}}) {
            const TRun run = RunCli(command + QStringList{"-o", dir.path(), "-f"});
            QCOMPARE(run.exitCode, 1);
            QCOMPARE(run.err, QStringLiteral("srtpair-cli: \"%1\" is a folder\n").arg(dir.path()));
        }
        // A command with one input may write over it. With the output opened before the input is
        // read, the file would be empty, so this also checks the order of reading and writing.
        QCOMPARE(RunCli({"renumber", a, "-o", a, "-f"}).exitCode, 0);
        QCOMPARE(Loaded(a), (QStringList{"1", "00:00:01,000 --> 00:00:02,000", "Hi"}));
    }

    void mergeDirFindsNothing()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("a"));
        QDir(dir.path()).mkpath(QStringLiteral("b"));
        WriteBytes(dir.filePath(QStringLiteral("a/x.srt")), "1\n00:00:01,000 --> 00:00:02,000\nHi\n");
        const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QStringLiteral("b"));
        const QString out = dir.filePath(QStringLiteral("out"));
        // The folder b is empty and is given twice, which the language options allow. Having
        // nothing to pair is a failure, 1, and the message repeats the tags looked for.
        TRun run = RunCli({"merge-dir", b, b, "-o", out, "--lang1", "en", "--lang2", "zh"});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err,
                 QStringLiteral("srtpair-cli: no episode found in both folders: none tagged en in \"%1\" and "
                                "zh in \"%1\"\n")
                     .arg(b));
        // The trailing slash makes the second path differ as text, yet it is the same folder and
        // wrong usage without tags.
        run = RunCli({"merge-dir", b, dir.filePath(QStringLiteral("b/")), "-o", out});
        QCOMPARE(run.exitCode, 2);  // one folder twice without tags
        // The only file here is x.srt, which has no language tag and so is on neither side. The
        // output folder must not be created for a run that merges nothing.
        run = RunCli({"merge-dir", a, a, "-o", out, "--lang1", "en", "--lang2", "zh"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(!QFileInfo::exists(out));
        QDir(dir.path()).mkpath(QStringLiteral("c"));
        run = RunCli({"merge-dir", b, dir.filePath(QStringLiteral("c")), "-o", out});
        QCOMPARE(run.err, QStringLiteral("srtpair-cli: no episode found in both folders\n"));
        QCOMPARE(run.exitCode, 1);
    }

    void mergeDirNames()
    {
        // Names that are not UTF-8 pair by their bytes and show them as \xNN;
        // control characters never reach the terminal; two files of one
        // episode fail it; the output folder is never an input folder.
        QTemporaryDir dir;
        const QString en = dir.filePath(QStringLiteral("en")), ru = dir.filePath(QStringLiteral("ru"));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("en")) && QDir(dir.path()).mkpath(QStringLiteral("ru")));
        // Named by their bytes: QFile would take a name through UTF-8.
        const auto put = [&](const QString& folder, const QByteArray& name, const QString& from) {
            const QByteArray bytes = ReadBytes(from);
            const int fd = ::open((folder.toUtf8() + '/' + name).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
            ::close(fd);
        };
        // The two names differ in their letters and match by the episode tag S01E01. The first has
        // no language tag, so the output keeps that name as it is.
        put(en, "Caf\xE9.S01E01.srt", m_srt1);
        put(ru, "Cafe.S01E01.ru.srt", m_srt2);
        // This name holds an escape sequence, a line break and the word "merged:". Printed as it
        // stands, it would add a line that looks like a result. The expected report shows the
        // bytes as text and keeps the name on one line.
        put(en, "x\x1b[2J\r\nmerged: fake.S01E02.srt", m_srt1);
        // Two files in ru carry the same episode, so there is no telling which one is meant. The
        // program must fail the pair and name both files, not take the first.
        put(ru, "S01E02.a.srt", m_srt2);
        put(ru, "S01E02.b.srt", m_srt2);
        const QString out = dir.filePath(QStringLiteral("out"));
        TRun run = RunCli({"merge-dir", en, ru, "-o", out, "-q"});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(
            run.out.split(u'\n', Qt::SkipEmptyParts),
            (QStringList{
                QStringLiteral("merged: Caf\\xE9.S01E01.srt + Cafe.S01E01.ru.srt -> %1/Caf\\xE9.S01E01.srt").arg(out),
                QStringLiteral("failed: x\\x1B[2J\\x0D\\nmerged: fake.S01E02.srt + S01E02.a.srt: two "
                               "files for S01E02 in %1: S01E02.a.srt, S01E02.b.srt")
                    .arg(ru)}));
        // The folders hold names QDir cannot take: counted and removed by their bytes.
        const auto files = [](const QString& folder, bool remove) {
            int count = 0;
            DIR* listing = ::opendir(folder.toUtf8().constData());
            while (const dirent* entry = listing ? ::readdir(listing) : nullptr) {
                if (entry->d_name[0] == '.')
                    continue;
                ++count;
                if (remove)
                    ::unlink((folder.toUtf8() + '/' + entry->d_name).constData());
            }
            if (listing)
                ::closedir(listing);
            return count;
        };
        // One pair of the two was merged, so exactly one file may be in the output folder, with no
        // trace of the failed one.
        QCOMPARE(files(out, false), 1);
        // Either input folder as the output is wrong usage, even with -f and even through a path
        // that goes up and down again. The count of ru afterwards shows that its three files are
        // still the only ones.
        for (const QString& folder : {en, ru, ru + QStringLiteral("/../ru")}) {
            run = RunCli({"merge-dir", en, ru, "-o", folder, "-f"});
            QCOMPARE(run.exitCode, 2);
            QVERIFY(run.err.startsWith(QStringLiteral("srtpair-cli: OUTDIR is DIR1 or DIR2")));
        }
        QCOMPARE(files(ru, false), 3);
        for (const QString& folder : {en, ru, out})
            files(folder, true);
    }

    void outputFormats_data()
    {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QStringList>("options");
        // SRT and ASS files start with the byte-order mark and use CRLF, WebVTT has no mark and
        // plain line feeds. An expected mark is split from a following digit, as the digit would
        // be read into the escape.
        QTest::addColumn<QByteArray>("starts");  // the output's first bytes
        QTest::newRow("ASS by its extension")
            << "f.ass" << QStringList{} << QByteArray("\xEF\xBB\xBF[Script Info]\r\n");
        QTest::newRow("WebVTT by its extension, upper case")
            << "f.VTT" << QStringList{} << QByteArray("WEBVTT\n\n00:00:01.000 --> ");
        QTest::newRow("SRT asked for, whatever the extension") << "f.ass" << QStringList{"--format", "srt"}
                                                               << QByteArray("\xEF\xBB\xBF"
                                                                             "1\r\n");
        QTest::newRow("WebVTT asked for on standard output")
            << "-" << QStringList{"--format", "vtt"} << QByteArray("WEBVTT\n");
        QTest::newRow("SRT on standard output") << "-" << QStringList{} << QByteArray("1\r\n");  // read past its mark
        QTest::newRow("ASS by time, --timing 2")
            << "t.ass" << QStringList{"--pair", "time", "--timing", "2", "--font", "DejaVu Sans", "--size2", "70"}
            << QByteArray("\xEF\xBB\xBF[Script Info]");
    }
    void outputFormats()
    {
        QFETCH(QString, out);
        QFETCH(QStringList, options);
        QFETCH(QByteArray, starts);
        const QString path = out == u"-" ? out : Out(out.toUtf8().constData());
        const TRun run = RunCli(QStringList{"merge", m_srt1, m_srt2, "-o", path, "-f", "-q"} + options);
        QCOMPARE(run.exitCode, 0);
        // For standard output the bytes are made again from RunCli's text, which has already lost
        // its mark; the row for SRT on standard output therefore expects none.
        const QByteArray bytes = out == u"-" ? run.out.toUtf8() : ReadBytes(path);
        QVERIFY2(bytes.startsWith(starts), bytes.left(80).constData());
        if (starts.startsWith("WEBVTT"))
            QVERIFY(!bytes.contains('\r'));
    }

    // Each row asks for something that the chosen format cannot hold or that makes no sense, such
    // as a colour form in ASS, a font for WebVTT or a size of 0. Inputs and output are otherwise
    // good, so the refusal can only come from the options.
    void outputFormatUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("colour form in ASS") << QStringList{"-o", "x.ass", "--color1"};
        QTest::newRow("inline in WebVTT") << QStringList{"-o", "x.srt", "--format", "vtt", "--inline"};
        QTest::newRow("both at the top") << QStringList{"-o", "x.ass", "--top1", "--top2"};
        QTest::newRow("a font for WebVTT") << QStringList{"-o", "x.vtt", "--font", "Arial"};
        QTest::newRow("a size of none") << QStringList{"-o", "x.ass", "--size1", "0"};
        QTest::newRow("an unknown format") << QStringList{"-o", "x.srt", "--format", "sub"};
    }
    void outputFormatUsage()
    {
        QFETCH(QStringList, args);
        // The output is named inside the test's own folder: a refusal that
        // went missing writes there, never into the folder the test runs in.
        for (QString& arg : args)
            if (arg.startsWith(QStringLiteral("x.")))
                arg = Out(qPrintable(arg));
        const TRun run = RunCli(QStringList{"merge", m_srt1, m_srt2} + args);
        QCOMPARE(run.exitCode, 2);
        for (const char* name : {"x.ass", "x.vtt", "x.srt"})
            QVERIFY(!QFile::exists(Out(name)));
    }

    // With --format the outputs of merge-dir take the extension of that format, not the .srt of
    // the files they come from.
    void mergeDirFormats()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("en")) && QDir(dir.path()).mkpath(QStringLiteral("ru")));
        QVERIFY(WriteBytes(dir.filePath("en/Show.S01E01.en.srt"), ReadBytes(m_srt1)));
        QVERIFY(WriteBytes(dir.filePath("ru/Show.S01E01.ru.srt"), ReadBytes(m_srt2)));
        const QString out = dir.filePath(QStringLiteral("out"));
        const TRun run = RunCli({"merge-dir", dir.filePath("en"), dir.filePath("ru"), "-o", out, "--format", "vtt"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(
            run.out.trimmed(),
            QStringLiteral("merged: Show.S01E01.en.srt + Show.S01E01.ru.srt -> %1/Show.S01E01.en-ru.vtt").arg(out));
        QVERIFY(ReadBytes(out + QStringLiteral("/Show.S01E01.en-ru.vtt")).startsWith("WEBVTT\n"));
    }

    void webVttParses()
    {
        // Every form of the output reads in a WebVTT parser of its own.
        if (QProcess::execute(QStringLiteral("/usr/bin/python3"), {"-c", "import webvtt"}) != 0)
            QSKIP("python3-webvtt is not installed");
        const QString en = Out("vtt-en.srt"), zh = Out("vtt-zh.srt");
        // The text holds an ampersand and an arrow, both special in WebVTT: an arrow left as it is
        // inside a cue would be taken for a timing line. The check script looks for this in the
        // parsed text.
        WriteBytes(en, Film(40, 0, "Hello & <b>bye</b> -->"));
        // These blocks start 1.5 s after those of the other film, and a block lasts 2 s, so the
        // pairs still overlap by 0.5 s. The three extra blocks have no partner, which puts lone
        // subtitles into the output as well. Position and font tags of SRT have to be turned into
        // WebVTT's own or dropped.
        WriteBytes(zh, Film(43, 1500, "{\\an8}<font color=\"red\">Hola</font>"));
        const QString check = QStringLiteral("import sys, webvtt\n"
                                             "cues = webvtt.read(sys.argv[1])\n"
                                             "assert len(cues) >= 40, len(cues)\n"
                                             "for c in cues:\n"
                                             "    assert c.start < c.end, c.start\n"
                                             "    assert '-->' not in c.text\n");
        for (const QStringList& options : {QStringList{}, QStringList{"--top2"}, QStringList{"--order", "2/1"},
                                           QStringList{"--pair", "time", "--sync"}}) {
            const QString out = Out("parsed.vtt");
            QCOMPARE(RunCli(QStringList{"merge", en, zh, "-o", out, "-f", "-q"} + options).exitCode, 0);
            QProcess python;
            python.start(QStringLiteral("/usr/bin/python3"), {"-c", check, out});
            QVERIFY(python.waitForFinished(60000));
            QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
            // ffmpeg's reader (mpv's too) reads every cue, without a word.
            QProcess ffmpeg;
            ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", out, "-f", "srt", "-"});
            // Without ffmpeg just this second half is left out; the Python check above has already
            // run for this set of options.
            if (!ffmpeg.waitForStarted())
                continue;  // not installed: scripts/setup.sh installs it
            QVERIFY(ffmpeg.waitForFinished(60000));
            // At this level ffmpeg prints errors alone, so an empty stream means that it had
            // nothing to object to.
            QCOMPARE(ffmpeg.readAllStandardError(), QByteArray());
            const QByteArray read = ffmpeg.readAllStandardOutput();
            QVERIFY2(read.count(" --> ") >= 40, read.left(300).constData());
            QVERIFY(read.contains("Hola") && read.contains("Hello"));
        }
    }

    void assPlacesTheLanguages()
    {
        // Rendered with libass as a player does: at a pair's middle the first
        // language lies wholly above the other (stacked), or the one asked
        // for in the top third and the other in the bottom one; the sizes in
        // the ratio asked for.
        if (QProcess::execute(QStringLiteral("sh"),
                              {"-c",
                               "ffmpeg -hide_banner -filters 2>/dev/null | grep -q "
                               "' subtitles '"}) != 0)
            QSKIP("ffmpeg with libass is not installed");
        const QString en = Out("ass-en.srt"), ru = Out("ass-ru.srt");
        WriteBytes(en, "1\n00:00:01,000 --> 00:00:03,000\nHHHHHH\n");
        WriteBytes(ru, "1\n00:00:01,000 --> 00:00:03,000\nHHHHHH\n");
        // The rows of the picture in which a language's colour was seen. The starting values are
        // an impossible range, so the first pixel replaces both, and a bottom still at -1 means
        // that the language was not found at all.
        struct TBox {
            int top = 100000, bottom = -1;
        };
        // Merges with SRT 1 in pure red and SRT 2 in pure green, lets ffmpeg draw one frame and
        // records the top and bottom row of each colour. Its checks return from the lambda only;
        // after a failure the boxes keep their starting values.
        const auto render = [&](const QStringList& options, TBox(&boxes)[2]) {
            const QString ass = Out("placed.ass");
            QCOMPARE(RunCli(QStringList{"merge", en, ru, "-o", ass, "-f", "-q", "--rgb1", "FF0000", "--rgb2", "00FF00",
                                        "--size1", "80", "--size2", "40"} +
                            options)
                         .exitCode,
                     0);
            QProcess ffmpeg;
            // The black source starts at 0 s, while the subtitle runs from 1 s to 3 s. Adding 2 s
            // to the frame's time puts it in the middle of the subtitle, so a single frame is
            // enough.
            ffmpeg.start(QStringLiteral("ffmpeg"),
                         {"-v", "error", "-f", "lavfi", "-i", "color=c=black:s=1920x1080:r=25:d=1", "-vf",
                          QStringLiteral("setpts=PTS+2/TB,subtitles=%1").arg(ass), "-frames:v", "1", "-f", "rawvideo",
                          "-pix_fmt", "rgb24", "-"});
            QVERIFY(ffmpeg.waitForFinished(60000));
            const QByteArray rgb = ffmpeg.readAllStandardOutput();
            // Three bytes a pixel make 1920 * 1080 * 3 = 6,220,800 bytes. The loops below index by
            // this size, so the check has to come before them.
            QCOMPARE(rgb.size(), qsizetype(1920 * 1080 * 3));
            for (int y = 0; y < 1080; ++y) {
                for (int x = 0; x < 1920; ++x) {
                    const auto* p = reinterpret_cast<const uchar*>(rgb.constData()) + (y * 1920 + x) * 3;
                    // A pixel counts only when one colour is strong and the other weak. The
                    // blended pixels at the edges of the letters, the outline and the background
                    // fall to -1.
                    const int language = p[0] > 200 && p[1] < 60 ? 0 : p[1] > 200 && p[0] < 60 ? 1 : -1;
                    if (language >= 0) {
                        boxes[language].top = std::min(boxes[language].top, y);
                        boxes[language].bottom = std::max(boxes[language].bottom, y);
                    }
                }
            }
        };
        TBox stacked[2];
        render({}, stacked);
        // ffmpeg reads the script without a word.
        QProcess check;
        // Reads the stacked script back in full, not just at one moment. It comes before the next
        // render, which writes over the same file.
        check.start(QStringLiteral("ffmpeg"),
                    {"-v", "error", "-i", Out("placed.ass"), "-c:s", "ass", "-f", "null", "-"});
        QVERIFY(check.waitForFinished(60000));
        QCOMPARE(check.exitCode(), 0);
        QCOMPARE(check.readAllStandardError(), QByteArray());
        QVERIFY2(stacked[0].bottom >= 0 && stacked[1].bottom >= 0, "both languages shown");
        // Rows count from the top, so the first language lies above the second when its lowest row
        // is less than the other's highest. The lower one must reach the bottom third, below row
        // 720.
        QVERIFY(stacked[0].bottom < stacked[1].top);
        QVERIFY(stacked[1].bottom > 1080 * 2 / 3);
        // Both texts are the same capital letters, so the heights of the boxes compare the letter
        // sizes alone. Sizes 80 and 40 should give 2; the range from 1.7 to 2.3 leaves room for
        // rounding to whole rows.
        const double ratio = double(stacked[0].bottom - stacked[0].top) / double(stacked[1].bottom - stacked[1].top);
        QVERIFY2(ratio > 1.7 && ratio < 2.3, qPrintable(QString::number(ratio)));
        TBox split[2];
        // With --top2 the second language moves up: all of it must be above row 360 and all of the
        // first below row 720.
        render({"--top2"}, split);
        QVERIFY(split[1].bottom < 1080 / 3);
        QVERIFY(split[0].top > 1080 * 2 / 3);
    }

    void inputFormats()
    {
        // WebVTT and ASS read by their content, told what they hold that
        // the merge leaves aside.
        const QString vtt = Out("in.en.vtt"), ass = Out("in.zh.ass"), out = Out("from-formats.srt");
        // The cue setting line:0 puts the text at the top, which comes out as {\an8} in SRT, and
        // the voice tag is dropped. The header line about time stamps is not applied, and the
        // program says so.
        WriteBytes(vtt,
                   "WEBVTT\nX-TIMESTAMP-MAP=MPEGTS:900000,LOCAL:00:00:00.000\n\n"
                   "00:00:01.000 --> 00:00:02.000 line:0\n<v Ann>Hello</v>\n\n00:00:03.000 --> 00:00:04.000\nBye\n");
        WriteBytes(ass,
                   "[Script Info]\nScriptType: v4.00+\n\n[Events]\nFormat: Layer, Start, End, Style, Name, "
                   "MarginL, MarginR, MarginV, Effect, Text\n"
                   "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\i1}Ni hao{\\i0}\n"
                   "Dialogue: 0,0:00:01.00,0:00:02.00,Signs,,0,0,0,,{\\an8}SHOP\n"
                   "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,Zaijian\n");
        TRun run = RunCli({"merge", vtt, ass, "-o", out, "-f"});
        QCOMPARE(run.exitCode, 0);
        const QString stamped =
            QStringLiteral("srtpair-cli: warning: %1: X-TIMESTAMP-MAP is ignored; the times are read as they stand\n")
                .arg(vtt);
        // The script uses two styles and no choice was made, so the program lists them with their
        // counts. The rest of the errors is not compared here.
        QVERIFY2(run.err.startsWith(stamped +
                                    QStringLiteral("srtpair-cli: SRT2: styles Default 2, Signs 1; keep "
                                                   "some with --styles2\n")),
                 qPrintable(run.err));
        // OP is not a style of this script, but Default is, and one match is enough. The line
        // about the styles is gone once a choice is made, and the text of Signs is missing from
        // the result.
        run = RunCli({"merge", vtt, ass, "-o", out, "-f", "--styles2", "Default,OP"});
        QCOMPARE(run.err, stamped);
        QCOMPARE(Loaded(out),
                 (QStringList{"1", "00:00:01,000 --> 00:00:02,000", "{\\an8}Hello", "<i>Ni hao</i>", "", "2",
                              "00:00:03,000 --> 00:00:04,000", "Bye", "Zaijian", ""}));
        // Forced to be read as SRT, the WebVTT file has no blocks to give.
        QCOMPARE(RunCli({"merge", vtt, ass, "-o", out, "-f", "-q", "--format1", "srt"}).exitCode, 0);
        QVERIFY(!Loaded(out).contains(QStringLiteral("Hello")));
        // renumber converts.
        QCOMPARE(RunCli({"renumber", ass, "-o", out, "-f", "--styles", "Signs"}).exitCode, 0);
        QCOMPARE(Loaded(out), (QStringList{"1", "00:00:01,000 --> 00:00:02,000", "{\\an8}SHOP", ""}));
        // Standard input the same.
        QProcess piped;
        piped.start(QStringLiteral(SRTPAIR_CLI), {"renumber", "-", "-o", "-"});
        piped.write(ReadBytes(vtt));
        piped.closeWriteChannel();
        QVERIFY(piped.waitForFinished(60000));
        QVERIFY(QString::fromUtf8(piped.readAllStandardOutput()).contains(QStringLiteral("{\\an8}Hello")));
        // Wrong usage again: sub is no known input format, and a command with one input has
        // --styles, not --styles1.
        QCOMPARE(RunCli({"merge", vtt, ass, "-o", out, "--format1", "sub"}).exitCode, 2);
        QCOMPARE(RunCli({"renumber", vtt, "-o", out, "--styles1", "x"}).exitCode, 2);

        // merge-dir pairs every format by episode, and names the output .srt.
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("a")) && QDir(dir.path()).mkpath(QStringLiteral("b")));
        QVERIFY(WriteBytes(dir.filePath("a/Show.S01E01.vtt"), ReadBytes(vtt)));
        QVERIFY(WriteBytes(dir.filePath("b/Show.S01E01.ssa"), ReadBytes(ass)));
        // The .vtt and .ssa files pair by episode like SRT files do. Neither name has a language
        // tag, so the output is just the first name with .srt.
        run = RunCli({"merge-dir", dir.filePath("a"), dir.filePath("b"), "-o", dir.filePath("out"), "-q"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(QFileInfo::exists(dir.filePath("out/Show.S01E01.srt")));
    }

    void inputFormatsAsFfmpegReadsThem_data()
    {
        // Fixtures on which ffmpeg follows the same rules (Debian 12's 5.1
        // does not for a Format line in another order, \h, drawings, numeric
        // entities, &nbsp;, &lrm;, STYLE blocks or rolling captions).
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("extension");
        QTest::newRow("WebVTT: identifiers, settings, voices, entities")
            << QByteArray("WEBVTT\n\nfirst\n00:00:01.000 --> 00:00:02.500 align:start\n<v Ann>Hi &amp; bye</v>\n\n"
                          "00:01:03.250 --> 00:01:04.000\n<i>two</i>\nlines &lt;3\n\nNOTE a note\n\n"
                          "01:00:00.000 --> 01:00:01.000 line:80%\n<c.red>last</c>\n")
            << "vtt";
        QTest::newRow("ASS: commas, breaks, overrides, a comment")
            << QByteArray("[Script Info]\nScriptType: v4.00+\n\n[Events]\nFormat: Layer, Start, End, Style, Name, "
                          "MarginL, MarginR, MarginV, Effect, Text\n"
                          "Dialogue: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,Well, yes\\Nand {\\i1}no{\\i0}\n"
                          "Comment: 0,0:00:02.00,0:00:03.00,Default,,0,0,0,,not shown\n"
                          "Dialogue: 0,0:00:04.00,0:00:05.25,Other,,0,0,0,,{\\b1\\c&H00FF00&}bold{\\b0} text\n")
            << "ass";
    }
    // Converts the same text once with renumber and once with ffmpeg and compares the results.
    // Both outputs are SRT, so the block numbers are compared along with the times and the texts.
    void inputFormatsAsFfmpegReadsThem()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, extension);
        if (QProcess::execute(QStringLiteral("sh"), {"-c", "command -v ffmpeg >/dev/null"}) != 0)
            QSKIP("ffmpeg is not installed");
        const QString in = Out(("fixture." + extension).toUtf8().constData());
        const QString ours = Out("ours.srt"), theirs = Out("theirs.srt");
        QVERIFY(WriteBytes(in, text));
        QCOMPARE(RunCli({"renumber", in, "-o", ours, "-f"}).exitCode, 0);
        QCOMPARE(QProcess::execute(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-i", in, theirs}), 0);
        // The times and texts, with markup taken off and white space made single.
        const auto plain = [](const QString& path) {
            static const QRegularExpression markup(QStringLiteral("<[^>]*>|\\{[^}]*\\}"));
            QStringList lines;
            for (QString line : Loaded(path)) {
                line.remove(markup);
                line = line.simplified();
                if (!line.isEmpty())
                    lines << line;
            }
            return lines;
        };
        QCOMPARE(plain(ours), plain(theirs));
    }

    void pairBySentence()
    {
        // The second file cuts the middle sentence in two and is 3 s late.
        const QString en = Out("sentence-en.srt"), de = Out("sentence-de.srt");
        WriteBytes(en,
                   "1\n00:00:01,000 --> 00:00:03,000\nHello.\n\n"
                   "2\n00:00:04,000 --> 00:00:08,000\nWhen you learn how to serve,\nyou are welcome here.\n\n"
                   "3\n00:00:09,000 --> 00:00:11,000\nGood.\n");
        WriteBytes(de,
                   "1\n00:00:04,000 --> 00:00:06,000\nHallo.\n\n"
                   "2\n00:00:07,100 --> 00:00:08,900\nLern zu dienen,\n\n"
                   "3\n00:00:09,000 --> 00:00:11,000\nund du bist willkommen.\n\n"
                   "4\n00:00:12,000 --> 00:00:14,000\nGut.\n");
        const QString out = Out("sentence.srt");
        // Moved back by 3 s, the German file has its halves at 4.1 to 5.9 s and 6.0 to 8.0 s, both
        // inside the English subtitle from 4 s to 8 s. The other two match one to one, which gives
        // 3 units with 1 of them joined. The joined unit keeps the English timing.
        TRun run = RunCli({"merge", en, de, "-o", out, "-f", "--pair", "sentence", "--shift2", "-3"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QStringLiteral("srtpair-cli: pairing: 3 units, 1 of them joins several subtitles\n"));
        QCOMPARE(Loaded(out),
                 (QStringList{"1", "00:00:01,000 --> 00:00:03,000", "Hello.", "Hallo.", "", "2",
                              "00:00:04,000 --> 00:00:08,000", "When you learn how to serve,", "you are welcome here.",
                              "Lern zu dienen,", "und du bist willkommen.", "", "3", "00:00:09,000 --> 00:00:11,000",
                              "Good.", "Gut.", ""}));
        // Every form and the quiet option; the order puts SRT2's text first.
        run = RunCli({"merge", en, de, "-o", out, "-f", "--pair", "sentence", "--shift2", "-3", "--order", "2/1",
                      "--timing", "1", "-q"});
        QCOMPARE(run.err, QString());
        // The first unit takes 5 lines, so the second begins at index 5. It has 7: number, timing,
        // two lines of each language and the empty one.
        QCOMPARE(Loaded(out).mid(5, 7),
                 (QStringList{"2", "00:00:04,000 --> 00:00:08,000", "Lern zu dienen,", "und du bist willkommen.",
                              "When you learn how to serve,", "you are welcome here.", ""}));
        for (const char* name : {"sentence.ass", "sentence.vtt"})
            QCOMPARE(
                RunCli({"merge", en, de, "-o", Out(name), "-f", "--pair", "sentence", "--shift2", "-3", "-q"}).exitCode,
                0);
        // In WebVTT each line of text carries its own class tag; a tag does not run over the line
        // break between two lines of one language.
        QVERIFY(ReadBytes(Out("sentence.vtt"))
                    .contains("00:00:04.000 --> 00:00:08.000\n<c.l1.yellow>When you learn how to serve,</c>\n"
                              "<c.l1.yellow>you are welcome here.</c>\n<c.l2.white>Lern zu dienen,</c>\n"
                              "<c.l2.white>und du bist willkommen.</c>\n"));
        // With the sync, the lateness is found; the report follows it. Enough
        // subtitles for the sync to tell the offset from chance.
        const auto film = [](qint64 late, qint64 length, const char* word) {
            QByteArray bytes;
            for (int k = 0; k < 60; ++k) {
                const qint64 at = 20'000 + k * 4000 + (k % 3) * 300 + late;
                bytes += QStringLiteral("%1\n%2\n%3 %1.\n\n")
                             .arg(k + 1)
                             .arg(TimingText(at, at + length), QLatin1String(word))
                             .toUtf8();
            }
            return bytes;
        };
        WriteBytes(Out("sentence-long-en.srt"), film(0, 2500, "Satz"));
        // Starts are 2600 ms late but the subtitles are 200 ms shorter, so the ends are just 2400
        // ms late. Unsynced, the first one runs from 22.6 s to 24.9 s: it misses its own partner,
        // over at 22.5 s, and touches the next, from 24.3 s. So pairing goes wrong unless the sync
        // works.
        WriteBytes(Out("sentence-long-late.srt"), film(2600, 2300, "Sentence"));
        run = RunCli({"merge", Out("sentence-long-en.srt"), Out("sentence-long-late.srt"), "-o", out, "-f", "--pair",
                      "sentence", "--sync"});
        QCOMPARE(run.exitCode, 0);
        // Starts and ends suggest different offsets, so the hundredths are left open and only the
        // direction and the whole seconds are compared.
        QVERIFY2(run.err.startsWith(QStringLiteral("srtpair-cli: sync: SRT2 shifted by -2.")), qPrintable(run.err));
        QVERIFY2(run.err.endsWith(QStringLiteral("srtpair-cli: pairing: 60 units, 0 of them join several "
                                                 "subtitles\n")),
                 qPrintable(run.err));
    }

    void realPairThroughOtherFormats()
    {
        // pair1 of the shared test files made WebVTT and ASS by ffmpeg merges
        // as the SRT files ffmpeg makes back from them do.
        const QString shared = QStringLiteral(SRTPAIR_TEST_DATA "/../../../shared/real-srt");
        if (!QFileInfo::exists(shared + QStringLiteral("/pair1-en.srt")))
            QSKIP("the shared real pairs are not beside the project");
        if (QProcess::execute(QStringLiteral("sh"), {"-c", "command -v ffmpeg >/dev/null"}) != 0)
            QSKIP("ffmpeg is not installed");
        const QString vtt = Out("pair1-en.vtt"), ass = Out("pair1-zh.ass");
        const QString enBack = Out("pair1-en.back.srt"), zhBack = Out("pair1-zh.back.srt");
        // The order of these pairs matters: the first two conversions make the files that the last
        // two read.
        for (const auto& [from, to] :
             {std::pair{shared + "/pair1-en.srt", vtt}, std::pair{shared + "/pair1-zh.srt", ass},
              std::pair{vtt, enBack}, std::pair{ass, zhBack}})
            QCOMPARE(QProcess::execute(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-i", from, to}), 0);
        const QString a = Out("through-formats.srt"), b = Out("through-srt.srt");
        QCOMPARE(RunCli({"merge", vtt, ass, "-o", a, "-f", "-q", "--pair", "time"}).exitCode, 0);
        QCOMPARE(RunCli({"merge", enBack, zhBack, "-o", b, "-f", "-q", "--pair", "time"}).exitCode, 0);
        // Merging the WebVTT and ASS files must give the same bytes as merging SRT files made from
        // them by ffmpeg, so the program's readers and ffmpeg's are compared on real text.
        QCOMPARE(ReadBytes(a), ReadBytes(b));
    }

    void usage_data()
    {
        // The names a, b and c stand for files that do not exist. The commands must be refused for
        // their options before any file is opened; a missing input would give exit code 1 and
        // another message.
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
        QTest::newRow("sync with pairing by number")
            << QStringList{"merge", "a", "c", "-o", "b", "--sync", "--pair", "number"};
        QTest::newRow("inline and colour form") << QStringList{"merge", "a", "c", "-o", "b", "--inline", "--color1"};
        QTest::newRow("top outside colour form") << QStringList{"merge", "a", "c", "-o", "b", "--top1"};
        QTest::newRow("shift not in seconds") << QStringList{"merge", "a", "c", "-o", "b", "--shift2", "2,5"};
        QTest::newRow("shift on join") << QStringList{"join", "a", "-o", "b", "--shift1", "1"};
        QTest::newRow("bad pairing") << QStringList{"merge", "a", "c", "-o", "b", "--pair", "position"};
        QTest::newRow("unknown encoding") << QStringList{"merge", "a", "c", "-o", "b", "--encoding2", "klingon"};
        QTest::newRow("encoding of one input on merge")
            << QStringList{"merge", "a", "c", "-o", "b", "--encoding", "auto"};
        QTest::newRow("timing without pairing by time") << QStringList{"merge", "a", "c", "-o", "b", "--timing", "1"};
        QTest::newRow("timing of no file")
            << QStringList{"merge", "a", "c", "-o", "b", "--pair", "time", "--timing", "0"};
        QTest::newRow("encoding of SRT1 on renumber") << QStringList{"renumber", "a", "-o", "b", "--encoding1", "auto"};
    }
    void usage()
    {
        QFETCH(QStringList, args);
        const TRun run = RunCli(args);
        QCOMPARE(run.exitCode, 2);
        // The problem, then the command's usage in one line and where its
        // options are told.
        const QString command = args.value(0);
        // With no arguments value(0) gives an empty string where at(0) would fail. An empty or
        // unknown command has no arguments text, and that selects the general usage below.
        const QString arguments = command == u"merge" ? QStringLiteral("SRT1 SRT2 -o OUT")
            : command == u"join"                      ? QStringLiteral("IN -o OUT")
            : command == u"renumber"                  ? QStringLiteral("IN -o OUT")
                                                      : QString();
        const QString usage = arguments.isEmpty()
            ? QStringLiteral("Usage: srtpair-cli merge|merge-dir|renumber|join|cards ARGUMENTS... [OPTION]...\n"
                             "Try 'srtpair-cli --help' for every command and option.\n")
            : QStringLiteral("Usage: srtpair-cli %1 %2 [OPTION]...\nTry 'srtpair-cli %1 --help' for every option.\n")
                  .arg(command, arguments);
        QVERIFY2(run.err.startsWith(QStringLiteral("srtpair-cli: ")), qPrintable(run.err));
        // Takes everything after the first line, so the problem may be worded in any way but must
        // fit on one line, with nothing else between it and the usage.
        QCOMPARE(run.err.section(u'\n', 1), usage);
        // These arguments name the output without a folder, so a run that was not refused would
        // write b into the directory that the test runs in.
        QVERIFY(!QFile::exists(QStringLiteral("b")));
    }

    void cards()
    {
        // A card per pair with both languages, the rest counted.
        const QString deck = Out("film.tsv");
        TRun run = RunCli({"cards", m_srt1, m_srt2, "-o", deck, "-f"});
        QCOMPARE(run.exitCode, 0);
        const QStringList lines = QString::fromUtf8(ReadBytes(deck)).split(u'\n');
        // The deck file begins with six lines of settings, index 0 to 5, so the cards start at
        // index 6.
        QCOMPARE(lines.mid(0, 6),
                 (QStringList{"#separator:tab", "#html:true", "#deck:merge-example.srt1", "#deck column:6",
                              "#if matches:keep both", "#columns:Text1\tText2\tStart\tEnd\tFilm\tDeck"}));
        QVERIFY2(lines.at(6).startsWith(QStringLiteral("Hello.\tHola.\t00:00:01.000\t")), qPrintable(lines.at(6)));
        // The split also gives an empty piece after the last line break. Six settings lines and
        // that piece are the 7 taken from the count to get the number of cards.
        QVERIFY(run.err.endsWith(QStringLiteral("srtpair-cli: cards: %1 written; 0 pairs with one language skipped\n")
                                     .arg(lines.size() - 7)));
        QVERIFY(!ReadBytes(deck).startsWith("\xEF\xBB\xBF") && !ReadBytes(deck).contains('\r'));
        // The deck's name, and the order of the languages.
        QCOMPARE(
            RunCli({"cards", m_srt1, m_srt2, "-o", deck, "-f", "-q", "--deck", "Spanish", "--order", "2/1"}).exitCode,
            0);
        QVERIFY(QString::fromUtf8(ReadBytes(deck)).contains(QStringLiteral("\nHola.\tHello.\t")));
        QVERIFY(QString::fromUtf8(ReadBytes(deck)).contains(QStringLiteral("#deck:Spanish\n")));
        // Paired by sentence, a card per unit: a sentence cut in two in one
        // file is one card, timed by the first file's subtitle.
        const QString en = Out("card-en.srt"), de = Out("card-de.srt");
        WriteBytes(en,
                   "1\n00:00:01,000 --> 00:00:03,000\nHello.\n\n"
                   "2\n00:00:04,000 --> 00:00:08,000\nWhen you learn how to serve,\nyou are welcome.\n");
        WriteBytes(de,
                   "1\n00:00:01,000 --> 00:00:03,000\nHallo.\n\n"
                   "2\n00:00:04,100 --> 00:00:05,900\nLern zu dienen,\n\n"
                   "3\n00:00:06,000 --> 00:00:08,000\nund du bist willkommen.\n");
        run = RunCli({"cards", en, de, "-o", deck, "-f", "--pair", "sentence"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QString::fromUtf8(ReadBytes(deck)).section(u'\n', 7, 7),
                 QStringLiteral("When you learn how to serve,<br>you are welcome.\tLern zu dienen,<br>und du bist "
                                "willkommen.\t00:00:04.000\t00:00:08.000\tcard-en\tcard-en"));
        QVERIFY2(run.err.endsWith(QStringLiteral("srtpair-cli: cards: 2 written; 0 pairs with one language skipped\n")),
                 qPrintable(run.err));
        // What belongs to a written form, or to cards alone, is wrong usage.
        for (const auto& [args, problem] :
             {std::pair{QStringList{"cards", m_srt1, m_srt2, "-o", deck, "--color1"},
                        "--color1 is for merge: cards write no subtitle form"},
              std::pair{QStringList{"cards", m_srt1, m_srt2, "-o", deck, "--pad", "-1"},
                        "--pad takes seconds of zero or more, such as 0.25, not \"-1\""},
              std::pair{QStringList{"merge", m_srt1, m_srt2, "-o", deck, "--video", "x.mkv"},
                        "--video belongs to cards only"}}) {
            run = RunCli(args);
            QCOMPARE(run.exitCode, 2);
            QCOMPARE(run.err.section(u'\n', 0, 0), QStringLiteral("srtpair-cli: ") + QLatin1String(problem));
        }
    }

    void cardsWithVideo()
    {
        // On a made-up film whose sound is a tone from 2.0 s to 4.5 s: the
        // clip holds it from the pad on, and lasts the card and both pads.
        QTemporaryDir dir;
        const QString film = dir.filePath(QStringLiteral("film.mp4"));
        // Makes an 8 s film with a 440 Hz tone between 2 s and 4.5 s and silence around it, so
        // that the place of a cut can be measured in the sound. If this fails, the rest of the
        // test has nothing to work on and is skipped.
        if (QProcess::execute(QStringLiteral("ffmpeg"),
                              {"-v",
                               "error",
                               "-y",
                               "-f",
                               "lavfi",
                               "-i",
                               "aevalsrc=if(between(t\\,2\\,4.5)\\,sin(2*PI*440*t)\\,0):d=8:s=44100",
                               "-f",
                               "lavfi",
                               "-i",
                               "color=c=blue:s=320x180:d=8:r=10",
                               "-shortest",
                               "-c:v",
                               "libx264",
                               "-preset",
                               "ultrafast",
                               "-pix_fmt",
                               "yuv420p",
                               "-c:a",
                               "aac",
                               film}) != 0)
            QSKIP("ffmpeg is not installed (scripts/setup.sh installs it)");
        const QString a = dir.filePath(QStringLiteral("a.srt")), b = dir.filePath(QStringLiteral("b.srt"));
        // The second subtitle has no partner in the other file. It must give no card and no clip,
        // which the count of media files below confirms.
        WriteBytes(a, "1\n00:00:02,000 --> 00:00:04,500\nHello\n\n2\n00:00:06,000 --> 00:00:07,000\nalone\n");
        WriteBytes(b, "1\n00:00:02,000 --> 00:00:04,500\nHola\n");
        const QString deck = dir.filePath(QStringLiteral("deck.tsv"));
        const TRun run = RunCli({"cards", a, b, "-o", deck, "--video", film, "-q"});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        const QString line = QString::fromUtf8(ReadBytes(deck)).split(u'\n').at(6);
        // The picture's field contains quotation marks, so it is put in quotes with the inner ones
        // doubled. The media files are named after the film and the start time, and the card
        // refers to them by name without their folder.
        QCOMPARE(line,
                 QStringLiteral("Hello\tHola\t00:00:02.000\t00:00:04.500\tfilm\tfilm\t[sound:film_00-00-02-000.mp3]"
                                "\t\"<img src=\"\"film_00-00-02-000.jpg\"\">\""));
        const QString sound = dir.filePath(QStringLiteral("deck.media/film_00-00-02-000.mp3"));
        const auto probe = [](const QStringList& args) {
            QProcess process;
            process.start(QStringLiteral("ffprobe"), args);
            process.waitForFinished(60000);
            return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        };
        // The card lasts 2.5 s and the default pad is 0.25 s on each side, 3.0 s in all. The
        // margin of 0.05 s allows for the frames of the audio format.
        const double length =
            probe({"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", sound}).toDouble();
        QVERIFY2(std::abs(length - 3.0) <= 0.05, qPrintable(QString::number(length)));
        // Where the tone begins in the clip: the pad's length in.
        QProcess silence;
        // The detector reports on standard error at the info level; at the error level used
        // elsewhere its lines would be missing. The end of the first silence is where the tone
        // begins: the clip starts at 1.75 s and the tone at 2.0 s, so 0.25 s in.
        silence.start(QStringLiteral("ffmpeg"),
                      {"-v", "info", "-i", sound, "-af", "silencedetect=n=-30dB:d=0.1", "-f", "null", "-"});
        QVERIFY(silence.waitForFinished(60000));
        const QString said = QString::fromUtf8(silence.readAllStandardError());
        const QRegularExpressionMatch began = QRegularExpression(QStringLiteral("silence_end: ([0-9.]+)")).match(said);
        QVERIFY2(began.hasMatch(), qPrintable(said.right(400)));
        QVERIFY2(std::abs(began.captured(1).toDouble() - 0.25) <= 0.05, qPrintable(began.captured(1)));
        QCOMPARE(probe({"-v", "error", "-show_entries", "stream=width,height", "-of", "csv=p=0",
                        dir.filePath(QStringLiteral("deck.media/film_00-00-02-000.jpg"))}),
                 QStringLiteral("320,180"));
        // One sound and one picture for the single card, and no temporary file left beside them.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("deck.media"))).entryList(QDir::Files).size(), 2);

        // Failures write nothing: no deck, the media folder as it was.
        QProcessEnvironment noFfmpeg = QProcessEnvironment::systemEnvironment();
        // The PATH is set to a folder that has no ffmpeg in it, and just for this run. The program
        // must tell this before it writes a deck.
        noFfmpeg.insert(QStringLiteral("PATH"), dir.path());
        const QString other = dir.filePath(QStringLiteral("other.tsv"));
        TRun failed = RunCli({"cards", a, b, "-o", other, "--video", film}, noFfmpeg);
        QCOMPARE(failed.exitCode, 1);
        QCOMPARE(failed.err,
                 QStringLiteral("srtpair-cli: --video needs ffmpeg, which is not on the PATH (Debian: "
                                "apt-get install ffmpeg)\n"));
        failed = RunCli({"cards", a, b, "-o", other, "--video", a});
        QCOMPARE(failed.exitCode, 1);
        QVERIFY2(failed.err.startsWith(QStringLiteral("srtpair-cli: %1: ffmpeg cannot read this video").arg(a)),
                 qPrintable(failed.err));
        // The output's folder is named as if a.srt were a directory, so the deck cannot be
        // created, although the film itself is good.
        failed = RunCli({"cards", a, b, "-o", a + QStringLiteral("/deck.tsv"), "--video", film});
        QCOMPARE(failed.exitCode, 1);
        QVERIFY(!QFile::exists(other) && !QFileInfo::exists(dir.filePath(QStringLiteral("other.media"))));
        // The listing includes hidden files, so a temporary file or a half-made media folder from
        // one of the three failed runs would show.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"a.srt", "b.srt", "deck.media", "deck.tsv", "film.mp4"}));
    }

    void helpAndVersion()
    {
        TRun run = RunCli({"--help"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.contains(QStringLiteral("--no-renumber")));
        // The help text must have its usage line once. The pattern takes the word at the start of
        // a line only, so a mention inside a sentence does not count.
        QCOMPARE(run.out.count(QRegularExpression(QStringLiteral("(^|\n)Usage:"))), 1);
        // A command's help shows its own options only.
        run = RunCli({"merge", "--help"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.startsWith(QStringLiteral("Usage: srtpair-cli merge ")));
        QVERIFY(run.out.contains(QStringLiteral("--pair <HOW>")) &&
                !run.out.contains(QStringLiteral("--encoding <NAME>")));
        run = RunCli({"join", "--help"});
        QVERIFY(run.out.startsWith(QStringLiteral("Usage: srtpair-cli join ")) &&
                !run.out.contains(QStringLiteral("--pair")));
        // Nothing offered that does not work.
        run = RunCli({"--help-all"});
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.err.startsWith(QStringLiteral("srtpair-cli: unknown option '--help-all'\nUsage: ")));
        run = RunCli({"--version"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.startsWith(QStringLiteral("srtpair-cli ")));
        // The window program answers on the terminal, with no display.
        for (const auto& [option, begins] :
             {std::pair{"--help", "Usage: srtpair [SRT1 [SRT2]]\n"}, std::pair{"--version", "srtpair "}}) {
            QProcess window;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.remove(QStringLiteral("DISPLAY"));
            environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
            window.setProcessEnvironment(environment);
            window.start(QStringLiteral(SRTPAIR_WINDOW), {QString::fromLatin1(option)});
            QVERIFY(window.waitForFinished(30000));
            QCOMPARE(window.exitCode(), 0);
            QVERIFY(window.readAllStandardOutput().startsWith(begins));
        }
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The include that follows brings
// in the code that moc generates for the class, which is required because a Q_OBJECT class is
// defined here in a source file.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
