// SPDX-License-Identifier: GPL-3.0-or-later
#include "WebVttReader.h"

#include "TextRules.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace {

// "[hh:]mm:ss.ttt" at pos, hours of any number of digits; moves pos past it.
bool ReadVttTime(QStringView s, qsizetype& pos, qint64& ms)
{
    // Filled from the left, so what parts[0] means depends on how many fields were read.
    qint64 parts[3] = {0, 0, 0};
    int count = 0;
    for (;;) {
        const qsizetype from = pos;
        qint64 value = 0;
        // isDigit also accepts digits of other scripts, for which subtracting '0' would give a
        // wrong value.
        while (pos < s.size() && s[pos].isDigit() && s[pos].unicode() < 128) {
            value = value * 10 + (s[pos].unicode() - u'0');
            // With this limit even the hours field, multiplied by 3,600,000 further down, still
            // fits in 64 bits.
            if (value > qint64(1) << 40)
                return false;
            ++pos;
        }
        // Refuses an empty field, and a fourth one before it could be written past the array.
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
    // The fraction is taken as milliseconds, so a shorter one such as ".5" is refused rather than
    // read as 5 ms.
    if (digits != 3)
        return false;
    // Minutes and seconds are counted from the end: "01:02.500" has two fields and gives 62500 ms.
    const qint64 hours = count == 3 ? parts[0] : 0, minutes = parts[count - 2], seconds = parts[count - 1];
    if (minutes > 59 || seconds > 59)
        return false;
    ms = ((hours * 60 + minutes) * 60 + seconds) * 1000 + fraction;
    return true;
}

// top is kept apart from the lines until the cues have been compared, since a position marker
// inside the text would make equal lines differ.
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
    // If line: is given more than once, the last one decides.
    for (const QStringView setting : line.sliced(pos).split(u' ', Qt::SkipEmptyParts)) {
        if (!setting.startsWith(u"line:"))
            continue;
        // The part after a comma is an alignment: "line:10%,start" is read as 10% and counts as
        // top. Plain numbers count rows from the top, while negative ones count from the bottom
        // and so leave top false.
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

QString Decoded(QStringView text)
{
    static const QRegularExpression entity(
        QStringLiteral("&(amp|lt|gt|nbsp|lrm|rlm|quot|apos|#\\d{1,7}|#[xX][0-9A-Fa-f]{1,6});"));
    QString out;
    qsizetype at = 0;
    for (QRegularExpressionMatchIterator it = entity.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).sliced(at, match.capturedStart() - at);
        at = match.capturedEnd();
        const QString name = match.captured(1);
        char32_t c = 0;
        if (name == u"amp")
            c = u'&';
        else if (name == u"lt")
            c = u'<';
        else if (name == u"gt")
            c = u'>';
        else if (name == u"nbsp")
            c = 0xA0;
        else if (name == u"lrm")
            c = 0x200E;
        else if (name == u"rlm")
            c = 0x200F;
        else if (name == u"quot")
            c = u'"';
        else if (name == u"apos")
            c = u'\'';
        else if (name.startsWith(u"#x") || name.startsWith(u"#X"))
            c = char32_t(name.mid(2).toUInt(nullptr, 16));
        else
            c = char32_t(name.mid(1).toUInt());
        if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;  // no character: shown as one that says so
        out += QString::fromUcs4(&c, 1);
    }
    out += QStringView(text).sliced(at);
    return out;
}

}  // namespace

QString WebVttCueText(QStringView line)
{
    // Tags: <i>, <b>, <u> kept; <rt>...</rt> dropped with its text; every
    // other tag (<c.x>, <v Name>, <lang en>, <ruby>, timestamps) taken off.
    // A tag runs from "<" to the next ">"; a "<" with none after it is text.
    QString out;
    qsizetype from = 0;        // the first character of text not yet decoded
    qsizetype nextAngle = -2;  // the next '>' at or after the scan; -1 when none
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] != u'<')
            continue;
        if (nextAngle != -1 && nextAngle <= i)
            nextAngle = line.indexOf(u'>', i + 1);
        if (nextAngle < 0)
            break;
        out += Decoded(line.sliced(from, i - from));
        const QStringView tag = line.sliced(i + 1, nextAngle - i - 1);
        const bool closing = tag.startsWith(u'/');
        qsizetype nameEnd = closing ? 1 : 0;
        while (nameEnd < tag.size() && !tag[nameEnd].isSpace() && tag[nameEnd] != u'.' && tag[nameEnd] != u'/')
            ++nameEnd;
        const QString name = tag.sliced(closing ? 1 : 0, nameEnd - (closing ? 1 : 0)).toString().toLower();
        from = i = nextAngle + 1;
        if (name == u"rt" && !closing) {
            // The reading goes, up to its end tag or the end of the line.
            const qsizetype end = line.indexOf(QStringLiteral("</rt>"), from, Qt::CaseInsensitive);
            from = i = end < 0 ? line.size() : end + 5;
        } else if (name == u"i" || name == u"b" || name == u"u") {
            out += closing ? QStringLiteral("</%1>").arg(name) : QStringLiteral("<%1>").arg(name);
        }
        --i;
    }
    out += Decoded(line.sliced(from));
    return out;
}

TWebVttRead ReadWebVtt(const TPaneLines& text, TPaneLines& srt)
{
    TWebVttRead read;
    const int count = text.Count();
    int i = 0;
    // The header: the WEBVTT line and what follows it up to an empty line,
    // or up to a line that holds "-->": a cue's timing line.
    for (; i < count && !text.Get(i).isEmpty() && (i == 0 || !text.Get(i).contains(u"-->")); ++i)
        if (text.Get(i).contains(u"X-TIMESTAMP-MAP"))
            read.timestampMap = true;
    std::vector<TCue> cues;
    while (i < count) {
        // A block runs to the next empty line; a line of white space alone
        // does not end it.
        if (text.Get(i).isEmpty()) {
            ++i;
            continue;
        }
        const int first = i;
        while (i < count && !text.Get(i).isEmpty())
            ++i;
        const QStringView head = TrimmedView(text.Get(first));
        if (head == u"NOTE" || head.startsWith(u"NOTE ") || head.startsWith(u"NOTE\t") || head == u"STYLE" ||
            head == u"REGION")
            continue;
        // An identifier line may stand before the timing line.
        int timing = first;
        if (!text.Get(timing).contains(u"-->") && timing + 1 < i)
            ++timing;
        TCue cue;
        if (!ReadTiming(text.Get(timing), cue)) {
            if (text.Get(timing).contains(u"-->")) {
                if (read.untimed++ == 0)
                    read.firstUntimed = timing;
            }
            continue;
        }
        for (int k = timing + 1; k < i; ++k) {
            if (IsBlank(text.Get(k)))
                continue;
            const QString line = TrimmedView(WebVttCueText(text.Get(k))).toString();
            if (!line.isEmpty())
                cue.lines << line;
        }
        cues.push_back(std::move(cue));
    }

    // Rolling captions: a cue that starts before the one before has ended
    // and begins with that one's last line has already been shown that line.
    qint64 number = 1;
    // A line without its tags, as the eye reads it.
    const auto plain = [](const QString& line) {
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
    };
    for (size_t c = 0; c < cues.size(); ++c) {
        TCue cue = cues[c];
        if (c > 0) {
            const TCue& before = cues[c - 1];
            const bool runsOn = cue.start <= before.end;
            if (runsOn && !cue.lines.isEmpty() && !before.lines.isEmpty() &&
                plain(cue.lines.front()) == plain(before.lines.back()))
                cue.lines.removeFirst();
            // A flash of a few milliseconds that only repeats what stands.
            if (cue.end - cue.start <= 50 &&
                std::all_of(cues[c].lines.begin(), cues[c].lines.end(), [&](const QString& line) {
                    return std::any_of(before.lines.begin(), before.lines.end(),
                                       [&](const QString& b) { return plain(b) == plain(line); });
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
