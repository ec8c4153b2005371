// SPDX-License-Identifier: GPL-3.0-or-later
#include "Options.h"

#include "ColorText.h"
#include "Decoding.h"
#include "FileName.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <optional>

namespace {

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
const char* const kRepairExamples = "  srtpair-cli renumber film.fr.srt -o film.fr.utf8.srt --encoding auto\n"
                                    "  srtpair-cli join film.en.srt -o film.en.joined.srt\n";

// What is wrong with the arguments, told to the user; none when nothing is.
using TProblem = std::optional<QString>;

// Every option of every command, with the commands each belongs to.
struct TOptions {
    const QCommandLineOption helpOption{{QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Show this help, or with a command its options, and exit.")};
    const QCommandLineOption versionOption{{QStringLiteral("v"), QStringLiteral("version")},
                                           QStringLiteral("Displays version information.")};
    const QCommandLineOption outOption{{QStringLiteral("o"), QStringLiteral("output")},
                                       QStringLiteral("Write the result to <OUT>."),
                                       QStringLiteral("OUT")};
    const QCommandLineOption forceOption{{QStringLiteral("f"), QStringLiteral("force")},
                                         QStringLiteral("Overwrite OUT when it exists.")};
    const QCommandLineOption orderOption{QStringLiteral("order"),
                                         QStringLiteral("merge: \"1/2\" (SRT 1 / SRT 2, the default) or \"2/1\"."),
                                         QStringLiteral("ORDER"), QStringLiteral("1/2")};
    const QCommandLineOption noRenumberOption{QStringLiteral("no-renumber"),
                                              QStringLiteral("merge: do not renumber the blocks first.")};
    const QCommandLineOption join1Option{QStringLiteral("join1"),
                                         QStringLiteral("merge: join split sentence lines of SRT1 first.")};
    const QCommandLineOption join2Option{QStringLiteral("join2"),
                                         QStringLiteral("merge: join split sentence lines of SRT2 first.")};
    const QCommandLineOption color1Option{QStringLiteral("color1"),
                                          QStringLiteral("merge: colour form, SRT1 text coloured.")};
    const QCommandLineOption color2Option{QStringLiteral("color2"),
                                          QStringLiteral("merge: colour form, SRT2 text coloured.")};
    const QCommandLineOption rgb1Option{
        QStringLiteral("rgb1"), QStringLiteral("merge: colour of SRT1 (default FFFF80)."), QStringLiteral("RRGGBB")};
    const QCommandLineOption rgb2Option{
        QStringLiteral("rgb2"), QStringLiteral("merge: colour of SRT2 (default FFFFFF)."), QStringLiteral("RRGGBB")};
    const QCommandLineOption pairOption{QStringLiteral("pair"),
                                        QStringLiteral("merge: pair the subtitles by \"number\" (the default) or by "
                                                       "\"time\", for files cut from different timings."),
                                        QStringLiteral("HOW"), QStringLiteral("number")};
    const QCommandLineOption syncOption{QStringLiteral("sync"),
                                        QStringLiteral("merge --pair time: find and apply the offset and frame-rate "
                                                       "ratio of the second file's timing.")};
    const QCommandLineOption timingOption{QStringLiteral("timing"),
                                          QStringLiteral("merge --pair time: the file whose timing matches the video, "
                                                         "\"1\" or \"2\"; the other is paired (and synced) onto it."),
                                          QStringLiteral("N")};
    const QCommandLineOption encoding1Option{QStringLiteral("encoding1"),
                                             QStringLiteral("merge: encoding of SRT1 (utf-8, the default; a code page "
                                                            "such as windows-1251; or auto)."),
                                             QStringLiteral("NAME"), kUtf8};
    const QCommandLineOption encoding2Option{QStringLiteral("encoding2"), QStringLiteral("merge: encoding of SRT2."),
                                             QStringLiteral("NAME"), kUtf8};
    const QCommandLineOption encodingOption{
        QStringLiteral("encoding"), QStringLiteral("renumber, join: encoding of IN."), QStringLiteral("NAME"), kUtf8};
    const QCommandLineOption quietOption{{QStringLiteral("q"), QStringLiteral("quiet")},
                                         QStringLiteral("merge: no warnings and no sync report.")};
    const QCommandLineOption inlineOption{
        QStringLiteral("inline"),
        QStringLiteral("merge: both languages in one subtitle, each in its own colour (--rgb1, --rgb2): the "
                       "coloured form that TVs and players showing one subtitle at a time show well.")};
    const QCommandLineOption top1Option{QStringLiteral("top1"),
                                        QStringLiteral("merge, colour form: show SRT1 at the top of the screen.")};
    const QCommandLineOption top2Option{QStringLiteral("top2"),
                                        QStringLiteral("merge, colour form: show SRT2 at the top of the screen.")};
    const QCommandLineOption shift1Option{
        QStringLiteral("shift1"),
        QStringLiteral("merge: move every time of SRT1 by SECONDS (e.g. -2.5, +0.300) "
                       "first."),
        QStringLiteral("SECONDS")};
    const QCommandLineOption shift2Option{QStringLiteral("shift2"),
                                          QStringLiteral("merge: move every time of SRT2 by SECONDS first."),
                                          QStringLiteral("SECONDS")};
    const QCommandLineOption stripFontsOption{
        QStringLiteral("strip-fonts"),
        QStringLiteral("Remove the files' own <font> tags (sizes, colours) from the text first.")};
    const QCommandLineOption noSdhOption{QStringLiteral("no-sdh"),
                                         QStringLiteral("Remove hearing-impaired text first: [music], (LAUGHS), "
                                                        "speaker labels such as JOHN:, lines of only notes.")};
    const QCommandLineOption lang1Option{
        QStringLiteral("lang1"),
        QStringLiteral("merge-dir: take the files whose name ends in .LANG.srt (en, pt-BR, ...) from DIR1."),
        QStringLiteral("LANG")};
    const QCommandLineOption lang2Option{
        QStringLiteral("lang2"), QStringLiteral("merge-dir: take the files whose name ends in .LANG.srt from DIR2."),
        QStringLiteral("LANG")};
    const QCommandLineOption formatOption{
        QStringLiteral("format"),
        QStringLiteral("merge: write \"srt\", \"ass\" (a style per language) or \"vtt\" (WebVTT); without it the "
                       "extension of OUT decides (.ass, .vtt, else SRT)."),
        QStringLiteral("FORMAT")};
    const QCommandLineOption fontOption{QStringLiteral("font"),
                                        QStringLiteral("merge, ASS: the font of both languages (default Arial)."),
                                        QStringLiteral("NAME")};
    const QCommandLineOption size1Option{
        QStringLiteral("size1"), QStringLiteral("merge, ASS: the font size of SRT1 at 1080 lines (default 64)."),
        QStringLiteral("N")};
    const QCommandLineOption size2Option{QStringLiteral("size2"),
                                         QStringLiteral("merge, ASS: the font size of SRT2 (default 56)."),
                                         QStringLiteral("N")};
    const QCommandLineOption format1Option{QStringLiteral("format1"),
                                           QStringLiteral("merge: read SRT1 as \"srt\", \"vtt\" (WebVTT) or \"ass\" "
                                                          "(ASS/SSA); without it its text decides."),
                                           QStringLiteral("FORMAT")};
    const QCommandLineOption format2Option{QStringLiteral("format2"), QStringLiteral("merge: read SRT2 so."),
                                           QStringLiteral("FORMAT")};
    const QCommandLineOption formatInOption{QStringLiteral("format-in"),
                                            QStringLiteral("renumber, join: read IN as srt, vtt or ass."),
                                            QStringLiteral("FORMAT")};
    const QCommandLineOption styles1Option{
        QStringLiteral("styles1"),
        QStringLiteral("merge: of an ASS SRT1, keep only the events of these styles (NAME,NAME...)."),
        QStringLiteral("NAMES")};
    const QCommandLineOption styles2Option{QStringLiteral("styles2"),
                                           QStringLiteral("merge: of an ASS SRT2, keep only these styles."),
                                           QStringLiteral("NAMES")};
    const QCommandLineOption stylesOption{QStringLiteral("styles"),
                                          QStringLiteral("renumber, join: of an ASS IN, keep only these styles."),
                                          QStringLiteral("NAMES")};

    // For the check of a value that is an option's name ("-o -o").
    QList<const QCommandLineOption*> Every() const
    {
        return {&helpOption,       &versionOption,   &outOption,      &forceOption,   &orderOption,
                &noRenumberOption, &join1Option,     &join2Option,    &color1Option,  &color2Option,
                &rgb1Option,       &rgb2Option,      &pairOption,     &syncOption,    &timingOption,
                &encoding1Option,  &encoding2Option, &encodingOption, &quietOption,   &inlineOption,
                &top1Option,       &top2Option,      &shift1Option,   &shift2Option,  &stripFontsOption,
                &noSdhOption,      &lang1Option,     &lang2Option,    &formatOption,  &fontOption,
                &size1Option,      &size2Option,     &format1Option,  &format2Option, &formatInOption,
                &styles1Option,    &styles2Option,   &stylesOption};
    }
    QList<const QCommandLineOption*> WithValues() const
    {
        return {&outOption,       &orderOption,     &rgb1Option,     &rgb2Option,    &pairOption,   &timingOption,
                &encoding1Option, &encoding2Option, &encodingOption, &shift1Option,  &shift2Option, &lang1Option,
                &lang2Option,     &formatOption,    &fontOption,     &size1Option,   &size2Option,  &format1Option,
                &format2Option,   &formatInOption,  &styles1Option,  &styles2Option, &stylesOption};
    }
    QList<const QCommandLineOption*> Common() const
    {
        return {&outOption, &forceOption, &helpOption, &versionOption, &stripFontsOption, &noSdhOption};
    }
    QList<const QCommandLineOption*> MergeOnly() const
    {
        return {&orderOption,     &noRenumberOption, &join1Option,  &join2Option, &color1Option, &color2Option,
                &rgb1Option,      &rgb2Option,       &pairOption,   &syncOption,  &timingOption, &encoding1Option,
                &encoding2Option, &quietOption,      &inlineOption, &top1Option,  &top2Option,   &shift1Option,
                &shift2Option,    &formatOption,     &fontOption,   &size1Option, &size2Option,  &format1Option,
                &format2Option,   &styles1Option,    &styles2Option};
    }
    QList<const QCommandLineOption*> RepairOnly() const { return {&encodingOption, &formatInOption, &stylesOption}; }
    QList<const QCommandLineOption*> MergeDirOnly() const { return {&lang1Option, &lang2Option}; }
};

const TOptions& Options()
{
    static const TOptions options;
    return options;
}

// An option as a usage line shows it: its names, and the values it takes
// where they are few ("--order 1/2|2/1"), else its value's name.
QString UsageForm(const QCommandLineOption& option)
{
    static const std::pair<const char*, const char*> kValues[] = {
        {"order", "1/2|2/1"},       {"pair", "number|time"},     {"timing", "1|2"},         {"encoding1", "NAME|auto"},
        {"encoding2", "NAME|auto"}, {"encoding", "NAME|auto"},   {"format", "srt|ass|vtt"}, {"format1", "srt|vtt|ass"},
        {"format2", "srt|vtt|ass"}, {"format-in", "srt|vtt|ass"}};
    QStringList forms;
    for (const QString& name : option.names())
        forms << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    QString form = forms.join(u'|');
    if (option.valueName().isEmpty())
        return form;
    QString values = option.valueName();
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
    const qsizetype indent = QStringLiteral("Usage: srtpair-cli %1 ").arg(command).size();
    qsizetype column = text.size();
    QStringList pieces;
    for (const QCommandLineOption* option : options)
        pieces << u'[' + UsageForm(*option) + u']';
    for (const QString& piece : pieces + extra) {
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
    return UsageOf(QStringLiteral("merge-dir"), QStringLiteral("DIR1 DIR2 -o OUTDIR"), {},
                   {QStringLiteral("[%1 %2]").arg(UsageForm(o.lang1Option), UsageForm(o.lang2Option)),
                    QStringLiteral("[every option of merge]")});
}
QString RepairUsage(const QString& command)
{
    const TOptions& o = Options();
    return UsageOf(
        command, QStringLiteral("IN -o OUT"),
        {&o.encodingOption, &o.forceOption, &o.stripFontsOption, &o.noSdhOption, &o.formatInOption, &o.stylesOption});
}
// Every command's, one line beginning "Usage:".
QString Usage()
{
    QString text;
    for (const QString& usage :
         {MergeUsage(), MergeDirUsage(), RepairUsage(QStringLiteral("renumber")), RepairUsage(QStringLiteral("join"))})
        text += text.isEmpty() ? usage : QString(usage).replace(0, 6, QString(6, u' '));
    return text;
}

// The usage, what the program does, the options given and examples.
void PrintHelpOf(const QString& usage, const QList<const QCommandLineOption*>& options, const QString& examples)
{
    QTextStream out(stdout);
    out << usage
        << "\nBuilds one bilingual SRT file out of two SRT files of the same film. "
           "A path of \"-\" is standard input\nor output.\n\nOptions:\n";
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

// "A,B" as the names of styles.
QStringList Styles(const QString& names)
{
    QStringList styles;
    for (const QString& name : names.split(u',', Qt::SkipEmptyParts))
        styles << name.trimmed();
    return styles;
}

// Seconds such as "-2.5" or "+0.300" in milliseconds.
std::optional<qint64> ParseSeconds(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^([+-]?)(\\d{1,7})(?:\\.(\\d{1,3}))?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const qint64 ms = match.captured(2).toLongLong() * 1000 + match.captured(3).leftJustified(3, u'0').toLongLong();
    return match.captured(1) == u"-" ? -ms : ms;
}

// RRGGBB (red, green, blue), with or without "#", either case.
std::optional<TColorValue> ParseRgb(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^#?([0-9A-Fa-f]{6})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const uint rgb = match.captured(1).toUInt(nullptr, 16);
    const TColorValue red = (rgb >> 16) & 0xFF, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
    return red | (green << 8) | (blue << 16);
}

// The path made absolute (standard input and output stay "-"), as text
// alone: QFileInfo would take it through the system's encoding and lose
// bytes that are not UTF-8.
QString FullPath(const QString& path)
{
    return path == kStandardStream ? path : AbsolutePath(path);
}

// The options of the output's form, for ChooseOutputForm.
struct TFormOptions {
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
    if (parser.isSet(o.format)) {
        const QString name = parser.value(o.format);
        const TFormatEntry* named = FormatNamed(name);
        if (!named)
            return QStringLiteral("--format takes %1, not \"%2\"").arg(FormatNames(), name);
        format = named->format;
    } else if (!isMergeDir) {
        const TFormatEntry* byName = FormatOfFileName(parser.value(o.out));
        format = byName ? byName->format : TOutputFormat::Srt;
    }
    const bool colorForm = parser.isSet(o.color1) || parser.isSet(o.color2);
    if (format != TOutputFormat::Srt) {
        // Both languages always carry their own colour there.
        for (const QCommandLineOption* option : {&o.color1, &o.color2, &o.inlineForm}) {
            if (parser.isSet(*option))
                return QStringLiteral("--%1 is for SRT output: ASS and WebVTT colour both languages "
                                      "(--rgb1, --rgb2)")
                    .arg(option->names().first());
        }
        if (parser.isSet(o.top1) && parser.isSet(o.top2))
            return QStringLiteral("--top1 and --top2 together leave no language at the bottom");
    } else {
        if (parser.isSet(o.inlineForm) && colorForm)
            return QStringLiteral("--inline is a form of its own: not with --color1 or --color2");
        for (const QCommandLineOption* option : {&o.top1, &o.top2}) {
            if (parser.isSet(*option) && !colorForm)
                return QStringLiteral("--%1 goes with colour form (--color1 or --color2), or ASS or WebVTT output")
                    .arg(option->names().first());
        }
    }
    for (const QCommandLineOption* option : {&o.font, &o.size1, &o.size2}) {
        if (parser.isSet(*option) && format != TOutputFormat::Ass)
            return QStringLiteral("--%1 goes with ASS output").arg(option->names().first());
    }
    if (parser.isSet(o.font)) {
        look.font = parser.value(o.font);
        if (look.font.trimmed().isEmpty())
            return QStringLiteral("--font takes a font name, not an empty one");
        if (look.font.contains(u',') || look.font.contains(u'\n'))
            return QStringLiteral("--font takes a font name without commas");
    }
    for (int f = 0; f < 2; ++f) {
        const QCommandLineOption& option = f == 0 ? o.size1 : o.size2;
        if (!parser.isSet(option))
            continue;
        bool ok = false;
        look.sizes[f] = parser.value(option).toInt(&ok);
        if (!ok || look.sizes[f] < 1 || look.sizes[f] > 1000)
            return QStringLiteral("--%1 takes a size from 1 to 1000").arg(option.names().first());
    }
    return {};
}

// What the options give a merge once checked.
struct TMergeValues {
    bool byTime = false;
    int timing = 0;
    QString order;
    TColorValue color1 = kShape1StartColor;
    TColorValue color2 = kShape2StartColor;
    TOutputFormat format = TOutputFormat::Srt;
    TAssLook look;
    qint64 shifts[2] = {0, 0};
};

// The parser given every option: what is wrong with the arguments as
// options, if anything.
TProblem ParseOptions(QCommandLineParser& parser, const TOptions& o, const QStringList& arguments)
{
    for (const QCommandLineOption* option : o.Every())
        parser.addOption(*option);
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("merge, merge-dir, renumber or join"));
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("SRT1 SRT2 for merge, IN otherwise"));
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return (QStringLiteral("unknown option '%1%2'")
                        .arg(unknown.first().size() > 1 ? QStringLiteral("--") : QStringLiteral("-"), unknown.first()));
        QString problem = parser.errorText();
        if (!problem.isEmpty())
            problem[0] = problem[0].toLower();
        if (problem.endsWith(u'.'))
            problem.chop(1);
        return (problem);
    }
    const QList<const QCommandLineOption*> everyOption = o.Every();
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
        if (value.startsWith(u'-') && value != kStandardStream) {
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
    if (!isMerge && command != QLatin1String("renumber") && command != QLatin1String("join"))
        return QStringLiteral("unknown command \"%1\"").arg(command);
    const qsizetype wantedFiles = isMerge ? 2 : 1;
    if (files.size() < wantedFiles)
        return (QStringLiteral("missing input file"));
    if (files.size() > wantedFiles)
        return (QStringLiteral("unexpected argument \"%1\"").arg(files.at(wantedFiles)));
    if (!parser.isSet(o.outOption) || parser.value(o.outOption).isEmpty())
        return (QStringLiteral("missing -o OUT"));
    if (!isMerge) {
        for (const QCommandLineOption* option : o.MergeOnly()) {
            if (parser.isSet(*option))
                return (QStringLiteral("--%1 belongs to merge only").arg(option->names().last()));
        }
    } else {
        for (const QCommandLineOption* option : o.RepairOnly()) {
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
        if (parser.isSet(*option) && !FormatNamed(value))
            return (QStringLiteral("--%1 takes %2, not \"%3\"").arg(option->names().first(), FormatNames(), value));
    }
    return {};
}

// The values of a merge's options, or what is wrong with them.
TProblem CheckMergeValues(const QCommandLineParser& parser, const TOptions& o, TMergeValues& v)
{
    const QString pair = parser.value(o.pairOption);
    if (pair != QLatin1String("number") && pair != QLatin1String("time"))
        return (QStringLiteral("--pair takes number or time, not \"%1\"").arg(pair));
    // A sync moves one file's times for pairing by time: asking for it
    // asks for that pairing.
    v.byTime = pair == QLatin1String("time") || (parser.isSet(o.syncOption) && !parser.isSet(o.pairOption));
    if (parser.isSet(o.syncOption) && !v.byTime)
        return (QStringLiteral("--sync goes with --pair time"));
    if (parser.isSet(o.timingOption)) {
        if (!v.byTime)
            return (QStringLiteral("--timing goes with --pair time"));
        const QString value = parser.value(o.timingOption);
        if (value != u"1" && value != u"2")
            return (QStringLiteral("--timing takes 1 or 2, not \"%1\"").arg(value));
        v.timing = value.toInt();
    }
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
    if (isMerge && files.at(0) == kStandardStream && files.at(1) == kStandardStream)
        return (QStringLiteral("only one input may be standard input (-)"));
    if (isMergeDir && (files.contains(kStandardStream) || parser.value(o.outOption) == kStandardStream))
        return (QStringLiteral("merge-dir takes folders, not standard input or output"));
    for (const QCommandLineOption* option : o.MergeDirOnly()) {
        if (!isMergeDir && parser.isSet(*option))
            return (QStringLiteral("--%1 belongs to merge-dir only").arg(option->names().first()));
    }
    if (parser.isSet(o.lang1Option) != parser.isSet(o.lang2Option))
        return (QStringLiteral("--lang1 and --lang2 go together"));
    for (const QCommandLineOption* option : o.MergeDirOnly()) {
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
    for (int k = 0; k < 2 && isMerge && out != kStandardStream; ++k)
        if (files.at(k) != kStandardStream && SameFolder(out, files.at(k)))
            return QStringLiteral("-o names SRT%1 (\"%2\"); choose another name").arg(k + 1).arg(out);
    if (isMergeDir && !parser.isSet(o.lang1Option) && SameFolder(files.at(0), files.at(1)))
        return (QStringLiteral("DIR1 and DIR2 are the same folder; give --lang1 and --lang2"));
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
    const bool isMerge = command == QLatin1String("merge") || isMergeDir;
    const QString outPath = FullPath(parser.value(o.outOption));
    const bool force = parser.isSet(o.forceOption);
    if (isMerge) {
        TMergeRequest& request = line.merge;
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
        for (TInput& input : request.inputs)
            input.cleaning = {parser.isSet(o.stripFontsOption), parser.isSet(o.noSdhOption)};
        request.out = outPath;
        request.force = force;
        // Pairing by time reads the blocks by their timing lines, not their numbers.
        request.renumber = !parser.isSet(o.noRenumberOption) && !v.byTime;
        request.byTime = v.byTime;
        request.sync = parser.isSet(o.syncOption);
        request.timing = v.timing;
        request.format = v.format;
        request.look = v.look;
        request.quiet = parser.isSet(o.quietOption);
        request.order = v.order == QLatin1String("1/2") ? TMergeOrder::Srt1Srt2 : TMergeOrder::Srt2Srt1;
        const bool inlineForm = parser.isSet(o.inlineOption);
        request.colors = {
            {parser.isSet(o.color1Option) || inlineForm, ColorTagText(v.color1), parser.isSet(o.top1Option)},
            {parser.isSet(o.color2Option) || inlineForm, ColorTagText(v.color2), parser.isSet(o.top2Option)},
            inlineForm};
        line.kind = isMergeDir ? TCommandLine::TKind::MergeDir : TCommandLine::TKind::Merge;
        if (!isMergeDir)
            return;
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
    request.renumber = command == QLatin1String("renumber");
}

}  // namespace

QString ShortUsage(const QString& command)
{
    static const std::pair<const char*, const char*> kCommands[] = {{"merge", "SRT1 SRT2 -o OUT"},
                                                                    {"merge-dir", "DIR1 DIR2 -o OUTDIR"},
                                                                    {"renumber", "IN -o OUT"},
                                                                    {"join", "IN -o OUT"}};
    for (const auto& [name, arguments] : kCommands)
        if (command == QLatin1String(name))
            return QStringLiteral(
                       "Usage: srtpair-cli %1 %2 [OPTION]...\nTry 'srtpair-cli %1 --help' for every option.\n")
                .arg(QLatin1String(name), QLatin1String(arguments));
    return QStringLiteral("Usage: srtpair-cli merge|merge-dir|renumber|join ARGUMENTS... [OPTION]...\n"
                          "Try 'srtpair-cli --help' for every command and option.\n");
}

TCommandLine ParseCommandLine(const QStringList& arguments)
{
    const TOptions& o = Options();
    QCommandLineParser parser;
    TCommandLine line;
    const TProblem parsed = ParseOptions(parser, o, arguments);
    line.command = parser.positionalArguments().value(0);
    if (parsed) {
        line.text = *parsed;
        return line;
    }
    if (parser.isSet(o.helpOption)) {
        line.kind = TCommandLine::TKind::Help;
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
    // merge-dir takes every option of merge.
    const bool isMerge = command == QLatin1String("merge") || isMergeDir;
    TMergeValues values;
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

void PrintHelp(const QString& asked)
{
    const TOptions& o = Options();
    const QList<const QCommandLineOption*> common = o.Common();
    const QList<const QCommandLineOption*> mergeOnly = o.MergeOnly();
    const QList<const QCommandLineOption*> repairOnly = o.RepairOnly();
    const QList<const QCommandLineOption*> mergeDirOnly = o.MergeDirOnly();
    if (asked == u"merge")
        PrintHelpOf(MergeUsage(), common + mergeOnly, kMergeExamples);
    else if (asked == u"merge-dir")
        PrintHelpOf(MergeDirUsage(), common + mergeOnly + mergeDirOnly, kMergeDirExamples);
    else if (asked == u"renumber" || asked == u"join")
        PrintHelpOf(RepairUsage(asked), common + repairOnly, kRepairExamples);
    else
        PrintHelpOf(Usage(), common + mergeOnly + mergeDirOnly + repairOnly,
                    QString::fromUtf8(kMergeExamples) + kMergeDirExamples + kRepairExamples);
}
