// SPDX-License-Identifier: GPL-3.0-or-later
#include "Options.h"

#include "ColorText.h"
#include "Decoding.h"
#include "FileName.h"
#include "OptionTable.h"
#include "OptionValues.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <optional>

namespace {

// What is wrong with the arguments, told to the user; none when nothing is.
using TProblem = std::optional<QString>;

// The path made absolute (standard input and output stay "-"), as text
// alone: QFileInfo would take it through the system's encoding and lose
// bytes that are not UTF-8.
QString FullPath(const QString& path)
{
    return path == kStandardStream ? path : AbsolutePath(path);
}

// The options of the output's form, for ChooseOutputForm.
struct TFormOptions {
    // All members are references of the same type, and CheckMergeFiles fills them by position. A
    // change of order here must be made there too, as the compiler would not notice a swap. The
    // options must outlive this struct.
    const QCommandLineOption& format;
    const QCommandLineOption& out;
    const QCommandLineOption& color1;
    const QCommandLineOption& color2;
    const QCommandLineOption& inlineForm;
    const QCommandLineOption& top1;
    const QCommandLineOption& top2;
    const QCommandLineOption& font;
    const QCommandLineOption& size1;
    const QCommandLineOption& size2;
};

// The output format and the look of ASS as the options ask; the problem
// with them when they ask for what cannot be, else empty.
TProblem ChooseOutputForm(const QCommandLineParser& parser, const TFormOptions& o, bool isMergeDir,
                          TOutputFormat& format, TAssLook& look)
{
    // Named, or told by OUT's extension.
    format = TOutputFormat::Srt;
    // A named format wins over the extension: with "--format srt" an OUT called film.ass is still
    // written as SRT.
    if (parser.isSet(o.format)) {
        const QString name = parser.value(o.format);
        const TFormatEntry* named = FormatNamed(name);
        if (!named)
            return QStringLiteral("--format takes %1, not \"%2\"").arg(FormatNames(), name);
        format = named->format;
    } else if (!isMergeDir) {
        // Skipped for merge-dir, whose OUT is a folder. An extension that names no format falls
        // back to SRT.
        const TFormatEntry* byName = FormatOfFileName(parser.value(o.out));
        format = byName ? byName->format : TOutputFormat::Srt;
    }
    // Leaves --inline out on purpose of the checks below: it excludes these two options and does
    // not make --top1 or --top2 valid.
    const bool colorForm = parser.isSet(o.color1) || parser.isSet(o.color2);
    if (format != TOutputFormat::Srt) {
        // Both languages always carry their own colour there.
        for (const QCommandLineOption* option : {&o.color1, &o.color2, &o.inlineForm}) {
            if (parser.isSet(*option))
                return QStringLiteral("--%1 is for SRT output: ASS and WebVTT colour both languages "
                                      "(--rgb1, --rgb2)")
                    .arg(option->names().first());
        }
        // For ASS and WebVTT one language has to stay at the bottom; either option alone is fine.
        if (parser.isSet(o.top1) && parser.isSet(o.top2))
            return QStringLiteral("--top1 and --top2 together leave no language at the bottom");
    } else {
        if (parser.isSet(o.inlineForm) && colorForm)
            return QStringLiteral("--inline is a form of its own: not with --color1 or --color2");
        for (const QCommandLineOption* option : {&o.top1, &o.top2}) {
            // Either colour option is enough for either position, so --top1 with only --color2
            // passes.
            if (parser.isSet(*option) && !colorForm)
                return QStringLiteral("--%1 goes with colour form (--color1 or --color2), or ASS or WebVTT output")
                    .arg(option->names().first());
        }
    }
    for (const QCommandLineOption* option : {&o.font, &o.size1, &o.size2}) {
        // Stricter than the checks above: WebVTT output refuses the font and the sizes as well,
        // not only SRT.
        if (parser.isSet(*option) && format != TOutputFormat::Ass)
            return QStringLiteral("--%1 goes with ASS output").arg(option->names().first());
    }
    if (parser.isSet(o.font)) {
        // The look is changed only for options that are given, so the defaults of TAssLook hold
        // for the rest.
        look.font = parser.value(o.font);
        if (look.font.trimmed().isEmpty())
            return QStringLiteral("--font takes a font name, not an empty one");
        // In an ASS style line commas separate the fields and a newline ends the line, so either
        // one in the name would break the style.
        if (look.font.contains(u',') || look.font.contains(u'\n'))
            return QStringLiteral("--font takes a font name without commas");
    }
    for (int f = 0; f < 2; ++f) {
        const QCommandLineOption& option = f == 0 ? o.size1 : o.size2;
        if (!parser.isSet(option))
            continue;
        bool ok = false;
        look.sizes[f] = parser.value(option).toInt(&ok);
        // Text that is no number leaves ok false. The size has been overwritten by then, but the
        // returned problem keeps ParseCommandLine from building a request out of it.
        if (!ok || look.sizes[f] < 1 || look.sizes[f] > 1000)
            return QStringLiteral("--%1 takes a size from 1 to 1000").arg(option.names().first());
    }
    return {};
}

// What the options give a merge once checked.
struct TMergeValues {
    // True for pairing by sentence too, so code that asks only whether the timing lines are used
    // can test this one flag.
    bool byTime = false;
    bool bySentence = false;
    // 1 or 2 as --timing says, 0 when it is not given.
    int timing = 0;
    // Empty until CheckMergeValues fills it with "1/2" or "2/1".
    QString order;
    // The colours stand unless --rgb1 or --rgb2 replaces them, in the layout that ParseRgb
    // returns, red in the lowest byte.
    TColorValue color1 = kShape1StartColor;
    TColorValue color2 = kShape2StartColor;
    TOutputFormat format = TOutputFormat::Srt;
    TAssLook look;
    // Milliseconds to add to the times of SRT1 and SRT2; negative values move them earlier.
    qint64 shifts[2] = {0, 0};
};

// The parser given every option: what is wrong with the arguments as
// options, if anything.
TProblem ParseOptions(QCommandLineParser& parser, const TOptions& o, const QStringList& arguments)
{
    // The options have to be registered before parse runs, or it would report each of them as
    // unknown.
    for (const QCommandLineOption* option : o.Every())
        parser.addOption(*option);
    // These two declarations serve only Qt's help text. The parser does not enforce them, so
    // CheckCommand counts the files itself.
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("merge, merge-dir, renumber, join or cards"));
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("SRT1 SRT2 for merge, IN otherwise"));
    // parse only reports failure, where Qt's process would print a message and end the program by
    // itself.
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        // Only the first unknown option is told. Its name comes without dashes, so they are put
        // back by length: "x" becomes "-x" and "foo" becomes "--foo".
        if (!unknown.isEmpty())
            return (QStringLiteral("unknown option '%1%2'")
                        .arg(unknown.first().size() > 1 ? QStringLiteral("--") : QStringLiteral("-"), unknown.first()));
        QString problem = parser.errorText();
        // Qt's sentence is brought into the form of the other messages here, which start in lower
        // case and have no full stop. The test for empty text guards the access to its first
        // character.
        if (!problem.isEmpty())
            problem[0] = problem[0].toLower();
        if (problem.endsWith(u'.'))
            problem.chop(1);
        return (problem);
    }
    const QList<const QCommandLineOption*> everyOption = o.Every();
    // Names are compared without their dashes, as names() holds them: "o" and "output", not "-o".
    const auto IsOptionName = [&everyOption](const QString& name) {
        return std::any_of(everyOption.begin(), everyOption.end(),
                           [&](const QCommandLineOption* option) { return option->names().contains(name); });
    };
    // "-o -o" means a forgotten value, not a file named "-o".
    for (const QCommandLineOption* each : o.WithValues()) {
        const QCommandLineOption& option = *each;
        if (!parser.isSet(option))
            continue;
        const QString value = parser.value(option);
        // A lone "-" is a real value, standard input or output, and passes.
        if (value.startsWith(u'-') && value != kStandardStream) {
            // Takes off the dashes and whatever follows "=", so "--output=x" is looked up as
            // "output". A value such as "-2.5" becomes "2.5", matches no option and is kept.
            const QString name = value.mid(value.startsWith(QLatin1String("--")) ? 2 : 1).section(u'=', 0, 0);
            if (IsOptionName(name))
                return (QStringLiteral("--%1 takes a value, not the option \"%2\"").arg(option.names().last(), value));
        }
    }
    return {};
}

// What is wrong with the command, its files and which options it is given.
TProblem CheckCommand(const QCommandLineParser& parser, const TOptions& o, const QString& command,
                      const QStringList& files, bool isMerge)
{
    // isMerge already covers merge, merge-dir and cards, which leaves only the two repair commands
    // to compare.
    if (!isMerge && command != QLatin1String("renumber") && command != QLatin1String("join"))
        return QStringLiteral("unknown command \"%1\"").arg(command);
    // The exact count matters later: CheckMergeFiles and BuildRequest read files.at(0), and
    // files.at(1) for a merge, without testing the size again.
    const qsizetype wantedFiles = isMerge ? 2 : 1;
    if (files.size() < wantedFiles)
        return (QStringLiteral("missing input file"));
    // Names the first argument too many: for "merge a b c" that is files.at(2), "c".
    if (files.size() > wantedFiles)
        return (QStringLiteral("unexpected argument \"%1\"").arg(files.at(wantedFiles)));
    if (!parser.isSet(o.outOption) || parser.value(o.outOption).isEmpty())
        return (QStringLiteral("missing -o OUT"));
    // cards takes merge's options of the inputs and the pairing, and its own.
    const bool isCards = command == QLatin1String("cards");
    // Cards is checked against the options of the subtitle form, every other command against those
    // of cards, so one loop serves both directions.
    for (const QCommandLineOption* option : isCards ? o.FormOnly() : o.CardsOnly()) {
        if (parser.isSet(*option))
            return isCards
                ? QStringLiteral("--%1 is for merge: cards write no subtitle form").arg(option->names().last())
                : QStringLiteral("--%1 belongs to cards only").arg(option->names().last());
    }
    // value_or(-1) lets unreadable text fail the same test as a negative number, while zero
    // passes. BuildRequest relies on this when it reads the value again.
    if (isCards && parser.isSet(o.padOption) && ParseSeconds(parser.value(o.padOption)).value_or(-1) < 0)
        return QStringLiteral("--pad takes seconds of zero or more, such as 0.25, not \"%1\"")
            .arg(parser.value(o.padOption));
    if (isCards && parser.isSet(o.deckOption) && parser.value(o.deckOption).trimmed().isEmpty())
        return QStringLiteral("--deck takes a name, not an empty one");
    if (!isMerge) {
        // An option that would have no effect is an error rather than ignored, so that a user is
        // not misled about what was done.
        for (const QCommandLineOption* option : o.MergeOnly()) {
            if (parser.isSet(*option))
                return (QStringLiteral("--%1 belongs to merge only").arg(option->names().last()));
        }
    } else {
        for (const QCommandLineOption* option : o.RepairOnly()) {
            // The message names the pair of options to use instead, chosen by comparing addresses
            // within the option table.
            if (parser.isSet(*option))
                return (QStringLiteral("--%1 belongs to renumber and join; merge takes --%2")
                            .arg(option->names().first(),
                                 option == &o.encodingOption     ? QStringLiteral("encoding1 and --encoding2")
                                     : option == &o.stylesOption ? QStringLiteral("styles1 and --styles2")
                                                                 : QStringLiteral("format1 and --format2")));
        }
    }
    for (const QCommandLineOption* option : {&o.format1Option, &o.format2Option, &o.formatInOption}) {
        const QString value = parser.value(*option);
        // Without isSet an absent option would fail here, since its empty value names no format.
        if (parser.isSet(*option) && !FormatNamed(value))
            return (QStringLiteral("--%1 takes %2, not \"%3\"").arg(option->names().first(), FormatNames(), value));
    }
    return {};
}

// The values of a merge's options, or what is wrong with them.
TProblem CheckMergeValues(const QCommandLineParser& parser, const TOptions& o, TMergeValues& v)
{
    // Gives "number" when the option is absent, so the comparison below needs no special case.
    const QString pair = parser.value(o.pairOption);
    if (pair != QLatin1String("number") && pair != QLatin1String("time") && pair != QLatin1String("sentence"))
        return (QStringLiteral("--pair takes number, time or sentence, not \"%1\"").arg(pair));
    // A sync moves one file's times for pairing by time: asking for it
    // asks for that pairing.
    // Pairing by sentence reads the timed blocks as pairing by time does.
    v.bySentence = pair == QLatin1String("sentence");
    // Either --pair names time or sentence, or --sync stands without --pair. With "--pair number
    // --sync" this stays false, and the next check refuses the combination.
    v.byTime =
        v.bySentence || pair == QLatin1String("time") || (parser.isSet(o.syncOption) && !parser.isSet(o.pairOption));
    if (parser.isSet(o.syncOption) && !v.byTime)
        return (QStringLiteral("--sync goes with --pair time or sentence"));
    if (parser.isSet(o.timingOption)) {
        if (!v.byTime)
            return (QStringLiteral("--timing goes with --pair time or sentence"));
        const QString value = parser.value(o.timingOption);
        if (value != u"1" && value != u"2")
            return (QStringLiteral("--timing takes 1 or 2, not \"%1\"").arg(value));
        // Cannot fail, since the text was just found to be "1" or "2".
        v.timing = value.toInt();
    }
    // All three are tested whatever the command is. ParseCommandLine runs this function for
    // renumber and join too, and this is where their --encoding is checked; absent options bring
    // their valid default.
    for (const QCommandLineOption* option : {&o.encoding1Option, &o.encoding2Option, &o.encodingOption}) {
        if (!IsKnownEncoding(parser.value(*option)))
            return (QStringLiteral("--%1: unknown encoding \"%2\"").arg(option->names().last(), parser.value(*option)));
    }

    v.order = parser.value(o.orderOption);
    if (v.order != QLatin1String("1/2") && v.order != QLatin1String("2/1"))
        return (QStringLiteral("--order takes 1/2 or 2/1, not \"%1\"").arg(v.order));
    if (parser.isSet(o.rgb1Option)) {
        const auto value = ParseRgb(parser.value(o.rgb1Option));
        if (!value)
            return (QStringLiteral("--rgb1 takes six hexadecimal digits RRGGBB"));
        v.color1 = *value;
    }
    if (parser.isSet(o.rgb2Option)) {
        const auto value = ParseRgb(parser.value(o.rgb2Option));
        if (!value)
            return (QStringLiteral("--rgb2 takes six hexadecimal digits RRGGBB"));
        v.color2 = *value;
    }

    return {};
}

// What is wrong with a merge's files, folders and forms.
TProblem CheckMergeFiles(const QCommandLineParser& parser, const TOptions& o, const QStringList& files, bool isMerge,
                         bool isMergeDir, TMergeValues& v)
{
    // Standard input can be read through only once, so it cannot supply both files. The test of
    // isMerge comes first because other commands have no files.at(1).
    if (isMerge && files.at(0) == kStandardStream && files.at(1) == kStandardStream)
        return (QStringLiteral("only one input may be standard input (-)"));
    if (isMergeDir && (files.contains(kStandardStream) || parser.value(o.outOption) == kStandardStream))
        return (QStringLiteral("merge-dir takes folders, not standard input or output"));
    for (const QCommandLineOption* option : o.MergeDirOnly()) {
        if (!isMergeDir && parser.isSet(*option))
            return (QStringLiteral("--%1 belongs to merge-dir only").arg(option->names().first()));
    }
    // Differs only when exactly one of the two is given.
    if (parser.isSet(o.lang1Option) != parser.isSet(o.lang2Option))
        return (QStringLiteral("--lang1 and --lang2 go together"));
    for (const QCommandLineOption* option : o.MergeDirOnly()) {
        // Two or three letters, then any number of parts of two to eight letters or digits after
        // hyphens: "en", "pt-BR" and "zh-Hant-TW" match, "e" and "en_US" do not.
        static const QRegularExpression tag(QStringLiteral("^[A-Za-z]{2,3}(-[A-Za-z0-9]{2,8})*$"));
        if (parser.isSet(*option) && !tag.match(parser.value(*option)).hasMatch())
            return (QStringLiteral("--%1 takes a language tag such as en or pt-BR, not \"%2\"")
                        .arg(option->names().first(), parser.value(*option)));
    }
    // Writing into an input folder would merge a language with an earlier
    // output on the next run, or write over an input.
    if (isMergeDir &&
        (SameFolder(parser.value(o.outOption), files.at(0)) || SameFolder(parser.value(o.outOption), files.at(1))))
        return (QStringLiteral("OUTDIR is DIR1 or DIR2; give a folder of its own"));
    // Writing over an input would lose it: the file is replaced once the
    // merge is complete, whatever link or name leads to it.
    const QString out = parser.value(o.outOption);
    // The test of isMerge in the loop condition also keeps files.at(1) from being read for
    // renumber and join, which have one file. Standard output and standard input name no file that
    // could be overwritten.
    for (int k = 0; k < 2 && isMerge && out != kStandardStream; ++k)
        if (files.at(k) != kStandardStream && SameFolder(out, files.at(k)))
            return QStringLiteral("-o names SRT%1 (\"%2\"); choose another name").arg(k + 1).arg(out);
    // With language tags one folder can serve both sides, as each side takes only the names with
    // its own tag. Without them nothing would tell the two sides apart.
    if (isMergeDir && !parser.isSet(o.lang1Option) && SameFolder(files.at(0), files.at(1)))
        return (QStringLiteral("DIR1 and DIR2 are the same folder; give --lang1 and --lang2"));
    // The options are listed in the order of TFormOptions' members. For renumber and join the
    // outcome has no effect: BuildRequest does not use these values for them.
    if (TProblem formProblem =
            ChooseOutputForm(parser,
                             {o.formatOption, o.outOption, o.color1Option, o.color2Option, o.inlineOption, o.top1Option,
                              o.top2Option, o.fontOption, o.size1Option, o.size2Option},
                             isMergeDir, v.format, v.look))
        return formProblem;
    for (int f = 0; f < 2; ++f) {
        const QCommandLineOption& option = f == 0 ? o.shift1Option : o.shift2Option;
        if (!parser.isSet(option))
            continue;
        // The value is kept in milliseconds: "+0.300" is stored as 300. An absent option leaves
        // the shift at zero.
        const auto ms = ParseSeconds(parser.value(option));
        if (!ms)
            return (QStringLiteral("--%1 takes seconds such as -2.5 or +0.300, not \"%2\"")
                        .arg(option.names().first(), parser.value(option)));
        v.shifts[f] = *ms;
    }

    return {};
}

// The request the checked arguments make.
void BuildRequest(const QCommandLineParser& parser, const TOptions& o, const QString& command, const QStringList& files,
                  const TMergeValues& v, TCommandLine& line)
{
    const bool isMergeDir = command == QLatin1String("merge-dir");
    const bool isCards = command == QLatin1String("cards");
    const bool isMerge = command == QLatin1String("merge") || isMergeDir || isCards;
    const QString outPath = FullPath(parser.value(o.outOption));
    const bool force = parser.isSet(o.forceOption);
    if (isMerge) {
        TMergeRequest& request = line.merge;
        // Both inputs are filled by position, so the values follow the order of TInput's members.
        // Each takes the options with its own number; mixing them up would apply one file's
        // settings to the other.
        request.inputs[0] = {FullPath(files.at(0)),
                             EncodingName(parser.value(o.encoding1Option)),
                             QStringLiteral("--encoding1"),
                             parser.isSet(o.join1Option),
                             v.shifts[0],
                             {},
                             {parser.value(o.format1Option), Styles(parser.value(o.styles1Option)),
                              QStringLiteral("SRT1"), QStringLiteral("--styles1")}};
        request.inputs[1] = {FullPath(files.at(1)),
                             EncodingName(parser.value(o.encoding2Option)),
                             QStringLiteral("--encoding2"),
                             parser.isSet(o.join2Option),
                             v.shifts[1],
                             {},
                             {parser.value(o.format2Option), Styles(parser.value(o.styles2Option)),
                              QStringLiteral("SRT2"), QStringLiteral("--styles2")}};
        // These two options have no numbered forms, so both inputs get the same cleaning.
        for (TInput& input : request.inputs)
            input.cleaning = {parser.isSet(o.stripFontsOption), parser.isSet(o.noSdhOption)};
        request.out = outPath;
        request.force = force;
        // Pairing by time reads the blocks by their timing lines, not their numbers.
        request.renumber = !parser.isSet(o.noRenumberOption) && !v.byTime;
        request.byTime = v.byTime;
        request.bySentence = v.bySentence;
        request.sync = parser.isSet(o.syncOption);
        request.timing = v.timing;
        request.format = v.format;
        request.look = v.look;
        request.quiet = parser.isSet(o.quietOption);
        // CheckMergeValues has let only the two spellings through, so anything but "1/2" here is
        // "2/1".
        request.order = v.order == QLatin1String("1/2") ? TMergeOrder::Srt1Srt2 : TMergeOrder::Srt2Srt1;
        const bool inlineForm = parser.isSet(o.inlineOption);
        // The inline form colours both languages, although --color1 and --color2 are refused
        // beside it. A colour is filled in for each language even when its flag is off.
        request.colors = {
            {parser.isSet(o.color1Option) || inlineForm, ColorTagText(v.color1), parser.isSet(o.top1Option)},
            {parser.isSet(o.color2Option) || inlineForm, ColorTagText(v.color2), parser.isSet(o.top2Option)},
            inlineForm};
        line.kind = isMergeDir ? TCommandLine::TKind::MergeDir
            : isCards          ? TCommandLine::TKind::Cards
                               : TCommandLine::TKind::Merge;
        if (isCards) {
            // Comes after the request has been filled in, so that cards gets the complete inputs
            // and pairing.
            line.cards.merge = request;
            // An absent option is kept as an empty path: making it absolute could turn "no film"
            // into some folder's path.
            line.cards.video = parser.isSet(o.videoOption) ? FullPath(parser.value(o.videoOption)) : QString();
            line.cards.deck = parser.value(o.deckOption).trimmed();
            // The result needs no test here, because CheckCommand has refused values that
            // ParseSeconds cannot read.
            if (parser.isSet(o.padOption))
                line.cards.pad = *ParseSeconds(parser.value(o.padOption));
            return;
        }
        if (!isMergeDir)
            return;
        // For merge-dir the two positional arguments are folders. Their absolute paths were
        // already put into the inputs above and are taken from there; the language tags are empty
        // when not given.
        TMergeDirRequest& folders = line.mergeDir;
        folders.folders[0] = request.inputs[0].path;
        folders.folders[1] = request.inputs[1].path;
        folders.langs[0] = parser.value(o.lang1Option);
        folders.langs[1] = parser.value(o.lang2Option);
        folders.out = outPath;
        folders.merge = request;
        return;
    }
    line.kind = TCommandLine::TKind::Repair;
    TRepairRequest& request = line.repair;
    // A repair has a single input with neither join flag nor shift, hence false and 0, even for
    // the join command. Which repair to do is told by request.renumber below.
    request.input = {FullPath(files.at(0)),
                     EncodingName(parser.value(o.encodingOption)),
                     QStringLiteral("--encoding"),
                     false,
                     0,
                     {},
                     {parser.value(o.formatInOption), Styles(parser.value(o.stylesOption)), QStringLiteral("IN"),
                      QStringLiteral("--styles")}};
    request.input.cleaning = {parser.isSet(o.stripFontsOption), parser.isSet(o.noSdhOption)};
    request.out = outPath;
    request.force = force;
    // CheckCommand has left only two commands here, so false means join.
    request.renumber = command == QLatin1String("renumber");
}

}  // namespace

// Turns the arguments into one TCommandLine. Parsing comes first, then help and version, then
// three checks that stop at the first problem, and only when all pass is a request built. On a
// problem the text says what is wrong and the kind keeps its initial value, so a caller must look
// at the kind before using a request.
TCommandLine ParseCommandLine(const QStringList& arguments)
{
    const TOptions& o = Options();
    QCommandLineParser parser;
    TCommandLine line;
    const TProblem parsed = ParseOptions(parser, o, arguments);
    // Set before the parse result is looked at, so the caller learns the command even when the
    // options are wrong. value(0) gives an empty string when there is none.
    line.command = parser.positionalArguments().value(0);
    if (parsed) {
        line.text = *parsed;
        return line;
    }
    if (parser.isSet(o.helpOption)) {
        line.kind = TCommandLine::TKind::Help;
        // The command whose options are asked for, or empty for the general help; it is not
        // checked to be a known command here.
        line.text = parser.positionalArguments().value(0);
        return line;
    }
    if (parser.isSet(o.versionOption)) {
        line.kind = TCommandLine::TKind::Version;
        return line;
    }
    const QStringList args = parser.positionalArguments();
    if (args.isEmpty()) {
        line.text = QStringLiteral("missing command");
        return line;
    }
    const QString command = args.first();
    const QStringList files = args.mid(1);
    const bool isMergeDir = command == QLatin1String("merge-dir");
    // merge-dir takes every option of merge, cards those of its pairing.
    const bool isMerge = command == QLatin1String("merge") || isMergeDir || command == QLatin1String("cards");
    // Filled in by the second and third check and then read by BuildRequest; it stays at its
    // defaults where options are absent.
    TMergeValues values;
    // The order of the checks matters: CheckCommand settles the number of files, which
    // CheckMergeFiles indexes without testing it. The first problem found is the one told.
    TProblem problem = CheckCommand(parser, o, command, files, isMerge);
    if (!problem)
        problem = CheckMergeValues(parser, o, values);
    if (!problem)
        problem = CheckMergeFiles(parser, o, files, isMerge, isMergeDir, values);
    if (problem)
        line.text = *problem;
    else
        BuildRequest(parser, o, command, files, values, line);
    return line;
}
