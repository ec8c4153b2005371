// SPDX-License-Identifier: GPL-3.0-or-later
// The usages and the help, made from the option declarations.
#include "OptionTable.h"
#include "Options.h"

#include <QTextStream>

#include <algorithm>

namespace {

// Printed as they stand under "Examples:", so each line brings its own indent and line end.
// PrintHelp also joins several of these texts end to end; one without a final newline would run
// into the next. A remark on an example stands below it in brackets, indented further.
const char* const kMergeExamples =
    "  srtpair-cli merge film.en.srt film.ru.srt -o film.en-ru.srt\n"
    "  srtpair-cli merge film.en.srt film.es.srt -o film.en-es.srt --pair time\n"
    "      (when the two files were cut from different timings)\n"
    "  srtpair-cli merge film.en.srt film.es.srt -o film.en-es.srt --pair time --sync\n"
    "  srtpair-cli merge film.en.srt film.ru.srt -o film.en-ru.srt --encoding2 windows-1251\n"
    "  srtpair-cli merge film.en.srt film.ru.srt -o film.en-ru.srt -q\n"
    "  cat film.ru.srt | srtpair-cli merge film.en.srt - -o - > film.en-ru.srt\n"
    "  srtpair-cli merge film.en.srt film.ru.srt -o film.en-ru.srt --inline --rgb2 80FFFF\n"
    "  srtpair-cli merge film.en.srt film.ru.srt -o film.en-ru.srt --color1 --color2 --top2\n"
    "  srtpair-cli merge film.en.srt film.ru.srt -o film.en-ru.srt --pair time --shift2 -2.5\n";
const char* const kMergeDirExamples =
    "  srtpair-cli merge-dir season1/en season1/ru -o season1/en-ru\n"
    "      (Show.S01E02.en.srt pairs with Show.s1e2.ru.srt and Show.1x02.ru.srt alike)\n"
    "  srtpair-cli merge-dir season1 season1 -o season1/en-zh --lang1 en --lang2 zh\n"
    "      (Show.S01E01.en.srt and Show.S01E01.zh.srt give Show.S01E01.en-zh.srt)\n";
const char* const kCardsExamples =
    "  srtpair-cli cards film.en.srt film.de.srt -o film.tsv\n"
    "  srtpair-cli cards film.en.srt film.de.srt -o film.tsv --video film.mkv --pair time --sync\n"
    "      (each card with its sound and a still, in film.media/)\n";
// Shared by renumber and join, whose help differs only in the command named in the usage.
const char* const kRepairExamples = "  srtpair-cli renumber film.fr.srt -o film.fr.utf8.srt --encoding auto\n"
                                    "  srtpair-cli join film.en.srt -o film.en.joined.srt\n";

// An option as a usage line shows it: its names, and the values it takes
// where they are few ("--order 1/2|2/1"), else its value's name.
QString UsageForm(const QCommandLineOption& option)
{
    // Keyed by the option's name without dashes. An option not listed here shows the value name
    // from its declaration, so a new choice of values must be added here as well to be seen in the
    // usage.
    static const std::pair<const char*, const char*> kValues[] = {
        {"order", "1/2|2/1"},        {"pair", "number|time|sentence"}, {"timing", "1|2"},
        {"encoding1", "NAME|auto"},  {"encoding2", "NAME|auto"},       {"encoding", "NAME|auto"},
        {"format", "srt|ass|vtt"},   {"format1", "srt|vtt|ass"},       {"format2", "srt|vtt|ass"},
        {"format-in", "srt|vtt|ass"}};
    QStringList forms;
    // One-letter names get one dash, longer ones two: the names q and quiet would give
    // "-q|--quiet".
    for (const QString& name : option.names())
        forms << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    QString form = forms.join(u'|');
    if (option.valueName().isEmpty())
        return form;
    QString values = option.valueName();
    // Only the last declared name is compared, so an option with several names is found here only
    // if the listed one comes last.
    for (const auto& [name, given] : kValues)
        if (option.names().last() == QLatin1String(name))
            values = QLatin1String(given);
    return form + u' ' + values;
}

// A command's usage: "Usage: srtpair-cli COMMAND ARGUMENTS", then each
// option in brackets, wrapped at 100 columns under the first option.
QString UsageOf(const QString& command, const QString& arguments, const QList<const QCommandLineOption*>& options,
                const QStringList& extra = {})
{
    QString text = QStringLiteral("Usage: srtpair-cli %1 %2").arg(command, arguments);
    // Continuation lines start where the arguments do: for merge that is after 25 columns, "Usage:
    // " being 7, "srtpair-cli " 12 and "merge " 6.
    const qsizetype indent = QStringLiteral("Usage: srtpair-cli %1 ").arg(command).size();
    qsizetype column = text.size();
    QStringList pieces;
    for (const QCommandLineOption* option : options)
        pieces << u'[' + UsageForm(*option) + u']';
    for (const QString& piece : pieces + extra) {
        // The 1 is the space before the piece. At column 90 a piece of 9 characters ends at 100
        // and stays, one of 10 goes to the next line. A piece is never split, so one too long for
        // any line runs past the limit.
        if (column + 1 + piece.size() > 100) {
            text += u'\n' + QString(indent, u' ');
            column = indent;
        } else {
            text += u' ';
            ++column;
        }
        text += piece;
        column += piece.size();
    }
    return text + u'\n';
}

// The usage of each command, made from its options.
QString MergeUsage()
{
    const TOptions& o = Options();
    // The order here is the order shown. This list is separate from the Common and MergeOnly lists
    // that PrintHelp describes, so a new option appears in the usage only once it is added here
    // too.
    return UsageOf(QStringLiteral("merge"), QStringLiteral("SRT1 SRT2 -o OUT"),
                   {&o.orderOption,      &o.noRenumberOption, &o.join1Option,     &o.join2Option,   &o.color1Option,
                    &o.color2Option,     &o.rgb1Option,       &o.rgb2Option,      &o.forceOption,   &o.pairOption,
                    &o.syncOption,       &o.encoding1Option,  &o.encoding2Option, &o.quietOption,   &o.inlineOption,
                    &o.top1Option,       &o.top2Option,       &o.shift1Option,    &o.shift2Option,  &o.timingOption,
                    &o.stripFontsOption, &o.noSdhOption,      &o.formatOption,    &o.fontOption,    &o.size1Option,
                    &o.size2Option,      &o.format1Option,    &o.format2Option,   &o.styles1Option, &o.styles2Option});
}
QString MergeDirUsage()
{
    const TOptions& o = Options();
    // No option pointers are passed, only finished pieces, which UsageOf wraps like the others.
    // The two language options share one pair of brackets and so always stay on one line.
    return UsageOf(QStringLiteral("merge-dir"), QStringLiteral("DIR1 DIR2 -o OUTDIR"), {},
                   {QStringLiteral("[%1 %2]").arg(UsageForm(o.lang1Option), UsageForm(o.lang2Option)),
                    QStringLiteral("[every option of merge]")});
}
QString RepairUsage(const QString& command)
{
    // One list serves both repair commands; only the name in front differs, and with it the indent
    // of wrapped lines.
    const TOptions& o = Options();
    return UsageOf(
        command, QStringLiteral("IN -o OUT"),
        {&o.encodingOption, &o.forceOption, &o.stripFontsOption, &o.noSdhOption, &o.formatInOption, &o.stylesOption});
}
QString CardsUsage()
{
    // Written out by hand like merge's list. Next to the pairing and reading options it has the
    // deck's own, and it leaves out those for colour, font, size, place and output format.
    const TOptions& o = Options();
    return UsageOf(QStringLiteral("cards"), QStringLiteral("SRT1 SRT2 -o DECK.tsv"),
                   {&o.videoOption,   &o.deckOption,       &o.padOption,       &o.orderOption,   &o.noRenumberOption,
                    &o.join1Option,   &o.join2Option,      &o.forceOption,     &o.pairOption,    &o.syncOption,
                    &o.timingOption,  &o.encoding1Option,  &o.encoding2Option, &o.quietOption,   &o.shift1Option,
                    &o.shift2Option,  &o.stripFontsOption, &o.noSdhOption,     &o.format1Option, &o.format2Option,
                    &o.styles1Option, &o.styles2Option});
}
// Every command's, one line beginning "Usage:".
QString Usage()
{
    QString text;
    // Only the first usage keeps its "Usage:". In the later ones those 6 characters become 6
    // spaces, so that the wrapped lines, indented for the full width, still stand under their
    // command's arguments.
    for (const QString& usage : {MergeUsage(), MergeDirUsage(), RepairUsage(QStringLiteral("renumber")),
                                 RepairUsage(QStringLiteral("join")), CardsUsage()})
        text += text.isEmpty() ? usage : QString(usage).replace(0, 6, QString(6, u' '));
    return text;
}

// The usage, what the program does, the options given and examples.
void PrintHelpOf(const QString& usage, const QList<const QCommandLineOption*>& options, const QString& examples)
{
    // The stream buffers its text and flushes it when it is destroyed, at the end of this
    // function.
    QTextStream out(stdout);
    out << usage
        << "\nBuilds one bilingual SRT file out of two SRT files of the same film. "
           "A path of \"-\" is standard input\nor output.\n\nOptions:\n";
    // A first pass builds all the name columns, since the widest must be known before the first
    // line can be printed. Entry k of names belongs to entry k of options.
    QStringList names;
    int widest = 0;
    for (const QCommandLineOption* option : options) {
        QStringList forms;
        for (const QString& name : option->names())
            forms << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        QString text = forms.join(QStringLiteral(", "));
        if (!option->valueName().isEmpty())
            text += QStringLiteral(" <%1>").arg(option->valueName());
        widest = std::max(widest, int(text.size()));
        names << text;
    }
    // Descriptions wrap at 100 columns, under their own start.
    const int indent = widest + 4;
    for (qsizetype k = 0; k < names.size(); ++k) {
        out << "  " << names[k].leftJustified(widest + 2);
        int column = indent;
        bool first = true;
        for (const QString& word : options[k]->description().split(u' ')) {
            // Counted as in UsageOf, with 1 for the space between words. The first word is never
            // wrapped, however long, as that would leave the option's name alone on its line.
            if (!first && column + 1 + word.size() > 100) {
                out << "\n" << QString(indent, u' ');
                column = indent;
            } else if (!first) {
                out << ' ';
                ++column;
            }
            out << word;
            column += int(word.size());
            first = false;
        }
        out << "\n";
    }
    out << "\nExamples:\n" << examples;
}

}  // namespace

// The brief form, with no list of options. The command is looked up by its exact name, and one not
// in the table, an empty one included, gets the general text that names all five.
QString ShortUsage(const QString& command)
{
    static const std::pair<const char*, const char*> kCommands[] = {{"merge", "SRT1 SRT2 -o OUT"},
                                                                    {"merge-dir", "DIR1 DIR2 -o OUTDIR"},
                                                                    {"renumber", "IN -o OUT"},
                                                                    {"join", "IN -o OUT"},
                                                                    {"cards", "SRT1 SRT2 -o DECK.tsv"}};
    // The command's name fills both places marked %1, in the usage and in the hint below it.
    for (const auto& [name, arguments] : kCommands)
        if (command == QLatin1String(name))
            return QStringLiteral(
                       "Usage: srtpair-cli %1 %2 [OPTION]...\nTry 'srtpair-cli %1 --help' for every option.\n")
                .arg(QLatin1String(name), QLatin1String(arguments));
    return QStringLiteral("Usage: srtpair-cli merge|merge-dir|renumber|join|cards ARGUMENTS... [OPTION]...\n"
                          "Try 'srtpair-cli --help' for every command and option.\n");
}

void PrintHelp(const QString& asked)
{
    const TOptions& o = Options();
    const QList<const QCommandLineOption*> common = o.Common();
    const QList<const QCommandLineOption*> mergeOnly = o.MergeOnly();
    const QList<const QCommandLineOption*> repairOnly = o.RepairOnly();
    const QList<const QCommandLineOption*> mergeDirOnly = o.MergeDirOnly();
    // Each command's help joins its own usage, the options it accepts and its examples. Any other
    // value of asked, an empty one included, gets the general help with the usages of all
    // commands. There the first examples are made a QString, because two plain character pointers
    // cannot be added.
    if (asked == u"merge")
        PrintHelpOf(MergeUsage(), common + mergeOnly, kMergeExamples);
    else if (asked == u"merge-dir")
        PrintHelpOf(MergeDirUsage(), common + mergeOnly + mergeDirOnly, kMergeDirExamples);
    else if (asked == u"renumber" || asked == u"join")
        PrintHelpOf(RepairUsage(asked), common + repairOnly, kRepairExamples);
    else if (asked == u"cards")
        PrintHelpOf(CardsUsage(), common + o.PairingOnly() + o.CardsOnly(), kCardsExamples);
    else
        PrintHelpOf(Usage(), common + mergeOnly + mergeDirOnly + repairOnly,
                    QString::fromUtf8(kMergeExamples) + kMergeDirExamples + kRepairExamples);
}
