// SPDX-License-Identifier: GPL-3.0-or-later
#include "AssWriter.h"
#include "SrtMarkup.h"
#include "BlockHelpers.h"
#include "PaneHelpers.h"
#include "VttWriter.h"

#include <QTest>

namespace {

// Keeps just the Dialogue lines and cuts the 10 characters of "Dialogue: ", so a row can expect
// "0,0:00:01.23,..." without header or styles. The events stay in the order written, which the
// comparisons rely on.
QStringList Events(const TPaneLines& ass)
{
    QStringList events;
    for (const QString& line : Lines(ass))
        if (line.startsWith(QStringLiteral("Dialogue: ")))
            events << line.mid(10);
    return events;
}

// Subtitle numbers are 0 for SRT1 and 1 for SRT2; a top of -1 stacks both in one place instead of
// splitting them. The colours are fixed because the header test expects them as style colours and
// the cue tests as the classes yellow and cyan.
TBilingualLayout Layout(int first, int top)
{
    TBilingualLayout layout;
    layout.first = first;
    layout.top = top;
    layout.colors[0] = QStringLiteral("#FFFF80");
    layout.colors[1] = QStringLiteral("#80FFFF");
    return layout;
}

}  // namespace

// Tests how subtitle pairs are written as ASS and as WebVTT. Qt Test runs a slot once per row of
// the slot with the same name and _data, so a new case is usually a new row. Single lines go
// through the text converters alone; the other tests run whole writers, which fill a pane that is
// read back as lines.
class TestOtherFormats : public QObject {
    Q_OBJECT

private slots:
    // startsText tells AssText whether the line opens the subtitle's text. The rows with a
    // position override show its effect: the override survives there and nowhere else.
    void assText_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("startsText");
        QTest::addColumn<QString>("ass");
        QTest::newRow("SRT tags") << "<i>a</i> <B>b</B> <u>c</u> <s>d</s>" << false
                                  << "{\\i1}a{\\i0} {\\b1}b{\\b0} {\\u1}c{\\u0} {\\s1}d{\\s0}";
        QTest::newRow("font dropped") << "<font color=\"#ebebeb\" size=\"65\">x</font>" << false << "x";
        QTest::newRow("position at the start kept") << "{\\an8}Top" << true << "{\\an8}Top";
        QTest::newRow("position elsewhere dropped") << "a{\\an8}b" << true << "ab";
        // Tags don't count as text: the font tag leaves nothing and the italics become {\i1}, so
        // no shown character stands before the override.
        QTest::newRow("position after leading tags kept")
            << "<font color=red><i>{\\an8}Top" << true << "{\\i1}{\\an8}Top";
        QTest::newRow("other override dropped") << "{\\b1\\fs90}x" << true << "x";
        QTest::newRow("braces shown") << "{note} x" << false << "\\{note\\} x";
        // AssText writes a literal brace as \{, so a backslash right before the {\i1} it produces
        // would be read as that escape and the tag would show. U+2060, an invisible word joiner,
        // keeps the two apart.
        QTest::newRow("a backslash before a tag stays a backslash")
            << "C:\\<i>x</i>" << false << QString("C:\\") + QChar(0x2060) + "{\\i1}x{\\i0}";
        QTest::newRow("openings never closed shown") << "{\\a <font x" << false << "\\{\\a <font x";
        // In ASS, \n and \h stand for a break and a hard space, so the joiner goes after those
        // backslashes. Case counts: \H is no escape and is left alone.
        QTest::newRow("backslashes shown") << "C:\\new\\Home\\high" << false
                                           << QString("C:\\") + QChar(0x2060) + "new\\Home\\" + QChar(0x2060) + "high";
    }
    void assText()
    {
        QFETCH(QString, line);
        QFETCH(bool, startsText);
        QFETCH(QString, ass);
        QCOMPARE(AssText(line, startsText), ass);
    }

    void vttText_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("vtt");
        QTest::newRow("kept tags, lower case") << "<I>a</I> <b>b</b> <U>c</U>"
                                               << "<i>a</i> <b>b</b> <u>c</u>";
        QTest::newRow("s and font dropped") << "<s>x</s><font color=red>y</font>"
                                            << "xy";
        QTest::newRow("escaped") << "a & b <3 >_<"
                                 << "a &amp; b &lt;3 &gt;_&lt;";
        // An arrow in cue text would look like a timing line to a WebVTT reader; with its last
        // character escaped it can't occur there.
        QTest::newRow("no arrow") << "A --> B"
                                  << "A --&gt; B";
        QTest::newRow("override dropped") << "{\\an8}Top"
                                          << "Top";
        QTest::newRow("openings never closed are text") << "<i <font {\\b"
                                                        << "&lt;i &lt;font {\\b";
    }
    void vttText()
    {
        QFETCH(QString, line);
        QFETCH(QString, vtt);
        QCOMPARE(HtmlText(line), vtt);
    }

    // A block reads "timing|SRT1 text|SRT2 text", with ~ between the lines of one text. An
    // expected event lists layer, start, end, style, name, three margins, effect and text.
    void assEvents_data()
    {
        QTest::addColumn<QStringList>("blocks");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("top");
        QTest::addColumn<QStringList>("events");
        // ASS times have centiseconds, and the rest is cut, not rounded: 1,234 gives 1.23 and
        // 2,999 gives 2.99, where rounding would give 3.00.
        const QString t = QStringLiteral("00:00:01,234 --> 00:00:02,999");
        // A stacked pair shares one event in the first subtitle's style, and {\rSRT2} switches to
        // the other style for the text after it.
        QTest::newRow("stacked, SRT1 first")
            << QStringList{t + "|Hi~there|Hola"} << 0 << -1
            << QStringList{"0,0:00:01.23,0:00:02.99,SRT1,,0,0,0,,Hi\\Nthere\\N{\\rSRT2}Hola"};
        QTest::newRow("stacked, SRT2 first") << QStringList{t + "|Hi|Hola"} << 1 << -1
                                             << QStringList{"0,0:00:01.23,0:00:02.99,SRT2,,0,0,0,,Hola\\N{\\rSRT1}Hi"};
        QTest::newRow("split, SRT2 at the top") << QStringList{t + "|Hi|Hola"} << 0 << 1
                                                << QStringList{"0,0:00:01.23,0:00:02.99,SRT1,,0,0,0,,Hi",
                                                               "0,0:00:01.23,0:00:02.99,SRT2,,0,0,0,,{\\an8}Hola"};
        QTest::newRow("alone, in its own style")
            << QStringList{t + "||Hola"} << 0 << -1 << QStringList{"0,0:00:01.23,0:00:02.99,SRT2,,0,0,0,,Hola"};
        // Both 5,005 and 5,009 cut to 5.00. The end moves to 5.01, as an event that ends where it
        // starts would not show.
        QTest::newRow("no length: 1 cs") << QStringList{"00:00:05,005 --> 00:00:05,009|a|"} << 0 << -1
                                         << QStringList{"0,0:00:05.00,0:00:05.01,SRT1,,0,0,0,,a"};
        // 5,001 cuts to 5.00 too. An extra centisecond would make a run to 5.01, over b, so a
        // keeps its zero length.
        QTest::newRow("no length beside another start: none")
            << QStringList{"00:00:05,005 --> 00:00:05,009|a|", "00:00:05,001 --> 00:00:06,000|b|"} << 0 << -1
            << QStringList{"0,0:00:05.00,0:00:05.00,SRT1,,0,0,0,,a", "0,0:00:05.00,0:00:06.00,SRT1,,0,0,0,,b"};
        // With b first the result is the same, so the writer must know the starts on both sides of
        // an event before it settles the end.
        QTest::newRow("no length after another start: none")
            << QStringList{"00:00:05,001 --> 00:00:06,000|b|", "00:00:05,005 --> 00:00:05,009|a|"} << 0 << -1
            << QStringList{"0,0:00:05.00,0:00:06.00,SRT1,,0,0,0,,b", "0,0:00:05.00,0:00:05.00,SRT1,,0,0,0,,a"};
        QTest::newRow("hours past 9") << QStringList{"12:00:00,000 --> 12:00:01,000|a|"} << 0 << -1
                                      << QStringList{"0,12:00:00.00,12:00:01.00,SRT1,,0,0,0,,a"};
    }
    void assEvents()
    {
        QFETCH(QStringList, blocks);
        QFETCH(int, first);
        QFETCH(int, top);
        QFETCH(QStringList, events);
        TPaneLines holder(TPaneLines::kUnlimited), ass(TPaneLines::kUnlimited);
        QCOMPARE(WriteAss(Blocks(blocks, holder), Layout(first, top), {}, ass), 0);
        QCOMPARE(Events(ass), events);
    }

    void writersInBatchesApartWriteWhatOneWrites()
    {
        // Cut anywhere, each part written by a writer of its own that knows
        // the starts beside it: the events of no length (and their
        // neighbours that start in the same centisecond) come out as from
        // one writer, and so do untimed pairs between.
        const QStringList described{"00:00:05,005 --> 00:00:05,009|a|x", "00:00:05,001 --> 00:00:06,000|b|",
                                    "not a timing|lost|",                 "00:00:07,000 --> 00:00:07,004||y",
                                    "00:00:07,008 --> 00:00:07,009|c|",   "00:00:08,000 --> 00:00:07,000|d|z",
                                    "00:00:08,001 --> 00:00:08,002|e|"};
        TPaneLines holder(TPaneLines::kUnlimited);
        const std::vector<TBilingualBlock> pairs = Blocks(described, holder);
        for (const int top : {-1, 1}) {
            TPaneLines whole(TPaneLines::kUnlimited);
            TAssWriter one(Layout(0, top), {});
            WritePairs(one, pairs, whole);
            // Both ends are included: at 0 the first writer gets no pairs, and at pairs.size() the
            // second gets none.
            for (size_t cut = 0; cut <= pairs.size(); ++cut) {
                // Gives the start of the first timed pair in the range, or of the last one when
                // last is set, and -1 when none is timed. Untimed pairs are passed over: a cut
                // just before "not a timing" gives 7000, from the pair behind it, as the next
                // start.
                const auto startOf = [&](size_t from, size_t to, bool last) {
                    qint64 start = -1;
                    for (size_t k = from; k < to; ++k)
                        if (pairs[k].timed && (start < 0 || last))
                            start = pairs[k].timing.start;
                    return start;
                };
                TPaneLines parts(TPaneLines::kUnlimited);
                TAssWriter first(Layout(0, top), {}), second(Layout(0, top), {});
                // Begin and End are called on the first writer alone, so what they add comes once,
                // before and after the events of both.
                first.Begin(parts);
                first.StartBatch(-1);
                for (size_t k = 0; k < cut; ++k)
                    first.Add(pairs[k], parts);
                // With the cut after the first pair, a has no length, and only the start passed
                // here, 5001, tells the writer that a neighbour shares its centisecond.
                first.EndBatch(startOf(cut, pairs.size(), false), parts);
                // With the cut before c (7,008 to 7,009), the start given is 7000, in the same
                // centisecond. So c must stay without length, though this writer never gets that
                // earlier pair.
                second.StartBatch(startOf(0, cut, true));
                for (size_t k = cut; k < pairs.size(); ++k)
                    second.Add(pairs[k], parts);
                second.EndBatch(-1, parts);
                first.End(parts);
                QCOMPARE(Lines(parts), Lines(whole));
                QCOMPARE(first.Untimed() + second.Untimed(), one.Untimed());
            }
        }
    }

    void assHeader()
    {
        TPaneLines holder, ass(TPaneLines::kUnlimited);
        TAssLook look;
        look.font = QStringLiteral("DejaVu Sans");
        // sizes[1] keeps its default, which the SRT2 style below shows to be 56.
        look.sizes[0] = 70;
        QCOMPARE(WriteAss(Blocks({"garbled|a|b"}, holder), Layout(0, -1), look, ass), 1);  // untimed: told, not written
        const QStringList lines = Lines(ass);
        // The line doubles as QVERIFY2's message, so a failure names the header line that is
        // missing.
        for (const char* line : {"ScriptType: v4.00+", "PlayResX: 1920", "PlayResY: 1080", "ScaledBorderAndShadow: yes",
                                 "WrapStyle: 0", "YCbCr Matrix: None"})
            QVERIFY2(lines.contains(QString::fromLatin1(line)), line);
        // Blue, green, red: #FFFF80 is &H0080FFFF.
        QVERIFY(lines.contains(QStringLiteral("Style: SRT1,DejaVu Sans,70,&H0080FFFF,&H000000FF,&H00000000,&H80000000,"
                                              "0,0,0,0,100,100,0,0,1,3,1,2,40,40,40,1")));
        QVERIFY(lines.contains(QStringLiteral("Style: SRT2,DejaVu Sans,56,&H00FFFF80,&H000000FF,&H00000000,&H80000000,"
                                              "0,0,0,0,100,100,0,0,1,3,1,2,40,40,40,1")));
        QVERIFY(Events(ass).isEmpty());
    }

    void nearestColorClass_data()
    {
        QTest::addColumn<QString>("rgb");
        QTest::addColumn<QString>("name");
        // Plain RGB distance would not do: blue 80 is 128 from yellow's 00 but 127 from white's
        // FF, so white would win. A light tint has to stay with its hue; light cyan and pink are
        // the same case.
        QTest::newRow("light yellow is yellow") << "#FFFF80"
                                                << "yellow";
        QTest::newRow("white") << "#FFFFFF"
                               << "white";
        QTest::newRow("light cyan") << "80FFFF"
                                    << "cyan";
        QTest::newRow("orange is nearer red than yellow") << "#FF6000"
                                                          << "red";
        QTest::newRow("grey is white") << "#C0C0C0"
                                       << "white";
        QTest::newRow("dark is black") << "#202020"
                                       << "black";
        QTest::newRow("pink is magenta") << "#FF80FF"
                                         << "magenta";
        QTest::newRow("green") << "#40C040"
                               << "lime";
        QTest::newRow("blue") << "#3050FF"
                              << "blue";
    }
    void nearestColorClass()
    {
        QFETCH(QString, rgb);
        QFETCH(QString, name);
        QCOMPARE(NearestColorClass(rgb), name);
    }

    // A cue is expected with a blank line before it, so the strings begin with "|", and "||"
    // stands between two cues.
    void vttCues_data()
    {
        QTest::addColumn<QStringList>("blocks");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("top");
        QTest::addColumn<QString>("cues");  // after the WEBVTT line, lines joined by "|"
        const QString t = QStringLiteral("00:00:01,234 --> 01:02:03,456");
        // WebVTT puts a dot before the milliseconds and keeps all three digits. A text line gets a
        // class span of its own, with l1 or l2 for the language beside the colour.
        QTest::newRow("stacked")
            << QStringList{t + "|Hi~there|Hola"} << 0 << -1
            << "|00:00:01.234 --> 01:02:03.456|<c.l1.yellow>Hi</c>|<c.l1.yellow>there</c>|<c.l2.cyan>Hola</c>";
        QTest::newRow("SRT2 first keeps its class")
            << QStringList{t + "|Hi|Hola"} << 1 << -1
            << "|00:00:01.234 --> 01:02:03.456|<c.l2.cyan>Hola</c>|<c.l1.yellow>Hi</c>";
        QTest::newRow("split") << QStringList{t + "|Hi|Hola"} << 0 << 0
                               << "|00:00:01.234 --> 01:02:03.456 line:0|<c.l1.yellow>Hi</c>||00:00:01.234 --> "
                                  "01:02:03.456|<c.l2.cyan>Hola</c>";
        QTest::newRow("an an8 after leading tags goes to the top")
            << QStringList{t + "|<font color=\"#fff\">{\\an8}Sign</font>|"} << 0 << -1
            << "|00:00:01.234 --> 01:02:03.456 line:0|<c.l1.yellow>Sign</c>";
        QTest::newRow("a leading an8 goes to the top") << QStringList{t + "|{\\an8}Sign|"} << 0 << -1
                                                       << "|00:00:01.234 --> 01:02:03.456 line:0|<c.l1.yellow>Sign</c>";
        QTest::newRow("a line of markup only is left out")
            << QStringList{t + "|<font x></font>~a|"} << 0 << -1 << "|00:00:01.234 --> 01:02:03.456|<c.l1.yellow>a</c>";
        // WebVTT needs an end later than the start, so 1 ms is added, the smallest step its times
        // have.
        QTest::newRow("no length ends later") << QStringList{"00:00:01,000 --> 00:00:01,000|a|"} << 0 << -1
                                              << "|00:00:01.000 --> 00:00:01.001|<c.l1.yellow>a</c>";
        QTest::newRow("italics across lines close on each")
            << QStringList{t + "|<i>Sung one~sung two</i>|plain"} << 0 << -1
            << "|00:00:01.234 --> 01:02:03.456|<c.l1.yellow><i>Sung one</i></c>|<c.l1.yellow><i>sung "
               "two</i></c>|<c.l2.cyan>plain</c>";
        // At the end tag of b the inner i is still open, so it is closed first and opened again
        // for y. The end tag on the second line has nothing to close and is dropped.
        QTest::newRow("crossed tags nest")
            << QStringList{t + "|<b><i>x</b>y</i>~</b>z|"} << 0 << -1
            << "|00:00:01.234 --> 01:02:03.456|<c.l1.yellow><b><i>x</i></b><i>y</i></c>|<c.l1.yellow>z</c>";
    }

    // The cues parsed as a WebVTT parser builds their tree (an end tag
    // closes the open element of its name, else it is ignored): the
    // second language is never inside the first one's italics.
    void italicsStayInTheirLanguage()
    {
        const QString t = QStringLiteral("00:00:01,000 --> 00:00:02,000");
        TPaneLines holder(TPaneLines::kUnlimited), vtt(TPaneLines::kUnlimited);
        WriteVtt(Blocks({t + "|<i>Sung one~sung two</i>|plain~both ways", t + "|<i>open|x"}, holder), Layout(0, -1),
                 vtt);
        QStringList open;  // the elements open, each as "name.classes"
        QString italicIn;  // the classes of the languages with italic text
        for (const QString& line : Lines(vtt).mid(1)) {
            if (line.isEmpty() || line.contains(QStringLiteral("-->"))) {
                open.clear();  // a new cue
                continue;
            }
            for (qsizetype i = 0; i < line.size(); ++i) {
                if (line[i] == u'<') {
                    // A bare less-than sign can only open a tag here, since the writer escapes
                    // those in the text.
                    const qsizetype end = line.indexOf(u'>', i);
                    const QString tag = line.mid(i + 1, end - i - 1);
                    if (tag.startsWith(u'/')) {
                        // section() cuts "c.l1.yellow" down to "c" to compare it with the end
                        // tag's name. Only the innermost element can be closed, so badly nested
                        // output would leave i open and show up in the result.
                        if (!open.isEmpty() && open.last().section(u'.', 0, 0) == tag.mid(1))
                            open.removeLast();
                    } else {
                        open << tag;
                    }
                    i = end;
                } else if (open.contains(QStringLiteral("i"))) {
                    // The innermost class is the language the text is shown in.
                    QString language;
                    for (const QString& element : open)
                        if (element.startsWith(QStringLiteral("c.")))
                            language = element;
                    if (!italicIn.contains(language))
                        italicIn += language + u' ';
                }
            }
        }
        // The exact match checks two things: SRT2 has no italics, and SRT1 does have some, since
        // an empty result would fail as well.
        QCOMPARE(italicIn, QStringLiteral("c.l1.yellow "));
    }
    void vttCues()
    {
        QFETCH(QStringList, blocks);
        QFETCH(int, first);
        QFETCH(int, top);
        QFETCH(QString, cues);
        TPaneLines holder(TPaneLines::kUnlimited), vtt(TPaneLines::kUnlimited);
        QCOMPARE(WriteVtt(Blocks(blocks, holder), Layout(first, top), vtt), 0);
        const QStringList lines = Lines(vtt);
        // value(0) gives an empty string when nothing was written, so the comparison fails instead
        // of reading past the end.
        QCOMPARE(lines.value(0), QStringLiteral("WEBVTT"));  // no STYLE block, which ffmpeg's reader stops at
        QCOMPARE(lines.mid(1).join(u'|'), cues);
    }
};

QTEST_APPLESS_MAIN(TestOtherFormats)
#include "tst_otherformats.moc"
