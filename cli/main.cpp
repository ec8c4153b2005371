// srtpair-cli: the merge, renumber and join commands of the window, from a shell.

#include "AtomicFile.h"
#include "ColorText.h"
#include "Decoding.h"
#include "Errors.h"
#include "FileName.h"
#include "PairByTime.h"
#include "Passes.h"
#include "SubtitleFile.h"
#include "TPaneLines.h"
#include "TimeSync.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>
#include <exception>
#include <system_error>
#include <thread>
#include <climits>
#include <malloc.h>
#include <unistd.h>

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

const char* const kUsage =
    "Usage: srtpair-cli merge SRT1 SRT2 -o OUT [--order 1/2|2/1] [--no-renumber] [--join1] [--join2]\n"
    "                         [--color1] [--color2] [--rgb1 RRGGBB] [--rgb2 RRGGBB] [-f|--force]\n"
    "                         [--pair number|time] [--sync] [--encoding1 NAME|auto]\n"
    "                         [--encoding2 NAME|auto] [-q|--quiet]\n"
    "       srtpair-cli renumber IN -o OUT [--encoding NAME|auto] [-f|--force]\n"
    "       srtpair-cli join IN -o OUT [--encoding NAME|auto] [-f|--force]\n";

const char* const kExamples =
    "\nExamples:\n"
    "  srtpair-cli merge film.en.srt film.ru.srt -o film.en-ru.srt\n"
    "  srtpair-cli merge film.en.srt film.es.srt -o film.en-es.srt --pair time\n"
    "      (when the two files were cut from different timings)\n"
    "  srtpair-cli merge film.en.srt film.es.srt -o film.en-es.srt --pair time --sync\n"
    "  srtpair-cli merge film.en.srt film.ru.srt -o film.en-ru.srt --encoding2 windows-1251\n"
    "  srtpair-cli renumber film.fr.srt -o film.fr.utf8.srt --encoding auto\n"
    "  srtpair-cli merge film.en.srt film.ru.srt -o film.en-ru.srt -q\n";

void PrintErr(const QString& text)
{
    QTextStream(stderr) << text << Qt::endl;
}

int UsageError(const QString& problem)
{
    PrintErr(QStringLiteral("srtpair-cli: ") + problem);
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

// The output file is committed: end without taking apart every line of the
// panes one by one, which the system does at once when the process ends.
[[noreturn]] void ExitAfterSave()
{
    std::fflush(nullptr);
    std::_Exit(0);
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

// Unless quiet, tells on standard error when pairing by number looks wrong
// for these files: most pairs do not meet in time, or the follow file has
// blocks that no lead block takes.
void WarnAboutNumberPairing(const std::vector<TTiming>& lead, const std::vector<TTiming>& follow,
                            const QString& leadName, const QString& followName)
{
    const TNumberPairing pairing = CheckNumberPairing(lead, follow);
    if (pairing.pairs > 0 && 2 * qint64(pairing.overlapping) < pairing.pairs)
        PrintErr(QStringLiteral("srtpair-cli: warning: only %1% of the subtitles paired by number overlap in time; "
                                "the files seem timed differently: try --pair time")
                     .arg(qint64(pairing.overlapping) * 100 / pairing.pairs));
    if (pairing.followExtra > 0)
        PrintErr(QStringLiteral("srtpair-cli: warning: %1 has %2 subtitles more than %3; they are not in the output")
                     .arg(followName)
                     .arg(pairing.followExtra)
                     .arg(leadName));
}

// The path made absolute as text alone: QFileInfo would take it through the
// system's encoding and lose bytes that are not UTF-8.
QString FullPath(const QString& path)
{
    if (path.isEmpty() || path.startsWith(u'/'))
        return path.isEmpty() ? path : QDir::cleanPath(path);
    char folder[PATH_MAX];
    if (!::getcwd(folder, sizeof folder))
        return path;
    return QDir::cleanPath(DecodeFileName(QByteArrayView(folder)) + u'/' + path);
}

int Run(int argc, char* argv[]);

} // namespace

// Whatever runs out of memory, the program ends with a message and writes
// nothing: the file being written has no name until it is complete.
int main(int argc, char* argv[])
{
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("srtpair-cli: out of memory\n", stderr);
        return kExitFailure;
    }
}

namespace {

int Run(int argc, char* argv[])
{
    // One run reads, merges and writes tens of megabytes once: keep freed
    // memory for the next large buffer instead of giving it back and having
    // the kernel clear fresh pages again.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 64 << 20);

    // A save under way leaves no temporary file behind when the program is
    // told to stop.
    RemoveTemporaryFilesOnSignals();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("srtpair-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SRTPAIR_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Builds one bilingual SRT file out of two SRT files of the same film.\n\n") + QString::fromUtf8(kUsage) +
        QString::fromUtf8(kExamples));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption outOption({QStringLiteral("o"), QStringLiteral("output")},
                                       QStringLiteral("Write the result to <OUT>."), QStringLiteral("OUT"));
    const QCommandLineOption forceOption({QStringLiteral("f"), QStringLiteral("force")},
                                         QStringLiteral("Overwrite OUT when it exists."));
    const QCommandLineOption orderOption(QStringLiteral("order"),
                                         QStringLiteral("merge: \"1/2\" (SRT 1 / SRT 2, the default) or \"2/1\"."),
                                         QStringLiteral("ORDER"), QStringLiteral("1/2"));
    const QCommandLineOption noRenumberOption(QStringLiteral("no-renumber"),
                                              QStringLiteral("merge: do not renumber the blocks first."));
    const QCommandLineOption join1Option(QStringLiteral("join1"), QStringLiteral("merge: join split sentence lines of SRT1 first."));
    const QCommandLineOption join2Option(QStringLiteral("join2"), QStringLiteral("merge: join split sentence lines of SRT2 first."));
    const QCommandLineOption color1Option(QStringLiteral("color1"), QStringLiteral("merge: colour form, SRT1 text coloured."));
    const QCommandLineOption color2Option(QStringLiteral("color2"), QStringLiteral("merge: colour form, SRT2 text coloured."));
    const QCommandLineOption rgb1Option(QStringLiteral("rgb1"), QStringLiteral("merge: colour of SRT1 (default FFFF80)."),
                                        QStringLiteral("RRGGBB"));
    const QCommandLineOption rgb2Option(QStringLiteral("rgb2"), QStringLiteral("merge: colour of SRT2 (default FFFFFF)."),
                                        QStringLiteral("RRGGBB"));
    const QCommandLineOption pairOption(QStringLiteral("pair"),
                                        QStringLiteral("merge: pair the subtitles by \"number\" (the default) or by "
                                                       "\"time\", for files cut from different timings."),
                                        QStringLiteral("HOW"), QStringLiteral("number"));
    const QCommandLineOption syncOption(QStringLiteral("sync"),
                                        QStringLiteral("merge --pair time: find and apply the offset and frame-rate "
                                                       "ratio of the second file's timing."));
    const QCommandLineOption encoding1Option(QStringLiteral("encoding1"),
                                             QStringLiteral("merge: encoding of SRT1 (utf-8, the default; a code page "
                                                            "such as windows-1251; or auto)."),
                                             QStringLiteral("NAME"), kUtf8);
    const QCommandLineOption encoding2Option(QStringLiteral("encoding2"), QStringLiteral("merge: encoding of SRT2."),
                                             QStringLiteral("NAME"), kUtf8);
    const QCommandLineOption encodingOption(QStringLiteral("encoding"),
                                            QStringLiteral("renumber, join: encoding of IN."), QStringLiteral("NAME"),
                                            kUtf8);
    const QCommandLineOption quietOption({QStringLiteral("q"), QStringLiteral("quiet")},
                                         QStringLiteral("merge: no warnings and no sync report."));
    parser.addOptions({outOption, forceOption, orderOption, noRenumberOption, join1Option, join2Option,
                       color1Option, color2Option, rgb1Option, rgb2Option, pairOption, syncOption,
                       encoding1Option, encoding2Option, encodingOption, quietOption});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("merge, renumber or join"));
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("SRT1 SRT2 for merge, IN otherwise"));

    // The arguments as the system gave them: a file name that is not UTF-8
    // must still name its file.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << DecodeFileName(QByteArrayView(argv[i]));
    if (!parser.parse(arguments))
        return UsageError(parser.errorText());
    if (parser.isSet(helpOption)) {
        parser.showHelp(0);
    }
    if (parser.isSet(versionOption)) {
        parser.showVersion();
    }

    const QStringList args = parser.positionalArguments();
    if (args.isEmpty())
        return UsageError(QStringLiteral("missing command"));
    const QString command = args.first();
    const QStringList files = args.mid(1);

    const bool isMerge = command == QLatin1String("merge");
    if (!isMerge && command != QLatin1String("renumber") && command != QLatin1String("join"))
        return UsageError(QStringLiteral("unknown command \"%1\"").arg(command));
    const qsizetype wantedFiles = isMerge ? 2 : 1;
    if (files.size() < wantedFiles)
        return UsageError(QStringLiteral("missing input file"));
    if (files.size() > wantedFiles)
        return UsageError(QStringLiteral("unexpected argument \"%1\"").arg(files.at(wantedFiles)));
    if (!parser.isSet(outOption) || parser.value(outOption).isEmpty())
        return UsageError(QStringLiteral("missing -o OUT"));
    if (!isMerge) {
        for (const QCommandLineOption* option :
             {&orderOption, &noRenumberOption, &join1Option, &join2Option, &color1Option, &color2Option,
              &rgb1Option, &rgb2Option, &pairOption, &syncOption, &encoding1Option, &encoding2Option}) {
            if (parser.isSet(*option))
                return UsageError(QStringLiteral("--%1 belongs to merge only").arg(option->names().last()));
        }
    } else if (parser.isSet(encodingOption)) {
        return UsageError(QStringLiteral("--encoding belongs to renumber and join; merge takes --encoding1 and --encoding2"));
    }
    const QString pair = parser.value(pairOption);
    if (pair != QLatin1String("number") && pair != QLatin1String("time"))
        return UsageError(QStringLiteral("--pair takes number or time, not \"%1\"").arg(pair));
    const bool byTime = pair == QLatin1String("time");
    if (parser.isSet(syncOption) && !byTime)
        return UsageError(QStringLiteral("--sync goes with --pair time"));
    for (const QCommandLineOption* option : {&encoding1Option, &encoding2Option, &encodingOption}) {
        if (!IsKnownEncoding(parser.value(*option)))
            return UsageError(QStringLiteral("--%1: unknown encoding \"%2\"")
                                  .arg(option->names().last(), parser.value(*option)));
    }
    const bool quiet = parser.isSet(quietOption);

    const QString order = parser.value(orderOption);
    if (order != QLatin1String("1/2") && order != QLatin1String("2/1"))
        return UsageError(QStringLiteral("--order takes 1/2 or 2/1, not \"%1\"").arg(order));
    TColorValue color1 = kShape1StartColor;
    TColorValue color2 = kShape2StartColor;
    if (parser.isSet(rgb1Option)) {
        const auto value = ParseRgb(parser.value(rgb1Option));
        if (!value)
            return UsageError(QStringLiteral("--rgb1 takes six hexadecimal digits RRGGBB"));
        color1 = *value;
    }
    if (parser.isSet(rgb2Option)) {
        const auto value = ParseRgb(parser.value(rgb2Option));
        if (!value)
            return UsageError(QStringLiteral("--rgb2 takes six hexadecimal digits RRGGBB"));
        color2 = *value;
    }

    const QString outPath = FullPath(parser.value(outOption));
    const bool force = parser.isSet(forceOption);
    // A link whose target is missing counts: writing through it would
    // create a file the user did not name.
    if (!force && PathExists(outPath)) {
        PrintErr(QStringLiteral("srtpair-cli: ") + TExistsError(outPath).Description());
        return kExitFailure;
    }

    try {
        if (isMerge) {
            // The inputs obey the panes' capacity, as in the window. The merged
            // text of two full panes is longer than one pane can hold; it goes
            // to a file, which has no such limit, so it is taken whole.
            TPaneLines richEdit1, richEdit2;
            // The two inputs do not depend on each other: each is read, joined
            // and renumbered (the merge's own first steps, which touch only
            // that pane) on a thread of its own. Failures are told as if it
            // had all run one after another: reading and joining both panes
            // first, then renumbering the first and the second.
            const QString path1 = FullPath(files.at(0));
            const QString path2 = FullPath(files.at(1));
            const bool join1 = parser.isSet(join1Option);
            const bool join2 = parser.isSet(join2Option);
            // Pairing by time reads the blocks by their timing lines, not their numbers.
            const bool renumber = !parser.isSet(noRenumberOption) && !byTime;
            struct TPrepared {
                std::exception_ptr reading;
                std::exception_ptr renumbering;
                TTimedBlocks blocks;          // for pairing by time
                std::vector<TTiming> timings;  // for the warnings of pairing by number
            };
            const QString encoding1 = parser.value(encoding1Option), encoding2 = parser.value(encoding2Option);
            const auto prepare = [renumber, byTime, quiet](const QString& path, const QString& encoding,
                                                           const QString& option, TPaneLines& pane, bool join,
                                                           QStringView prefix) {
                TPrepared result;
                try {
                    LoadEncodedFile(path, encoding, option, pane);
                    if (join)
                        JoinSplitSentences(pane);
                } catch (...) {
                    result.reading = std::current_exception();
                    return result;
                }
                try {
                    if (renumber) {
                        TWindowlessHost quiet(false, {});
                        RenumberBlocks(pane, prefix, quiet);
                    }
                } catch (...) {
                    result.renumbering = std::current_exception();
                    return result;
                }
                try {
                    if (byTime)
                        result.blocks = ParseTimedBlocks(pane);
                    else if (!quiet)
                        AppendTimings(pane, result.timings);
                } catch (...) {
                    result.renumbering = std::current_exception();  // out of memory: told after the reading
                }
                return result;
            };
            const TColourSettings colours{{parser.isSet(color1Option), ColorTagText(color1)},
                                          {parser.isSet(color2Option), ColorTagText(color2)}};
            const TMergeOrder mergeOrder = order == QLatin1String("1/2") ? TMergeOrder::Srt1Srt2 : TMergeOrder::Srt2Srt1;
            // Without joining, reading, renumbering, merging and writing go
            // on at once; a file that does not go that way takes the way below,
            // which tells what is wrong with it.
            const bool srt1Leads = Srt1Leads(mergeOrder, MergeFormOf(colours));
            const QString leadName = srt1Leads ? QStringLiteral("SRT1") : QStringLiteral("SRT2");
            const QString followName = srt1Leads ? QStringLiteral("SRT2") : QStringLiteral("SRT1");
            TFileTimings timings;
            if (!byTime && !join1 && !join2 && encoding1 == kUtf8 && encoding2 == kUtf8 &&
                MergeFilesAtOnce(path1, path2, renumber, outPath, mergeOrder, colours, TPaneLines::kDefaultCapacity,
                                 qint64(256) << 10, quiet ? nullptr : &timings, force)) {
                if (!quiet)
                    WarnAboutNumberPairing(timings.of[srt1Leads ? 0 : 1], timings.of[srt1Leads ? 1 : 0], leadName,
                                           followName);
                ExitAfterSave();
            }
            const QString option1 = QStringLiteral("--encoding1"), option2 = QStringLiteral("--encoding2");
            TPrepared prepared1;
            std::thread first;
            try {
                first = std::thread(
                    [&] { prepared1 = prepare(path1, encoding1, option1, richEdit1, join1, kRenumberPrefix1); });
            } catch (const std::system_error&) {
                // no thread to be had: one after the other
                prepared1 = prepare(path1, encoding1, option1, richEdit1, join1, kRenumberPrefix1);
            }
            const TPrepared prepared2 = prepare(path2, encoding2, option2, richEdit2, join2, kRenumberPrefix2);
            if (first.joinable())
                first.join();
            for (const std::exception_ptr& failure :
                 {prepared1.reading, prepared2.reading, prepared1.renumbering, prepared2.renumbering}) {
                if (failure)
                    std::rethrow_exception(failure);
            }
            const TPaneLines& lead = srt1Leads ? richEdit1 : richEdit2;
            const TPaneLines& follow = srt1Leads ? richEdit2 : richEdit1;
            const TTimedBlocks& leadBlocks = srt1Leads ? prepared1.blocks : prepared2.blocks;
            const TTimedBlocks& followBlocks = srt1Leads ? prepared2.blocks : prepared1.blocks;
            if (byTime) {
                TTimeMap map;
                if (parser.isSet(syncOption)) {
                    if (const auto found = FindSync(leadBlocks, followBlocks))
                        map = *found;
                    if (!quiet)
                        PrintErr(map.IsIdentity() && map.p == 1
                                     ? QStringLiteral("srtpair-cli: sync: none")
                                     : QStringLiteral("srtpair-cli: sync: %1 %2").arg(followName, DescribeTimeMap(map)));
                }
                // Written while it merges, as the merge by number is.
                TPaneLines output(TPaneLines::kUnlimited);
                const TColouring& leadColouring = srt1Leads ? colours.srt1 : colours.srt2;
                const TColouring& followColouring = srt1Leads ? colours.srt2 : colours.srt1;
                TStreamedSave save(outPath, force);
                MergeByTime(lead, leadBlocks, follow, followBlocks, map, MergeFormOf(colours), leadColouring,
                            followColouring, output, [&save](TPaneLines& lines) { save.Hand(lines); });
                save.Finish();
                ExitAfterSave();
            }
            // Renumbered already: the merge goes on from there, and its lines
            // are written while it goes on.
            MergeIntoFile(outPath, mergeOrder, richEdit1, richEdit2, colours, force);
            if (!quiet)
                WarnAboutNumberPairing(srt1Leads ? prepared1.timings : prepared2.timings,
                                       srt1Leads ? prepared2.timings : prepared1.timings, leadName, followName);
            ExitAfterSave();
        } else {
            TPaneLines pane;
            LoadEncodedFile(FullPath(files.at(0)), parser.value(encodingOption), QStringLiteral("--encoding"), pane);
            if (command == QLatin1String("renumber")) {
                TWindowlessHost quiet(false, {});
                RenumberBlocks(pane, kRenumberPrefix1, quiet);
            } else {
                JoinSplitSentences(pane);
            }
            SaveSubtitleFile(outPath, pane, force);
            ExitAfterSave();
        }
    } catch (const TExistsError& error) {
        // It appeared while the output was written.
        PrintErr(QStringLiteral("srtpair-cli: ") + error.Description());
        return kExitFailure;
    } catch (const std::bad_alloc&) {
        PrintErr(QStringLiteral("srtpair-cli: out of memory"));
        return kExitFailure;
    } catch (const TError& error) {
        PrintErr(error.Description());
        return kExitFailure;
    }
    return 0;
}

} // namespace
