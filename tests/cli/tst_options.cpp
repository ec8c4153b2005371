// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's arguments as a request: what each option sets, what is
// wrong usage, and that the usage names the options the parser knows.

#include "Options.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Turns parsed command lines into one line of text, so that a table row can state a whole request
// as a string. The rows hold the arguments as typed; they are split at spaces, go through
// ParseCommandLine, and the result is either flattened by Summary and Input or, for wrong usage,
// compared by its kind and message. The last test runs the built program instead and compares two
// parts of its help. Paths are shown relative to the current folder, which initTestCase moves into
// a temporary one, so the expected texts need not know its name.
QString Input(const TInput& input)
{
    return QStringLiteral("%1 %2%3%4%5 shift=%6 format=%7")
        .arg(QDir(QDir::currentPath()).relativeFilePath(input.path), input.encoding, input.join ? " join" : "",
             input.cleaning.stripFonts ? " fonts" : "", input.cleaning.noSdh ? " sdh" : "")
        .arg(input.shift)
        .arg(input.format.format.isEmpty() ? QStringLiteral("-") : input.format.format);
}

// What a parsed command line asks for, in a line.
QString Summary(const TCommandLine& line)
{
    // The kinds that return here carry no merge request; the three that break share the long form
    // below. Without a default label, a compiler that warns about unhandled enumerators can point
    // here when a kind is added.
    switch (line.kind) {
    case TCommandLine::TKind::Usage: return QStringLiteral("usage: ") + line.text;
    case TCommandLine::TKind::Help: return QStringLiteral("help ") + line.text;
    case TCommandLine::TKind::Version: return QStringLiteral("version");
    case TCommandLine::TKind::Repair:
        // Renumber and join are one kind of request, told apart by the renumber flag alone, so the
        // flag picks the word shown.
        return QStringLiteral("%1 [%2] -> %3%4")
            .arg(line.repair.renumber ? "renumber" : "join", Input(line.repair.input),
                 QDir(QDir::currentPath()).relativeFilePath(line.repair.out), line.repair.force ? " force" : "");
    case TCommandLine::TKind::Merge:
    case TCommandLine::TKind::MergeDir:
    case TCommandLine::TKind::Cards: break;
    }
    // A merge-dir and a cards request each hold a merge request of their own, so one formatter
    // serves all three. The operands are lvalues of one type, so the reference binds to the member
    // inside line and nothing is copied.
    const TMergeRequest& m = line.kind == TCommandLine::TKind::Merge ? line.merge
        : line.kind == TCommandLine::TKind::Cards                    ? line.cards.merge
                                                                     : line.mergeDir.merge;
    // The colour is printed even when it is off, so a row also checks the defaults: "#FFFF80" when
    // off, "on #FFFF80" when on.
    const auto color = [](const TColoring& c) {
        return QStringLiteral("%1%2%3").arg(c.on ? "on " : "", c.colorText, c.top ? " top" : "");
    };
    // QString::arg fills the lowest-numbered markers still left, so the chained calls must keep
    // the order of the template: the first takes %1 to %9, the next %10 for the timing, then %11
    // to %13 for the colours and %14 to %15 for the format and quiet. An argument added in the
    // middle shifts all that follow.
    QString text =
        QStringLiteral("%1 [%2] [%3] -> %4%5 order=%6 renumber=%7 pair=%8%9 timing=%10 colours=%11/%12%13 "
                       "format=%14%15")
            .arg(line.kind == TCommandLine::TKind::Merge       ? "merge"
                     : line.kind == TCommandLine::TKind::Cards ? "cards"
                                                               : "merge-dir",
                 Input(m.inputs[0]), Input(m.inputs[1]), QDir(QDir::currentPath()).relativeFilePath(m.out),
                 m.force ? " force" : "", m.order == TMergeOrder::Srt1Srt2 ? "1/2" : "2/1", m.renumber ? "1" : "0",
                 m.byTime ? "time" : "number", m.sync ? " sync" : "")
            .arg(m.timing)
            .arg(color(m.colors.srt1), color(m.colors.srt2), m.colors.inlineForm ? " inline" : "")
            .arg(m.format == TOutputFormat::Srt ? QStringLiteral("srt")
                     : m.format == TOutputFormat::Ass
                     ? QStringLiteral("ass %1 %2/%3").arg(m.look.font).arg(m.look.sizes[0]).arg(m.look.sizes[1])
                     : QStringLiteral("vtt"),
                 m.quiet ? " quiet" : "");
    // Appended for this kind alone, so the rows for a plain merge need not mention languages.
    if (line.kind == TCommandLine::TKind::MergeDir)
        text += QStringLiteral(" langs=%1/%2").arg(line.mergeDir.langs[0], line.mergeDir.langs[1]);
    if (line.kind == TCommandLine::TKind::Cards)
        text += QStringLiteral(" video=%1 deck=%2 pad=%3")
                    .arg(QDir(QDir::currentPath()).relativeFilePath(line.cards.video), line.cards.deck)
                    .arg(line.cards.pad);
    return text;
}

}  // namespace

class TestOptions : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Qt Test calls this slot before the others. The folders en and ru are the inputs of the
    // merge-dir rows; files such as a.srt are not created, so the merge rows also show that
    // parsing does not ask for the inputs to exist.
    void initTestCase()
    {
        QVERIFY(QDir::setCurrent(m_dir.path()));
        QVERIFY(QDir().mkpath(QStringLiteral("en")) && QDir().mkpath(QStringLiteral("ru")));
    }

    // The arguments are split at spaces later, so no single argument in a row can contain one.
    void requests_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("summary");
        const QString plain = QStringLiteral("#FFFF80/#FFFFFF");
        QTest::newRow("merge, defaults") << "merge a.srt b.srt -o o.srt"
                                         << "merge [a.srt utf-8 shift=0 format=-] [b.srt utf-8 shift=0 format=-] -> "
                                            "o.srt order=1/2 renumber=1 pair=number timing=0 colours=" +
                plain + " format=srt";
        // Shifts are typed in seconds and held in thousandths: -2.5 gives -2500 and +0.3 gives
        // 300. UTF_8 comes out as utf-8, --join1 touches the first input alone, and pairing by
        // time turns renumbering off without --no-renumber.
        QTest::newRow("merge, every switch of the pairing")
            << "merge a.srt b.srt -o o.srt -f --order 2/1 --pair time --sync --timing 2 -q --shift1 -2.5 "
               "--shift2 +0.3 --encoding1 UTF_8 --encoding2 auto --join1"
            << "merge [a.srt utf-8 join shift=-2500 format=-] [b.srt auto shift=300 format=-] -> o.srt force "
               "order=2/1 renumber=0 pair=time sync timing=2 colours=" +
                plain + " format=srt quiet";
        // No --pair is given: --sync alone switches the pairing to time, and renumbering goes off
        // with it. The timing stays at its default, 0.
        QTest::newRow("merge, a sync asks for pairing by time")
            << "merge a.srt b.srt -o o.srt --sync"
            << "merge [a.srt utf-8 shift=0 format=-] [b.srt utf-8 shift=0 format=-] -> o.srt order=1/2 renumber=0 "
               "pair=time sync timing=0 colours=" +
                plain + " format=srt";
        // Options ending in 2 leave the first language as it was, off and in its default colour.
        // The typed #80ffff is stored in capitals.
        QTest::newRow("merge, colour form")
            << "merge a.srt b.srt -o o.srt --color2 --rgb2 #80ffff --top2 --no-renumber"
            << "merge [a.srt utf-8 shift=0 format=-] [b.srt utf-8 shift=0 format=-] -> o.srt order=1/2 renumber=0 "
               "pair=number timing=0 colours=#FFFF80/on #80FFFF top format=srt";
        // --inline by itself turns the colours of both languages on.
        QTest::newRow("merge, inline") << "merge a.srt b.srt -o o.srt --inline"
                                       << "merge [a.srt utf-8 shift=0 format=-] [b.srt utf-8 shift=0 format=-] -> "
                                          "o.srt order=1/2 renumber=1 pair=number timing=0 colours=on #FFFF80/on "
                                          "#FFFFFF inline format=srt";
        // The output's extension selects ASS without --format. The first size keeps its default of
        // 64 beside the given 72, and the cleaning options, which have no number, reach both
        // inputs. The first input's format stays unset although it is named a.vtt: the request
        // records what was typed.
        QTest::newRow("merge, ASS by the extension")
            << "merge a.vtt b.ass -o o.ass --size2 72 --font DejaVu --format2 ass --strip-fonts --no-sdh"
            << "merge [a.vtt utf-8 fonts sdh shift=0 format=-] [b.ass utf-8 fonts sdh shift=0 format=ass] -> o.ass "
               "order=1/2 renumber=1 pair=number timing=0 colours=" +
                plain + " format=ass DejaVu 64/72";
        QTest::newRow("merge, WebVTT by name") << "merge a.srt b.srt -o o.txt --format vtt"
                                               << "merge [a.srt utf-8 shift=0 format=-] [b.srt utf-8 shift=0 "
                                                  "format=-] -> o.txt order=1/2 renumber=1 pair=number timing=0 "
                                                  "colours=" +
                plain + " format=vtt";
        // The two folders take the places of the input files, and the language tags keep their
        // case.
        QTest::newRow("merge-dir with languages")
            << "merge-dir en ru -o out --lang1 en --lang2 pt-BR --pair time"
            << "merge-dir [en utf-8 shift=0 format=-] [ru utf-8 shift=0 format=-] -> out order=1/2 renumber=0 "
               "pair=time timing=0 colours=" +
                plain + " format=srt langs=en/pt-BR";
        // These commands have one input, so their options carry no number: --encoding, not
        // --encoding1. The lone "-" must pass as a value of -o and not be refused as an option.
        QTest::newRow("renumber") << "renumber in.srt -o - --encoding cp1251 --format-in srt"
                                  << "renumber [in.srt cp1251 shift=0 format=srt] -> - ";
        QTest::newRow("join, forced") << "join - -o out.srt -f --no-sdh"
                                      << "join [- utf-8 sdh shift=0 format=-] -> out.srt force";
        QTest::newRow("help of a command") << "merge --help"
                                           << "help merge";
        QTest::newRow("version") << "--version"
                                 << "version";
    }
    void requests()
    {
        QFETCH(QString, arguments);
        QFETCH(QString, summary);
        // The parser expects the program's name first, as in QCoreApplication::arguments().
        // Skipping empty parts makes an empty row a list of just that name, which is how the "no
        // command" case is reached.
        const TCommandLine line =
            ParseCommandLine(QStringList{QStringLiteral("srtpair-cli")} + arguments.split(u' ', Qt::SkipEmptyParts));
        // Trimming evens out the ends alone, such as the space after "-> -" in the renumber row;
        // spaces inside the line must match exactly.
        QCOMPARE(Summary(line).trimmed(), summary.trimmed());
    }

    void usageErrors_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("problem");
        QTest::newRow("no command") << ""
                                    << "missing command";
        QTest::newRow("unknown command") << "frob a -o b"
                                         << "unknown command \"frob\"";
        QTest::newRow("unknown option") << "merge a b -o c --bogus"
                                        << "unknown option '--bogus'";
        QTest::newRow("no output") << "merge a b"
                                   << "missing -o OUT";
        QTest::newRow("one file short") << "merge a -o c"
                                        << "missing input file";
        QTest::newRow("a file too many") << "renumber a b -o c"
                                         << "unexpected argument \"b\"";
        // A value that is a known option is refused, and the message uses the long name though -o
        // was typed. A leading hyphen alone is no ground for refusal: "--shift1 -2.5" is accepted
        // among the requests.
        QTest::newRow("an option as a value") << "merge a b -o -f"
                                              << "--output takes a value, not the option \"-f\"";
        QTest::newRow("merge's option on renumber") << "renumber a -o c --join1"
                                                    << "--join1 belongs to merge only";
        // The counterpart of the row above: the message also names the numbered options to use
        // instead.
        QTest::newRow("renumber's option on merge") << "merge a b -o c --encoding auto"
                                                    << "--encoding belongs to renumber and join; merge takes "
                                                       "--encoding1 and --encoding2";
        QTest::newRow("both at the top") << "merge a b -o c.ass --top1 --top2"
                                         << "--top1 and --top2 together leave no language at the bottom";
        // The conflict needs the explicit --pair number; left out, --sync picks time by itself.
        QTest::newRow("sync by number") << "merge a b -o c --sync --pair number"
                                        << "--sync goes with --pair time or sentence";
        QTest::newRow("pair by words") << "merge a b -o c --pair words"
                                       << "--pair takes number, time or sentence, not \"words\"";
        QTest::newRow("timing 3") << "merge a b -o c --pair time --timing 3"
                                  << "--timing takes 1 or 2, not \"3\"";
        QTest::newRow("machine's encoding") << "merge a b -o c --encoding1 locale"
                                            << "--encoding1: unknown encoding \"locale\"";
        QTest::newRow("order") << "merge a b -o c --order 3/1"
                               << "--order takes 1/2 or 2/1, not \"3/1\"";
        QTest::newRow("colour") << "merge a b -o c --rgb1 12345"
                                << "--rgb1 takes six hexadecimal digits RRGGBB";
        QTest::newRow("two standard inputs") << "merge - - -o c"
                                             << "only one input may be standard input (-)";
        QTest::newRow("one language") << "merge-dir en ru -o out --lang1 en"
                                      << "--lang1 and --lang2 go together";
        QTest::newRow("merge-dir's option on merge") << "merge a b -o c --lang1 en --lang2 ru"
                                                     << "--lang1 belongs to merge-dir only";
        QTest::newRow("output in an input folder") << "merge-dir en ru -o en"
                                                   << "OUTDIR is DIR1 or DIR2; give a folder of its own";
        // The same folder twice is wrong only without languages, since nothing else would tell the
        // two sides apart.
        QTest::newRow("one folder twice") << "merge-dir en en -o out"
                                          << "DIR1 and DIR2 are the same folder; give --lang1 and --lang2";
        QTest::newRow("colour in ASS") << "merge a b -o c.ass --color1"
                                       << "--color1 is for SRT output: ASS and WebVTT colour both languages "
                                          "(--rgb1, --rgb2)";
        // The same option with --color2 beside it, as --top2 in the requests, is accepted.
        QTest::newRow("top without colour") << "merge a b -o c --top1"
                                            << "--top1 goes with colour form (--color1 or --color2), or ASS or "
                                               "WebVTT output";
        // The decimal sign is a point whatever the user's locale; a comma is not read as one.
        QTest::newRow("shift") << "merge a b -o c --shift1 1,5"
                               << "--shift1 takes seconds such as -2.5 or +0.300, not \"1,5\"";
        QTest::newRow("input format") << "merge a b -o c --format1 doc"
                                      << "--format1 takes srt, vtt or ass, not \"doc\"";
    }
    void usageErrors()
    {
        QFETCH(QString, arguments);
        QFETCH(QString, problem);
        const TCommandLine line =
            ParseCommandLine(QStringList{QStringLiteral("srtpair-cli")} + arguments.split(u' ', Qt::SkipEmptyParts));
        // The kind is checked before the text because a help request also carries text. The casts
        // let a mismatch print as two numbers.
        QCOMPARE(int(line.kind), int(TCommandLine::TKind::Usage));
        QCOMPARE(line.text, problem);
    }

    void usageNamesTheOptionsOfTheHelp_data()
    {
        QTest::addColumn<QString>("command");
        for (const char* command : {"merge", "merge-dir", "renumber", "join"})
            QTest::newRow(command) << QString::fromLatin1(command);
    }
    // Runs the real program, cuts its help at the "Options:" heading, and collects the long option
    // names on either side. The two sets must be equal, so an option added to one part and
    // forgotten in the other fails the row of its command.
    void usageNamesTheOptionsOfTheHelp()
    {
        // The usage line of a command and its list of options must not drift.
        QFETCH(QString, command);
        QProcess cli;
        // SRTPAIR_CLI has to be a macro that expands to a string literal, the program's path,
        // because QStringLiteral accepts nothing else.
        cli.start(QStringLiteral(SRTPAIR_CLI), {command, QStringLiteral("--help")});
        QVERIFY(cli.waitForFinished());
        const QString help = QString::fromUtf8(cli.readAllStandardOutput());
        const qsizetype optionsAt = help.indexOf(QLatin1String("\nOptions:\n"));
        // indexOf gives -1 when the heading is missing, and left(-1) would return the whole text,
        // so the comparison would no longer be between two parts.
        QVERIFY(optionsAt > 0);
        static const QRegularExpression name(QStringLiteral("--([a-z0-9-]+)"));
        // A set drops repeats, so an option may be mentioned several times. The capture leaves out
        // the two hyphens: "--pair time" adds "pair". Short options such as -f do not match.
        const auto names = [](const QString& text) {
            QSet<QString> found;
            for (const QRegularExpressionMatch& match : name.globalMatch(text))
                found << match.captured(1);
            return found;
        };
        QSet<QString> usage = names(help.left(optionsAt));
        // The second argument of mid is a length, hence the subtraction: with the headings at 300
        // and 900, 600 characters are taken. Stopping at the examples keeps options used there
        // from counting as listed.
        QSet<QString> listed = names(help.mid(optionsAt, help.indexOf(QLatin1String("\nExamples:")) - optionsAt));
        // The usage says "-o OUT", "every option of merge" and leaves out help and version.
        usage << QStringLiteral("output") << QStringLiteral("help") << QStringLiteral("version");
        // The usage of merge-dir refers to merge's options in words, so their names are fetched
        // from merge's own usage and united with the set. Taking just the part before its
        // "Options:" keeps this a check of usage against list.
        if (command == u"merge-dir") {
            QProcess merge;
            merge.start(QStringLiteral(SRTPAIR_CLI), {QStringLiteral("merge"), QStringLiteral("--help")});
            QVERIFY(merge.waitForFinished());
            const QString mergeHelp = QString::fromUtf8(merge.readAllStandardOutput());
            usage += names(mergeHelp.left(mergeHelp.indexOf(QLatin1String("\nOptions:\n"))));
        }
        // Names that only the descriptions mention (--pair time, --rgb1 ...) are in the list already.
        QCOMPARE(usage, listed);
    }
};

// Creates a QCoreApplication without any GUI, enough for QProcess. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestOptions)
#include "tst_options.moc"
