// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Commands.h"

#include <QCommandLineOption>
#include <QList>

// Every option of every command, declared once: the parsing, the usages and
// the help read them here.

// Every option of every command, with the commands each belongs to.
struct TOptions {
    // ParseCommandLine asks for this before it checks the command and the files, so "merge -h"
    // works without inputs.
    const QCommandLineOption helpOption{{QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Show this help, or with a command its options, and exit.")};
    // Tested after help, so when both are given help wins.
    const QCommandLineOption versionOption{{QStringLiteral("v"), QStringLiteral("version")},
                                           QStringLiteral("Displays version information.")};
    // Has no default, since CheckCommand demands it: unset and empty both end as "missing -o OUT".
    // The value "-" stands for standard output, which merge-dir refuses.
    const QCommandLineOption outOption{{QStringLiteral("o"), QStringLiteral("output")},
                                       QStringLiteral("Write the result to <OUT>."),
                                       QStringLiteral("OUT")};
    // Only handed on as the request's force flag; the parsing itself does not look whether OUT
    // exists.
    const QCommandLineOption forceOption{{QStringLiteral("f"), QStringLiteral("force")},
                                         QStringLiteral("Overwrite OUT when it exists.")};
    // The default lets CheckMergeValues read the value without asking whether the option was
    // given.
    const QCommandLineOption orderOption{QStringLiteral("order"),
                                         QStringLiteral("merge: \"1/2\" (SRT 1 / SRT 2, the default) or \"2/1\"."),
                                         QStringLiteral("ORDER"), QStringLiteral("1/2")};
    // BuildRequest turns this round into request.renumber. Pairing by time or sentence switches
    // renumbering off even without it.
    const QCommandLineOption noRenumberOption{QStringLiteral("no-renumber"),
                                              QStringLiteral("merge: do not renumber the blocks first.")};
    const QCommandLineOption join1Option{QStringLiteral("join1"),
                                         QStringLiteral("merge: join split sentence lines of SRT1 first.")};
    const QCommandLineOption join2Option{QStringLiteral("join2"),
                                         QStringLiteral("merge: join split sentence lines of SRT2 first.")};
    // A flag that says whether SRT1 is coloured; the colour itself comes from --rgb1. It is
    // refused for ASS and WebVTT output, where both languages are coloured anyway.
    const QCommandLineOption color1Option{QStringLiteral("color1"),
                                          QStringLiteral("merge: colour form, SRT1 text coloured.")};
    const QCommandLineOption color2Option{QStringLiteral("color2"),
                                          QStringLiteral("merge: colour form, SRT2 text coloured.")};
    // The default named in this help text is not set here: without the option, color1 in
    // TMergeValues keeps its starting value. Change both together.
    const QCommandLineOption rgb1Option{
        QStringLiteral("rgb1"), QStringLiteral("merge: colour of SRT1 (default FFFF80)."), QStringLiteral("RRGGBB")};
    const QCommandLineOption rgb2Option{
        QStringLiteral("rgb2"), QStringLiteral("merge: colour of SRT2 (default FFFFFF)."), QStringLiteral("RRGGBB")};
    // Because of the default, the value alone cannot tell a user's "number" from no choice.
    // CheckMergeValues therefore also asks isSet, so that --sync alone may select pairing by time.
    const QCommandLineOption pairOption{QStringLiteral("pair"),
                                        QStringLiteral("merge: pair the subtitles by \"number\" (the default), by "
                                                       "\"time\", for files cut from different timings, or by "
                                                       "\"sentence\", for translations timed and cut apart."),
                                        QStringLiteral("HOW"), QStringLiteral("number")};
    // Given alone it brings pairing by time with it; beside an explicit "--pair number" it is an
    // error.
    const QCommandLineOption syncOption{
        QStringLiteral("sync"),
        QStringLiteral("merge --pair time|sentence: find and apply the offset and frame-rate "
                       "ratio of the second file's timing.")};
    // Without it TMergeValues::timing stays 0, which means that the user named no file.
    const QCommandLineOption timingOption{
        QStringLiteral("timing"),
        QStringLiteral("merge --pair time|sentence: the file whose timing matches the video, "
                       "\"1\" or \"2\"; the other is paired (and synced) onto it."),
        QStringLiteral("N")};
    // CheckMergeValues tests the value even when the option is not given, so the default must be a
    // name that IsKnownEncoding accepts.
    const QCommandLineOption encoding1Option{QStringLiteral("encoding1"),
                                             QStringLiteral("merge: encoding of SRT1 (utf-8, the default; a code page "
                                                            "such as windows-1251; or auto)."),
                                             QStringLiteral("NAME"), kUtf8};
    const QCommandLineOption encoding2Option{QStringLiteral("encoding2"), QStringLiteral("merge: encoding of SRT2."),
                                             QStringLiteral("NAME"), kUtf8};
    // For the commands with a single input. The merge commands refuse it and point to --encoding1
    // and --encoding2 instead.
    const QCommandLineOption encodingOption{
        QStringLiteral("encoding"), QStringLiteral("renumber, join: encoding of IN."), QStringLiteral("NAME"), kUtf8};
    const QCommandLineOption quietOption{{QStringLiteral("q"), QStringLiteral("quiet")},
                                         QStringLiteral("merge: no warnings and no sync report.")};
    // Only for SRT output, and not with --color1 or --color2. BuildRequest marks both languages as
    // coloured for it, so --rgb1 and --rgb2 both take effect.
    const QCommandLineOption inlineOption{
        QStringLiteral("inline"),
        QStringLiteral("merge: both languages in one subtitle, each in its own colour (--rgb1, --rgb2): the "
                       "coloured form that TVs and players showing one subtitle at a time show well.")};
    // SRT output wants --color1 or --color2 beside it, and either will do; --inline does not
    // count. ASS and WebVTT output take it without them, but not together with --top2.
    const QCommandLineOption top1Option{QStringLiteral("top1"),
                                        QStringLiteral("merge, colour form: show SRT1 at the top of the screen.")};
    const QCommandLineOption top2Option{QStringLiteral("top2"),
                                        QStringLiteral("merge, colour form: show SRT2 at the top of the screen.")};
    // A value may begin with a minus: the forgotten-value check in ParseOptions lets "-2.5" pass,
    // since "2.5" is no option's name. ParseSeconds turns it into -2500 milliseconds.
    const QCommandLineOption shift1Option{
        QStringLiteral("shift1"),
        QStringLiteral("merge: move every time of SRT1 by SECONDS (e.g. -2.5, +0.300) "
                       "first."),
        QStringLiteral("SECONDS")};
    const QCommandLineOption shift2Option{QStringLiteral("shift2"),
                                          QStringLiteral("merge: move every time of SRT2 by SECONDS first."),
                                          QStringLiteral("SECONDS")};
    // One of the options common to all commands; in a merge it applies to both inputs.
    const QCommandLineOption stripFontsOption{
        QStringLiteral("strip-fonts"),
        QStringLiteral("Remove the files' own <font> tags (sizes, colours) from the text first.")};
    const QCommandLineOption noSdhOption{QStringLiteral("no-sdh"),
                                         QStringLiteral("Remove hearing-impaired text first: [music], (LAUGHS), "
                                                        "speaker labels such as JOHN:, lines of only notes.")};
    // Must come with --lang2: CheckMergeFiles refuses one without the other. With both given, DIR1
    // and DIR2 may be the same folder.
    const QCommandLineOption lang1Option{
        QStringLiteral("lang1"),
        QStringLiteral("merge-dir: take the files whose name ends in .LANG.srt (en, pt-BR, ...) from DIR1."),
        QStringLiteral("LANG")};
    const QCommandLineOption lang2Option{
        QStringLiteral("lang2"), QStringLiteral("merge-dir: take the files whose name ends in .LANG.srt from DIR2."),
        QStringLiteral("LANG")};
    // Has no default, because ChooseOutputForm must know whether it was given: when it was, it
    // wins over the extension of OUT. For merge-dir OUT is a folder, so without this option the
    // format is SRT.
    const QCommandLineOption formatOption{
        QStringLiteral("format"),
        QStringLiteral("merge: write \"srt\", \"ass\" (a style per language) or \"vtt\" (WebVTT); without it the "
                       "extension of OUT decides (.ass, .vtt, else SRT)."),
        QStringLiteral("FORMAT")};
    const QCommandLineOption fontOption{QStringLiteral("font"),
                                        QStringLiteral("merge, ASS: the font of both languages (default Arial)."),
                                        QStringLiteral("NAME")};
    // No default value is declared: when the option is absent, the size already in TAssLook is
    // left as it is. ChooseOutputForm takes whole numbers from 1 to 1000.
    const QCommandLineOption size1Option{
        QStringLiteral("size1"), QStringLiteral("merge, ASS: the font size of SRT1 at 1080 lines (default 64)."),
        QStringLiteral("N")};
    const QCommandLineOption size2Option{QStringLiteral("size2"),
                                         QStringLiteral("merge, ASS: the font size of SRT2 (default 56)."),
                                         QStringLiteral("N")};
    // An absent option gives an empty string, which goes into the request unchecked; only a given
    // value must be a name that FormatNamed knows.
    const QCommandLineOption format1Option{QStringLiteral("format1"),
                                           QStringLiteral("merge: read SRT1 as \"srt\", \"vtt\" (WebVTT) or \"ass\" "
                                                          "(ASS/SSA); without it its text decides."),
                                           QStringLiteral("FORMAT")};
    const QCommandLineOption format2Option{QStringLiteral("format2"), QStringLiteral("merge: read SRT2 so."),
                                           QStringLiteral("FORMAT")};
    const QCommandLineOption formatInOption{QStringLiteral("format-in"),
                                            QStringLiteral("renumber, join: read IN as srt, vtt or ass."),
                                            QStringLiteral("FORMAT")};
    // Styles splits the value at commas and trims each name, so "Main, Top" gives "Main" and
    // "Top". Without the option the list is empty.
    const QCommandLineOption styles1Option{
        QStringLiteral("styles1"),
        QStringLiteral("merge: of an ASS SRT1, keep only the events of these styles (NAME,NAME...)."),
        QStringLiteral("NAMES")};
    const QCommandLineOption styles2Option{QStringLiteral("styles2"),
                                           QStringLiteral("merge: of an ASS SRT2, keep only these styles."),
                                           QStringLiteral("NAMES")};
    // Without it the path in the cards request stays empty.
    const QCommandLineOption videoOption{
        QStringLiteral("video"),
        QStringLiteral("cards: the film, from which ffmpeg cuts each card's sound and still into DECK.media/."),
        QStringLiteral("FILM")};
    // A given name may not be blank. Spaces around it are trimmed, and without the option the
    // request gets an empty name.
    const QCommandLineOption deckOption{QStringLiteral("deck"),
                                        QStringLiteral("cards: the deck's name (default: the film's)."),
                                        QStringLiteral("NAME")};
    // Zero is allowed, a negative number is not. The value is held in milliseconds, so "0.25"
    // becomes 250; without the option the request's own pad stands.
    const QCommandLineOption padOption{
        QStringLiteral("pad"),
        QStringLiteral("cards --video: SECONDS of sound before each card's start and after its end (default "
                       "0.25)."),
        QStringLiteral("SECONDS")};
    const QCommandLineOption stylesOption{QStringLiteral("styles"),
                                          QStringLiteral("renumber, join: of an ASS IN, keep only these styles."),
                                          QStringLiteral("NAMES")};

    // For the check of a value that is an option's name ("-o -o").
    QList<const QCommandLineOption*> Every() const
    {
        // ParseOptions registers exactly these with the parser, so a new option left out here is
        // reported as unknown when a user types it.
        return {
            &helpOption,       &versionOption, &outOption,     &forceOption,     &orderOption,     &noRenumberOption,
            &join1Option,      &join2Option,   &color1Option,  &color2Option,    &rgb1Option,      &rgb2Option,
            &pairOption,       &syncOption,    &timingOption,  &encoding1Option, &encoding2Option, &encodingOption,
            &quietOption,      &inlineOption,  &top1Option,    &top2Option,      &shift1Option,    &shift2Option,
            &stripFontsOption, &noSdhOption,   &lang1Option,   &lang2Option,     &formatOption,    &fontOption,
            &size1Option,      &size2Option,   &format1Option, &format2Option,   &formatInOption,  &styles1Option,
            &styles2Option,    &stylesOption,  &videoOption,   &deckOption,      &padOption};
    }
    // The options that take a value. ParseOptions goes through them to catch a forgotten value, so
    // an option declared with a value name but left out here would accept another option as its
    // value.
    QList<const QCommandLineOption*> WithValues() const
    {
        return {&outOption,       &orderOption,     &rgb1Option,     &rgb2Option,    &pairOption,   &timingOption,
                &encoding1Option, &encoding2Option, &encodingOption, &shift1Option,  &shift2Option, &lang1Option,
                &lang2Option,     &formatOption,    &fontOption,     &size1Option,   &size2Option,  &format1Option,
                &format2Option,   &formatInOption,  &styles1Option,  &styles2Option, &stylesOption, &videoOption,
                &deckOption,      &padOption};
    }
    // Options that CheckCommand refuses to no command.
    QList<const QCommandLineOption*> Common() const
    {
        return {&outOption, &forceOption, &helpOption, &versionOption, &stripFontsOption, &noSdhOption};
    }
    // What CheckCommand refuses to renumber and join. PairingOnly starts from this list too, so an
    // option added here also counts as one of cards unless FormOnly names it.
    QList<const QCommandLineOption*> MergeOnly() const
    {
        return {&orderOption,     &noRenumberOption, &join1Option,  &join2Option, &color1Option, &color2Option,
                &rgb1Option,      &rgb2Option,       &pairOption,   &syncOption,  &timingOption, &encoding1Option,
                &encoding2Option, &quietOption,      &inlineOption, &top1Option,  &top2Option,   &shift1Option,
                &shift2Option,    &formatOption,     &fontOption,   &size1Option, &size2Option,  &format1Option,
                &format2Option,   &styles1Option,    &styles2Option};
    }
    // The single-input counterparts of merge's numbered options; CheckCommand refuses them to
    // merge, merge-dir and cards.
    QList<const QCommandLineOption*> RepairOnly() const { return {&encodingOption, &formatInOption, &stylesOption}; }
    // CheckMergeFiles refuses these to the other commands, and reads both values through this list
    // to check the language tags.
    QList<const QCommandLineOption*> MergeDirOnly() const { return {&lang1Option, &lang2Option}; }
    // Of merge's options, those of its written form, which cards has not.
    QList<const QCommandLineOption*> FormOnly() const
    {
        // CheckCommand refuses these to cards. Each is in MergeOnly as well, which is what keeps
        // it from renumber and join, so a new option of the form goes into both lists.
        return {&color1Option, &color2Option, &rgb1Option, &rgb2Option,  &inlineOption, &top1Option,
                &top2Option,   &formatOption, &fontOption, &size1Option, &size2Option};
    }
    // merge's options that cards takes: those of its inputs and pairing.
    QList<const QCommandLineOption*> PairingOnly() const
    {
        // The lists hold addresses of members of the same table, so removeAll finds an option by
        // its pointer: 27 options of merge less the 11 of the form leave 16.
        QList<const QCommandLineOption*> options = MergeOnly();
        for (const QCommandLineOption* form : FormOnly())
            options.removeAll(form);
        return options;
    }
    // Refused to every other command, merge and merge-dir included.
    QList<const QCommandLineOption*> CardsOnly() const { return {&videoOption, &deckOption, &padOption}; }
};

// The lists above point into this object, and CheckCommand tells options apart by address. Use
// this one table rather than a copy: pointers from two tables never match.
const TOptions& Options();
