// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextRules.h"

#include <algorithm>

QStringView TrimmedViewSlow(QStringView line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && IsTrimmable(line[begin]))
        ++begin;
    while (end > begin && IsTrimmable(line[end - 1]))
        --end;
    return line.sliced(begin, end - begin);
}

namespace {

bool IsAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Reads a run of at least 1 and at most most digits at pos; value gets the
// number, or the fraction in milliseconds when asFraction is set. A longer
// run fails unless stopAfterMost (then the rest is left unread).
bool ReadDigits(QStringView s, qsizetype& pos, int most, bool asFraction, bool stopAfterMost, qint64& value)
{
    int count = 0;
    value = 0;
    while (pos < s.size() && IsAsciiDigit(s[pos])) {
        if (count == most) {
            if (stopAfterMost)
                break;
            return false;
        }
        value = value * 10 + (s[pos].unicode() - u'0');
        ++count;
        ++pos;
    }
    if (count == 0)
        return false;
    if (asFraction)
        for (int k = count; k < 3; ++k)
            value *= 10;
    return true;
}

bool ReadTime(QStringView s, qsizetype& pos, bool last, qint64& ms)
{
    qint64 h = 0, m = 0, sec = 0, f = 0;
    if (!ReadDigits(s, pos, 3, false, false, h) || pos >= s.size() || s[pos] != u':')
        return false;
    ++pos;
    if (!ReadDigits(s, pos, 2, false, false, m) || pos >= s.size() || s[pos] != u':')
        return false;
    ++pos;
    if (!ReadDigits(s, pos, 2, false, false, sec) || pos >= s.size() || (s[pos] != u',' && s[pos] != u'.'))
        return false;
    ++pos;
    if (!ReadDigits(s, pos, 3, true, last, f))
        return false;
    ms = ((h * 60 + m) * 60 + sec) * 1000 + f;
    return true;
}

// Writes "HH:MM:SS" + mark + "mmm" at out (the hours two digits or more)
// and returns past it; ms is not negative.
char16_t* PutClock(char16_t* out, qint64 ms, char16_t mark)
{
    const auto two = [&out](qint64 v) {
        *out++ = char16_t(u'0' + v / 10);
        *out++ = char16_t(u'0' + v % 10);
    };
    qint64 hours = ms / 3'600'000;
    char16_t digits[20];
    int count = 0;
    do {
        digits[count++] = char16_t(u'0' + hours % 10);
        hours /= 10;
    } while (hours > 0);
    if (count < 2)
        *out++ = u'0';
    while (count > 0)
        *out++ = digits[--count];
    *out++ = u':';
    two(ms / 60'000 % 60);
    *out++ = u':';
    two(ms / 1000 % 60);
    *out++ = mark;
    *out++ = char16_t(u'0' + ms % 1000 / 100);
    two(ms % 100);
    return out;
}

}  // namespace

QString ClockText(qint64 ms, QChar fractionMark)
{
    if (ms < 0) {
        QString text = QStringLiteral("%1:%2:%3,%4")
                           .arg(ms / 3'600'000, 2, 10, QChar(u'0'))
                           .arg(ms / 60'000 % 60, 2, 10, QChar(u'0'))
                           .arg(ms / 1000 % 60, 2, 10, QChar(u'0'))
                           .arg(ms % 1000, 3, 10, QChar(u'0'));
        text[text.size() - 4] = fractionMark;
        return text;
    }
    // Written digit by digit: a merge writes two of these per block.
    char16_t text[32];
    return QString(reinterpret_cast<const QChar*>(text), PutClock(text, ms, fractionMark.unicode()) - text);
}

void AppendClock(QString& out, qint64 ms, QChar fractionMark)
{
    if (ms < 0) {
        out += ClockText(ms, fractionMark);
        return;
    }
    char16_t text[32];
    out.append(reinterpret_cast<const QChar*>(text), PutClock(text, ms, fractionMark.unicode()) - text);
}

QString TimingText(qint64 startMs, qint64 endMs, int* clamped)
{
    const auto within = [clamped](qint64 ms) {
        if (ms > kLatestTime && clamped)
            ++*clamped;
        return std::clamp<qint64>(ms, 0, kLatestTime);
    };
    char16_t text[64];
    char16_t* out = PutClock(text, within(startMs), u',');
    for (const char16_t c : u" --> ")
        if (c)
            *out++ = c;
    out = PutClock(out, within(endMs), u',');
    return QString(reinterpret_cast<const QChar*>(text), out - text);
}

QStringView TimingViewSlow(QStringView line)
{
    QStringView s = TrimmedView(line);
    while (!s.isEmpty() && s.front() == QChar(0xFEFF))
        s = s.sliced(1);
    return TrimmedView(s);
}

namespace {

// The usual "HH:MM:SS,mmm --> HH:MM:SS,mmm", read at fixed places; whatever
// it does not match goes the general way, which reads it the same.
// The Count digits at c as a number; false where one is no digit. Made
// for a fixed count, so that it unrolls: every timing line is read so.
template <int Count>
inline bool FixedDigits(const char16_t* c, qint64& value)
{
    qint64 v = 0;
    bool ok = true;
    for (int k = 0; k < Count; ++k) {
        const unsigned digit = unsigned(c[k]) - u'0';
        ok &= digit < 10;
        v = v * 10 + digit;
    }
    value = v;
    return ok;
}

// "HH:MM:SS,mmm" (or ".mmm") at c, in milliseconds.
inline bool UsualTime(const char16_t* c, qint64& ms)
{
    qint64 h, m, sec, f;
    if (c[2] != u':' || c[5] != u':' || (c[8] != u',' && c[8] != u'.'))
        return false;
    // All four read, then tested once.
    const unsigned digits = unsigned(FixedDigits<2>(c, h)) & unsigned(FixedDigits<2>(c + 3, m)) &
        unsigned(FixedDigits<2>(c + 6, sec)) & unsigned(FixedDigits<3>(c + 9, f));
    ms = ((h * 60 + m) * 60 + sec) * 1000 + f;
    return digits != 0;
}

bool ParseUsualTiming(QStringView s, TTiming& timing)
{
    if (s.size() < 29)
        return false;
    const char16_t* c = s.utf16();
    return c[12] == u' ' && c[13] == u'-' && c[14] == u'-' && c[15] == u'>' && c[16] == u' ' &&
        UsualTime(c, timing.start) && UsualTime(c + 17, timing.end);
}

}  // namespace

bool ParseTimingLine(QStringView line, TTiming* timing)
{
    return ParseTimingLine(line, timing, nullptr);
}

bool ParseTimingLine(QStringView line, TTiming* timing, qsizetype* tailAt)
{
    // Most lines are text, told by their first character, or numbers, too
    // short for the shortest timing line, "0:0:0,0-->0:0:0,0".
    constexpr qsizetype kShortest = 17;
    if (line.size() < kShortest || (line.front().unicode() > u'9' && line.front().unicode() != 0xFEFF))
        return false;
    const QStringView s = TimingView(line);
    if (s.isEmpty() || !IsAsciiDigit(s.front()))
        return false;
    const qsizetype viewAt = s.data() - line.data();
    TTiming t;
    if (ParseUsualTiming(s, t)) {
        if (timing)
            *timing = {std::min(t.start, kLatestTime), std::min(t.end, kLatestTime)};
        if (tailAt)
            *tailAt = viewAt + 29;
        return true;
    }
    qsizetype pos = 0;
    if (!ReadTime(s, pos, false, t.start))
        return false;
    while (pos < s.size() && IsTrimmable(s[pos]))
        ++pos;
    if (!s.sliced(pos).startsWith(u"-->"))
        return false;
    pos += 3;
    while (pos < s.size() && IsTrimmable(s[pos]))
        ++pos;
    if (!ReadTime(s, pos, true, t.end))
        return false;
    if (timing)
        *timing = {std::min(t.start, kLatestTime), std::min(t.end, kLatestTime)};
    if (tailAt)
        *tailAt = viewAt + pos;
    return true;
}

bool LooksLikeTimingLine(QStringView line)
{
    return !IsTimingLine(line) && LooksLikeBrokenTimingLine(line);
}

bool LooksLikeBrokenTimingLine(QStringView line)
{
    for (qsizetype at = line.indexOf(u'>'); at >= 0; at = line.indexOf(u'>', at + 1))
        if (at >= 2 && line[at - 1] == u'-' && line[at - 2] == u'-')
            return true;
    const QStringView s = TimingView(line);
    qsizetype pos = 0;
    for (int part = 0; part < 3; ++part) {
        const qsizetype from = pos;
        while (pos < s.size() && IsAsciiDigit(s[pos]))
            ++pos;
        if (pos == from || (part < 2 && (pos >= s.size() || s[pos++] != u':')))
            return false;
    }
    const QStringView rest = s.sliced(pos);
    if (rest.contains(u"->"))
        return true;
    for (qsizetype at = rest.indexOf(u':'); at >= 0; at = rest.indexOf(u':', at + 1))
        if (at > 0 && at + 1 < rest.size() && IsAsciiDigit(rest[at - 1]) && IsAsciiDigit(rest[at + 1]))
            return true;
    return false;
}
