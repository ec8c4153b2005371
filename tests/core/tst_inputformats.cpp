// SPDX-License-Identifier: GPL-3.0-or-later
#include "AssReader.h"
#include "PaneHelpers.h"
#include "WebVttReader.h"

#include <QTest>

namespace {

// The SRT blocks read from text ("\n"-separated), as "|"-joined lines.
QString ReadAs(TInputFormat format, const QString& text, const QStringList& styles = {})
{
    TPaneLines in, srt(TPaneLines::kUnlimited);
    in.SetText(text);
    // Any format other than WebVtt goes to ReadAss, so the helper is meant for those two formats
    // only. The styles list reaches ReadAss alone and has no effect on a WebVTT text.
    if (format == TInputFormat::WebVtt)
        ReadWebVtt(in, srt);
    else
        ReadAss(in, srt, styles);
    return Bars(srt);
}

// Ten fields are named and Text is the last, so a Dialogue line under this head needs nine commas
// before its text, and later commas belong to the text. The string ends with a line break so that
// a row can append its Dialogue line directly.
const QString kAssHead = QStringLiteral("[Script Info]\nScriptType: v4.00+\n\n[Events]\n"
                                        "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, "
                                        "Text\n");

}  // namespace

// Feeds small scripts to the format detector and the WebVTT and ASS readers and compares the SRT
// lines that come out. Qt Test calls a slot once for each row of the _data slot with the same
// name. In the expected strings a bar stands between two lines, so a bar at the end means a blank
// last line and two bars in a row mean the blank line between two blocks. "1|time|Hi|" is
// therefore four lines: the number, the timing, "Hi" and an empty one.
class TestInputFormats : public QObject {
    Q_OBJECT

private slots:
    void detect_data()
    {
        QTest::addColumn<QString>("text");
        // The enum travels as an int, and QFETCH must name the same type as the column, so the
        // rows and the comparison cast it too.
        QTest::addColumn<int>("format");
        // The first line holds nothing but the byte order mark and the second is empty, so the
        // signature is found on the third line, with a title after it.
        QTest::newRow("WebVTT after a mark and blank lines") << "\uFEFF\n\nWEBVTT - title\n"
                                                             << int(TInputFormat::WebVtt);
        QTest::newRow("ASS") << "[Script Info]\n" << int(TInputFormat::Ass);
        QTest::newRow("events first, any case") << "  [events]\n" << int(TInputFormat::Ass);
        // The signature counts only where a file would begin with it; here it is the text of an
        // SRT block.
        QTest::newRow("SRT") << "1\n00:00:01,000 --> 00:00:02,000\nWEBVTT\n" << int(TInputFormat::Srt);
        // A first line in brackets is not enough for ASS: the section name has to be one that such
        // a script uses.
        QTest::newRow("a text in brackets is SRT") << "[music]\n" << int(TInputFormat::Srt);
    }
    void detect()
    {
        QFETCH(QString, text);
        QFETCH(int, format);
        TPaneLines pane;
        pane.SetText(text);
        QCOMPARE(int(DetectInputFormat(pane)), format);
    }

    void webVtt_data()
    {
        QTest::addColumn<QString>("vtt");
        QTest::addColumn<QString>("srt");
        // The block number and timing shared by the rows whose cue runs from 1 to 2 seconds. SRT
        // writes a comma before the milliseconds where WebVTT has a dot.
        const QString one = QStringLiteral("1|00:00:01,000 --> 00:00:02,000|");
        // The cue's times have no hours, and "00:01.000" must come out as "00:00:01,000". If the
        // NOTE's arrow were taken for a timing line, an additional block would appear and "Hi"
        // would no longer be number 1.
        QTest::newRow("header, NOTE with an arrow, STYLE and REGION skipped")
            << "WEBVTT\nKind: captions\nLanguage: en\n\nNOTE 00:00:00.000 --> 00:00:09.000 not a cue\n\nSTYLE\n::cue "
               "{ color: red }\n\nREGION\nid:r\n\n00:01.000 --> 00:02.000\nHi\n"
            << one + "Hi|";
        // The identifier is dropped and the block gets a running number instead. Hours are not cut
        // to two digits.
        QTest::newRow("an identifier, hours of three digits")
            << "WEBVTT\n\nintro\n100:00:01.000 --> 100:00:02.500\nHi\n"
            << "1|100:00:01,000 --> 100:00:02,500|Hi|";
        // Only a truly empty line ends a cue. The line of spaces is left out of the result,
        // because in SRT a blank line would split the block between A and B.
        QTest::newRow("a line of spaces does not end a cue") << "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nA\n   \nB\n"
                                                             << one + "A|B|";
        // The position becomes the {\an8} override at the head of the text, which is top centre,
        // while align:start leaves no trace.
        QTest::newRow("line near the top") << "WEBVTT\n\n00:00:01.000 --> 00:00:02.000 line:0% align:start\nTop\n"
                                           << one + "{\\an8}Top|";
        // Without a percent sign the value counts lines from the top, so 3 here is not 3%.
        QTest::newRow("line number near the top") << "WEBVTT\n\n00:00:01.000 --> 00:00:02.000 line:3\nTop\n"
                                                  << one + "{\\an8}Top|";
        // The top is up to line 4 and 20%: one past either is not.
        QTest::newRow("line 4 is near the top") << "WEBVTT\n\n00:00:01.000 --> 00:00:02.000 line:4\nTop\n"
                                                << one + "{\\an8}Top|";
        QTest::newRow("line 5 is not") << "WEBVTT\n\n00:00:01.000 --> 00:00:02.000 line:5\nLow\n" << one + "Low|";
        QTest::newRow("line 20% is near the top") << "WEBVTT\n\n00:00:01.000 --> 00:00:02.000 line:20%\nTop\n"
                                                  << one + "{\\an8}Top|";
        QTest::newRow("line 21% is not") << "WEBVTT\n\n00:00:01.000 --> 00:00:02.000 line:21%\nLow\n" << one + "Low|";
        QTest::newRow("line in the middle, other settings dropped")
            << "WEBVTT\n\n00:00:01.000 --> 00:00:02.000 line:50% position:10% size:50%\nMid\n"
            << one + "Mid|";
        QTest::newRow("tags and entities")
            << "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\n<v Bob><c.yellow><I>Hi</I></c> &amp; <lang fr>bye</lang>"
               "&nbsp;&#65;&#x42;&lt;3</v>\n"
            << one + "<i>Hi</i> & bye\u00A0AB<3|";
        QTest::newRow("ruby without its reading")
            << "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\n<ruby>漢<rt>kan</rt></ruby>字\n"
            << one + "漢字|";
        // Each cue repeats the last line of the one before, and a repeated line is dropped when
        // the cues touch. The second and fourth cues hold nothing but a repeat, so they vanish
        // whole. The third keeps only "to the park" and the fifth only "today". Numbers are given
        // to the blocks that remain, so five cues become blocks 1 to 3.
        QTest::newRow("rolling captions, word timestamps")
            << "WEBVTT\n\n00:00:01.000 --> 00:00:03.000\nwe are<00:00:01.500><c> going</c>\n\n"
               "00:00:03.000 --> 00:00:03.010\nwe are going\n\n"
               "00:00:03.010 --> 00:00:05.000\nwe are going\nto the<00:00:04.000><c> park</c>\n\n"
               "00:00:05.000 --> 00:00:05.010\nto the park\n\n"
               "00:00:05.010 --> 00:00:07.000\nto the park\ntoday\n"
            << "1|00:00:01,000 --> 00:00:03,000|we are going||2|00:00:03,010 --> 00:00:05,000|to the park||"
               "3|00:00:05,010 --> 00:00:07,000|today|";
        // The second cue starts a full second after the first has ended, so the same word is new
        // speech and not a rolling repeat.
        QTest::newRow("a line said twice later stays")
            << "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nNo\n\n00:00:03.000 --> 00:00:04.000\nNo\n"
            << one + "No||2|00:00:03,000 --> 00:00:04,000|No|";
    }
    void webVtt()
    {
        QFETCH(QString, vtt);
        QFETCH(QString, srt);
        QCOMPARE(ReadAs(TInputFormat::WebVtt, vtt), srt);
    }

    // As browsers read WebVTT: no cue lost to a stray line, no markup left
    // as text.
    void webVttAsBrowsersReadIt_data()
    {
        QTest::addColumn<QString>("vtt");
        QTest::addColumn<QString>("srt");
        // This one is a whole input line, with its line break, so a row adds the cue text straight
        // after it; the next constant is the same timing as SRT shows it.
        const QString t = QStringLiteral("00:00:01.000 --> 00:00:02.000\n");
        const QString one = QStringLiteral("1|00:00:01,000 --> 00:00:02,000|");
        // A line of spaces is not empty, so the one with 20 spaces belongs to the same block as
        // the identifier "1" and the timing line below it. Whatever stands above the timing line
        // must not cost the cue.
        QTest::newRow("lines of spaces before the first cue") << "WEBVTT\nNOTE one\nNOTE two\n\n" + QString(51, u' ') +
                "\n\n" + QString(20, u' ') + "\n1\n" + t +
                "[Alba] En 1928,\n" << one + "[Alba] En 1928,|";
        // No blank line closes the header here, so the timing line itself has to end it.
        QTest::newRow("a timing line right after WEBVTT") << "WEBVTT\n" + t + "Hi\n" << one + "Hi|";
        QTest::newRow("a header line of one space") << "WEBVTT\n \n" + t + "Hi\n" << one + "Hi|";
        // A timing line inside a cue's text ends that cue and starts the next one, so it must not
        // show up as text of the first.
        QTest::newRow("cues without a blank line between them")
            << "WEBVTT\n\n" + t + "Hello\n00:00:03.000 --> 00:00:04.000\nWorld\n"
            << one + "Hello||2|00:00:03,000 --> 00:00:04,000|World|";
        // "-->" and "foo-->" hold an arrow but no times. Each is dropped by itself, and the proper
        // timing line right below it still opens its cue.
        QTest::newRow("an arrow that is no timing line drops its block only")
            << "WEBVTT\n\n-->\n" + t + "Hi\n\nfoo-->\n00:00:03.000 --> 00:00:04.000\nBye\n"
            << one + "Hi||2|00:00:03,000 --> 00:00:04,000|Bye|";
        QTest::newRow("a lone <") << "WEBVTT\n\n" + t + "a <\n" << one + "a|";
        // An open "<" swallows the rest of the cue, including the next line, and the blank left
        // after "Seen" is trimmed. The tag is part of the row name so that a failure tells which
        // of the four it was.
        for (const char* tag : {"<c.", "</", "<00:00.500", "<c It's a blue apple tree!"})
            QTest::newRow(qPrintable(QStringLiteral("a tag never closed: %1").arg(QLatin1String(tag))))
                << "WEBVTT\n\n" + t + "Seen " + QLatin1String(tag) + "\nnot seen\n"
                << one + "Seen|";
        QTest::newRow("an end tag without >") << "WEBVTT\n\n" + t + "This is </c awesome!\n" << one + "This is|";
        // The line break falls inside the end tag, so it is part of the markup and leaves no empty
        // line before x.
        QTest::newRow("a tag across a line break") << "WEBVTT\n\n" + t + "<c></\nc>x\n" << one + "x|";
        // SRT needs the closing tag, so one is added at the end of the cue.
        QTest::newRow("an element left open keeps its text") << "WEBVTT\n\n" + t + "<i>test\n" << one + "<i>test</i>|";
        // References are decoded after the tags have been told apart, so the angles they produce
        // are never read as markup.
        QTest::newRow("escaped angles are text, not a tag") << "WEBVTT\n\n" + t + "&lt;music&gt;\n" << one + "<music>|";
        QTest::newRow("italics over two lines") << "WEBVTT\n\n" + t + "<i>one\ntwo</i>\n" << one + "<i>one|two</i>|";
        // The longest known name wins. "&notin;" is one sign, while "&notit;" matches only "&not"
        // and leaves "it;" as text. A name that is not known, such as "&bogus;", stays as it was
        // typed.
        QTest::newRow("named references, with and without ;")
            << "WEBVTT\n\n" + t + "&copy; &AMP; &amp &not &notit; &notin; &ClockwiseContourIntegral; &bogus;\n"
            << one + QStringLiteral("\u00A9 & & \u00AC \u00ACit; \u2209 \u2232 &bogus;|");
        // There is no </rt>, so </ruby> closes the reading as well. The reading is dropped, and
        // the two words left are the base and the text after the ruby.
        QTest::newRow("ruby keeps its base and what follows") << "WEBVTT\n\n" + t + "<ruby>test<rt>test</ruby>test\n"
                                                              << one + "testtest|";
        // While <b> is open neither </rt> nor </ruby> matches it, so both are ignored. The reading
        // therefore never ends, and c is dropped along with b.
        QTest::newRow("an end tag that is not the open element's is ignored") << "WEBVTT\n\n" + t +
                "<ruby>a<rt><b>b</rt></ruby>c\n" << one + "a|";
        QTest::newRow("rt outside ruby is no tag") << "WEBVTT\n\n" + t + "<rt>test\n" << one + "test|";
        // The second timing line cuts the first cue's text short. It starts at 2 seconds while the
        // first cue runs to 3, and overlapping cues count as rolling too, so the repeated "Text"
        // goes and "more" stays.
        QTest::newRow("a rolling line after a missing blank line")
            << "WEBVTT\n\n00:00:01.000 --> 00:00:03.000\nText\n00:00:02.000 --> 00:00:04.000\nText\nmore\n"
            << "1|00:00:01,000 --> 00:00:03,000|Text||2|00:00:02,000 --> 00:00:04,000|more|";
    }
    void webVttAsBrowsersReadIt()
    {
        QFETCH(QString, vtt);
        QFETCH(QString, srt);
        QCOMPARE(ReadAs(TInputFormat::WebVtt, vtt), srt);
    }

    void timestampMap()
    {
        TPaneLines in, srt;
        in.SetText(QStringLiteral("WEBVTT\nX-TIMESTAMP-MAP=MPEGTS:900000,LOCAL:00:00:00.000\n\n00:00:01.000 --> "
                                  "00:00:02.000\nHi\n"));
        // This check is also the call that fills srt, so it has to come before the comparison. The
        // map is only reported through the flag.
        QVERIFY(ReadWebVtt(in, srt).timestampMap);
        QCOMPARE(Bars(srt), QStringLiteral("1|00:00:01,000 --> 00:00:02,000|Hi|"));  // the times as they stand
    }

    void ass_data()
    {
        QTest::addColumn<QString>("ass");
        QTest::addColumn<QString>("srt");
        // ASS counts hundredths of a second, so ".50" in the rows becomes ",500" here.
        const QString one = QStringLiteral("1|00:00:01,000 --> 00:00:02,500|");
        // Only \N breaks the line. Without WrapStyle 2 a \n is a space, and so is \h. The comma
        // after "Well" lies in the last field and does not split it.
        QTest::newRow("commas and line breaks in the text")
            << kAssHead + "Dialogue: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,Well, yes\\Nand no\\nor\\hso\n"
            << one + "Well, yes|and no or so|";
        // The positions come from the Format line and not from a fixed order. Text is the fifth
        // field, so it begins after the fourth comma and keeps its own.
        QTest::newRow("fields in another order")
            << "[Events]\nFormat: Style, Start, Layer, End, Text\nDialogue: Default,0:00:01.00,0,0:00:02.50,Hi, there\n"
            << one + "Hi, there|";
        QTest::newRow("overrides: top, italics, the rest dropped") << kAssHead +
                "Dialogue: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,{\\an8\\fs30}{\\i1}Up{\\i0} "
                "{\\b1\\c&H00FF00&}bold{\\b0}\n" << one + "{\\an8}<i>Up</i> <b>bold</b>|";
        // The old \a6 means the same top centre as \an8 and is written in the newer form.
        QTest::newRow("SSA: Marked and \\a6")
            << "[Script Info]\nScriptType: v4.00\n\n[Events]\nFormat: Marked, Start, End, Style, Name, MarginL, "
               "MarginR, MarginV, Effect, Text\nDialogue: Marked=0,0:00:01.00,0:00:02.50,Default,,0,0,0,,{\\a6}Top\n"
            << one + "{\\an8}Top|";
        // The event whose text is only a drawing has no words left and makes no block. Sorting
        // comes before numbering: "Later" stands first in the script but gets number 2.
        QTest::newRow("a drawing and a comment dropped, sorted by start")
            << kAssHead +
                "Dialogue: 0,0:00:05.00,0:00:06.00,Default,,0,0,0,,Later\n"
                "Comment: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,a note\n"
                "Dialogue: 0,0:00:01.00,0:00:02.50,Sign,,0,0,0,,{\\p1}m 0 0 l 100 0 100 100{\\p0}\n"
                "Dialogue: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,First\n"
            << one + "First||2|00:00:05,000 --> 00:00:06,000|Later|";
        // \r puts the style back, so the italics must close before "world" although no \i0 is
        // there.
        QTest::newRow("a reset ends the italics") << kAssHead +
                "Dialogue: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,"
                "{\\i1}Hello, {\\r}world{\\b1}!{\\rAlt}\n"
                                                  << one + "<i>Hello, </i>world<b>!</b>|";
        // Open tags run on over the line break and are closed at the end in reverse order, bold
        // before italics, so that they nest properly.
        QTest::newRow("italics left on end with the event")
            << kAssHead + "Dialogue: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,{\\i1}Ni\\N{\\b1}hao\n"
            << one + "<i>Ni|<b>hao</b></i>|";
        QTest::newRow("karaoke leaves its text")
            << kAssHead + "Dialogue: 0,0:00:01.00,0:00:02.50,OP,,0,0,0,Karaoke,{\\k20}la{\\kf30}la\n"
            << one + "lala|";
    }
    void ass()
    {
        QFETCH(QString, ass);
        QFETCH(QString, srt);
        QCOMPARE(ReadAs(TInputFormat::Ass, ass), srt);
    }

    // What a script holds that cannot be read as it stands is read as a
    // player shows it, or counted for a warning; nothing is read past the
    // fields a line has.
    void assOddities_data()
    {
        QTest::addColumn<QString>("ass");
        QTest::addColumn<QString>("srt");
        // The counts ReadAss returns, put into words by the test below; empty means that nothing
        // was clamped or left unread.
        QTest::addColumn<QString>("told");
        const QString one = QStringLiteral("1|00:00:01,000 --> 00:00:02,000|");
        const QString line = QStringLiteral("Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,");
        QTest::newRow("escaped braces are braces") << kAssHead + line + "escaped \\{ brace \\}\n"
                                                   << one + "escaped { brace }|"
                                                   << "";
        QTest::newRow("a brace never closed is text") << kAssHead + line + "a {b\n"
                                                      << one + "a {b|"
                                                      << "";
        // WrapStyle belongs under [Script Info], ahead of the events, so this row needs a head of
        // its own in place of kAssHead.
        QTest::newRow("WrapStyle 2 makes \\n a break") << QStringLiteral("[Script Info]\nWrapStyle: 2\n\n[Events]\n") +
                "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n" + line +
                "one\\ntwo\n" << one + "one|two|"
                                                       << "";
        // Nothing is told: a start before zero is cut to 0 without being counted as clamped.
        QTest::newRow("a negative start reads as 0")
            << kAssHead + "Dialogue: 0,-0:00:01.00,0:00:02.00,Default,,0,0,0,,Hi\n"
            << "1|00:00:00,000 --> 00:00:02,000|Hi|"
            << "";
        QTest::newRow("whole seconds") << kAssHead + "Dialogue: 0,0:00:01,0:00:02,Default,,0,0,0,,Hi\n"
                                       << one + "Hi|"
                                       << "";
        // The count is of times and not of events: the one Dialogue has its start and its end both
        // brought down to the limit.
        QTest::newRow("huge hours are the latest time")
            << kAssHead + "Dialogue: 0,999999999999999999:00:00.00,999999999999999999:00:01.00,Default,,0,0,0,,Hi\n"
            << "1|999:59:59,999 --> 999:59:59,999|Hi|"
            << "clamped 2";
        QTest::newRow("a Format without a Style reads the Default")
            << "[Events]\nFormat: Start, End, Text\nDialogue: 0:00:01.00,0:00:02.00,Hello, you\n"
            << one + "Hello, you|"
            << "";
        // The key names the missing field and the number says how many Dialogue lines were lost by
        // it. With both times missing, as in the next row, one key covers the two and each line is
        // counted once.
        QTest::newRow("a Format without Start") << "[Events]\nFormat: End, Text\nDialogue: 0:00:02.00,Hello\n"
                                                << ""
                                                << "Start 1";
        QTest::newRow("Format: Text alone") << "[Events]\nFormat: Text\nDialogue: Hello\nDialogue: Bye\n"
                                            << ""
                                            << "Start or End 2";
        // A new Format replaces the former one from there on, but the Dialogue already lost under
        // the first stays counted.
        QTest::newRow("a later Format reads again")
            << "[Events]\nFormat: Text\nDialogue: Hello\nFormat: Start, End, Text\n"
               "Dialogue: 0:00:01.00,0:00:02.00,Hi\n"
            << one + "Hi|"
            << "Start or End 1";
        // Each lost line is counted under one reason: it came too early, it has one field where
        // the Format names three, or its start "1:2" has too few parts.
        QTest::newRow("Dialogue before [Events], too few fields, a bad time")
            << "[Script Info]\n" + line +
                "early\n[Events]\nFormat: Start, End, Text\nDialogue: 0:00:01.00\n"
                "Dialogue: 1:2,0:00:02.00,late\n"
            << ""
            << "Dialogue before [Events] 1; Dialogue with too few fields 1; a time that does not read 1";
    }
    void assOddities()
    {
        QFETCH(QString, ass);
        QFETCH(QString, srt);
        QFETCH(QString, told);
        TPaneLines in, out(TPaneLines::kUnlimited);
        in.SetText(ass);
        const TAssRead read = ReadAss(in, out);
        QCOMPARE(Bars(out), srt);
        QStringList said;
        if (read.clamped > 0)
            said << QStringLiteral("clamped %1").arg(read.clamped);
        // The order of these steps is the order the told column must follow: clamped times, then
        // fields missing from a Format, then single lines that could not be read.
        for (const auto& [missing, events] : read.unreadByFormat)
            said << QStringLiteral("%1 %2").arg(missing).arg(events);
        for (const auto& [why, lines] : read.unread)
            said << QStringLiteral("%1 %2").arg(why).arg(lines);
        QCOMPARE(said.join(QStringLiteral("; ")), told);
    }

    void assStyles()
    {
        const QString text = kAssHead +
            "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,a\n"
            "Dialogue: 0,0:00:03.00,0:00:04.00,Signs,,0,0,0,,SIGN\n"
            "Dialogue: 0,0:00:05.00,0:00:06.00,Default,,0,0,0,,b\n";
        TPaneLines in, all, kept;
        in.SetText(text);
        const TAssRead read = ReadAss(in, all);
        QCOMPARE(read.styles.at(QStringLiteral("Default")), 2);
        QCOMPARE(read.styles.at(QStringLiteral("Signs")), 1);
        // Three blocks of four lines each: number, timing, text and blank.
        QCOMPARE(all.Count(), 12);  // every style's dialogue kept
        // The style is asked for in lower case and still matches "Default". The blocks kept are
        // numbered anew, so the event at 5 seconds is 2 and not 3.
        ReadAss(in, kept, {QStringLiteral("default")});
        QCOMPARE(Bars(kept), QStringLiteral("1|00:00:01,000 --> 00:00:02,000|a||2|00:00:05,000 --> 00:00:06,000|b|"));
    }
};

// No application object is created, so a test added here must not depend on one, for example
// through an event loop.
QTEST_APPLESS_MAIN(TestInputFormats)
#include "tst_inputformats.moc"
