// SPDX-License-Identifier: GPL-3.0-or-later
#include "WebVttReader.h"

#include "TextRules.h"
#include "WebVttCueText.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace {

// "[hh:]mm:ss.ttt" at pos, hours of any number of digits; moves pos past it.
bool ReadVttTime(QStringView s, qsizetype& pos, qint64& ms)
{
    qint64 parts[3] = {0, 0, 0};
    int count = 0;
    for (;;) {
        const qsizetype from = pos;
        qint64 value = 0;
        while (pos < s.size() && s[pos].isDigit() && s[pos].unicode() < 128) {
            value = value * 10 + (s[pos].unicode() - u'0');
            if (value > qint64(1) << 40)
                return false;
            ++pos;
        }
        if (pos == from || count == 3)
            return false;
        parts[count++] = value;
        if (pos < s.size() && s[pos] == u':')
            ++pos;
        else
            break;
    }
    if (count < 2 || pos >= s.size() || s[pos] != u'.')
        return false;
    ++pos;
    qint64 fraction = 0;
    int digits = 0;
    while (pos < s.size() && s[pos].isDigit() && s[pos].unicode() < 128 && digits < 3) {
        fraction = fraction * 10 + (s[pos].unicode() - u'0');
        ++pos;
        ++digits;
    }
    if (digits != 3)
        return false;
    const qint64 hours = count == 3 ? parts[0] : 0, minutes = parts[count - 2], seconds = parts[count - 1];
    if (minutes > 59 || seconds > 59)
        return false;
    ms = ((hours * 60 + minutes) * 60 + seconds) * 1000 + fraction;
    return true;
}

struct TCue {
    qint64 start = 0;
    qint64 end = 0;
    bool top = false;
    QStringList lines;  // as SRT text
};

// The timing line of a cue: times, and whether its settings put it near the top.
bool ReadTiming(QStringView line, TCue& cue)
{
    qsizetype pos = 0;
    while (pos < line.size() && line[pos].isSpace())
        ++pos;
    if (!ReadVttTime(line, pos, cue.start))
        return false;
    while (pos < line.size() && line[pos].isSpace())
        ++pos;
    if (!line.sliced(pos).startsWith(u"-->"))
        return false;
    pos += 3;
    while (pos < line.size() && line[pos].isSpace())
        ++pos;
    if (!ReadVttTime(line, pos, cue.end))
        return false;
    for (const QStringView setting : line.sliced(pos).split(u' ', Qt::SkipEmptyParts)) {
        if (!setting.startsWith(u"line:"))
            continue;
        const QStringView value = setting.sliced(5).split(u',').front();
        bool ok = false;
        if (value.endsWith(u'%')) {
            const double percent = value.chopped(1).toDouble(&ok);
            cue.top = ok && percent >= 0 && percent <= 20;
        } else {
            const int number = value.toInt(&ok);
            cue.top = ok && number >= 0 && number <= 4;
        }
    }
    return true;
}

// The cue's text as SRT lines: trimmed, blank ones left out, and a line of
// tags alone joined to its text (an opening one to the line after, a
// closing one to the line before).
QStringList CueLines(const QString& text)
{
    QStringList lines;
    QString opening;
    for (const QStringView part : QStringView(text).split(u'\n')) {
        const QString line = TrimmedView(part).toString();
        if (line.isEmpty())
            continue;
        // The tags the cue text gives: <i>, <b>, <u> and their ends; a
        // "<" of the text itself ("&lt;music&gt;") is text.
        bool tagsAlone = !line.isEmpty();
        for (qsizetype at = 0; tagsAlone && at < line.size();) {
            const bool closing = line.sliced(at).startsWith(u"</");
            const qsizetype name = at + (closing ? 2 : 1);
            tagsAlone = line[at] == u'<' && name + 1 < line.size() && line[name + 1] == u'>' &&
                (line[name] == u'i' || line[name] == u'b' || line[name] == u'u');
            at = name + 2;
        }
        if (!tagsAlone) {
            lines << opening + line;
            opening.clear();
        } else if (line.startsWith(QStringLiteral("</")) && !lines.isEmpty()) {
            lines.last() += line;
        } else {
            opening += line;
        }
    }
    if (!opening.isEmpty() && !lines.isEmpty())
        lines.last() += opening;
    return lines;
}

// A line without its tags, as the eye reads it.
QString Plain(const QString& line)
{
    QString text;
    qsizetype from = 0, nextAngle = -2;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] != u'<')
            continue;
        if (nextAngle != -1 && nextAngle <= i)
            nextAngle = line.indexOf(u'>', i + 1);
        if (nextAngle < 0)
            break;
        text += QStringView(line).sliced(from, i - from);
        from = nextAngle + 1;
        i = nextAngle;
    }
    text += QStringView(line).sliced(from);
    return text.simplified();
}

// The cues of the blocks from line i on, as browsers collect them: only an
// empty line ends a block (a line of spaces does not). A line that holds
// "-->" is the timing line when it is the block's first, or its second
// after a first without one (an identifier); a later one ends the block
// and begins the next, so that no cue is lost to a missing blank line.
std::vector<TCue> CollectCues(const TPaneLines& text, int i, TWebVttRead& read)
{
    const int count = text.Count();
    std::vector<TCue> cues;
    while (i < count) {
        if (text.Get(i).isEmpty()) {
            ++i;
            continue;
        }
        const int first = i;
        int timing = -1;
        QString cueText;
        bool hasText = false;
        for (int lineCount = 1; i < count; ++lineCount) {
            const QStringView line = text.Get(i);
            if (line.contains(u"-->")) {
                if (lineCount == 1 || (lineCount == 2 && timing < 0)) {
                    timing = i++;
                    continue;
                }
                break;  // the next block's timing line
            }
            ++i;
            if (line.isEmpty())
                break;
            if (timing >= 0) {
                if (hasText)
                    cueText += u'\n';
                cueText += line;
                hasText = true;
            }
        }
        TCue cue;
        if (timing < 0)
            continue;  // NOTE, STYLE, REGION, or a block of no cue
        if (!ReadTiming(text.Get(timing), cue)) {
            // A timing line that does not read drops its block alone; a
            // comment that holds an arrow is no cue to count.
            if (!TrimmedView(text.Get(first)).startsWith(u"NOTE") && read.untimed++ == 0)
                read.firstUntimed = timing;
            continue;
        }
        cue.lines = CueLines(WebVttCueText(cueText));
        cues.push_back(std::move(cue));
    }
    return cues;
}

}  // namespace

TWebVttRead ReadWebVtt(const TPaneLines& text, TPaneLines& srt)
{
    TWebVttRead read;
    const int count = text.Count();
    // The signature line, then the header: up to an empty line, or up to a
    // line that holds "-->", which is a cue's.
    int i = 0;
    for (; i < count && !text.Get(i).isEmpty() && (i == 0 || !text.Get(i).contains(u"-->")); ++i)
        if (text.Get(i).contains(u"X-TIMESTAMP-MAP"))
            read.timestampMap = true;
    const std::vector<TCue> cues = CollectCues(text, i, read);

    // Rolling captions: a cue that starts before the one before has ended
    // and begins with that one's last line has already been shown that line.
    qint64 number = 1;
    for (size_t c = 0; c < cues.size(); ++c) {
        TCue cue = cues[c];
        if (c > 0) {
            const TCue& before = cues[c - 1];
            const bool runsOn = cue.start <= before.end;
            if (runsOn && !cue.lines.isEmpty() && !before.lines.isEmpty() &&
                Plain(cue.lines.front()) == Plain(before.lines.back()))
                cue.lines.removeFirst();
            // A flash of a few milliseconds that only repeats what stands.
            if (cue.end - cue.start <= 50 &&
                std::all_of(cues[c].lines.begin(), cues[c].lines.end(), [&](const QString& line) {
                    return std::any_of(before.lines.begin(), before.lines.end(),
                                       [&](const QString& b) { return Plain(b) == Plain(line); });
                }))
                cue.lines.clear();
        }
        if (cue.lines.isEmpty())
            continue;
        if (cue.top && !cue.lines.front().startsWith(QStringLiteral("{\\an8}")))
            cue.lines.front().prepend(QStringLiteral("{\\an8}"));
        AppendSrtBlock(srt, number++, cue.start, cue.end, cue.lines, &read.clamped);
    }
    return read;
}
