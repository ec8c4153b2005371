// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

// Trimming removes every character of code 32 or less from both ends; Unicode
// spaces such as U+00A0 or U+FEFF are text and stay.
inline bool IsTrimmable(QChar c)
{
    return c.unicode() <= 32;
}

QStringView TrimmedViewSlow(QStringView line);

// Most lines need no cut, which is told by their two ends alone.
inline QStringView TrimmedView(QStringView line)
{
    if (line.isEmpty() || (!IsTrimmable(line.front()) && !IsTrimmable(line.back())))
        return line;
    return TrimmedViewSlow(line);
}

inline bool IsBlank(QStringView line)
{
    return TrimmedView(line).isEmpty();
}

// Decimal text of a block number, with no sign and no leading zeros, made
// without an allocation.
class TNumberText {
public:
    explicit TNumberText(qint64 n)
    {
        auto u = quint64(n);
        do {
            m_digits[--m_first] = char16_t(u'0' + u % 10);
            u /= 10;
        } while (u != 0);
    }
    QStringView View() const { return QStringView(m_digits + m_first, kSize - m_first); }

private:
    static constexpr int kSize = 20;
    char16_t m_digits[kSize];
    int m_first = kSize;
};

// Whether the text is one or more ASCII digits: a block's number line, told
// by its place above a timing line rather than by the number it holds.
inline bool IsDigitsOnly(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
    return true;
}

// Whether the trimmed line is exactly the number text. Numbers are never
// parsed from the line: " 07" is not the number line of block 7.
inline bool IsNumberLine(QStringView line, QStringView numberText)
{
    return TrimmedView(line) == numberText;
}

// The two times of a timing line, in milliseconds.
struct TTiming {
    qint64 start = 0;
    qint64 end = 0;
};

// Whether the line is a timing line: trimmed, with every leading U+FEFF
// dropped and trimmed again, it starts with "H:M:S,F --> H:M:S,F" (ASCII
// digits; H of 1-3, M and S of 1-2, F of 1-3 read as a fraction; "." for ","
// too; any characters of code 32 or less around "-->"). What follows the
// second time is ignored. On success the times go to timing when given,
// none past kLatestTime ("999:99:99,999" reads as 999:59:59,999).
bool ParseTimingLine(QStringView line, TTiming* timing = nullptr);
// The same, with where in line what follows the second time begins.
bool ParseTimingLine(QStringView line, TTiming* timing, qsizetype* tailAt);
inline bool IsTimingLine(QStringView line)
{
    return ParseTimingLine(line);
}

// The latest time a timing line can hold, 999:59:59,999: the parser reads
// no more than three digits of hours.
constexpr qint64 kLatestTime = ((qint64(999) * 60 + 59) * 60 + 59) * 1000 + 999;

// "HH:MM:SS,mmm --> HH:MM:SS,mmm" of two times, none below zero nor past
// kLatestTime; clamped, when given, counts the times that were past it.
QString TimingText(qint64 startMs, qint64 endMs, int* clamped = nullptr);

// "HH:MM:SS" and three digits of milliseconds after fractionMark ("," in SRT,
// "." in WebVTT), as given: callers keep ms within what their form holds.
QString ClockText(qint64 ms, QChar fractionMark);
// The same added to out.
void AppendClock(QString& out, qint64 ms, QChar fractionMark);

// The line as the timing test reads it: trimmed, leading U+FEFF dropped,
// trimmed again.
QStringView TimingViewSlow(QStringView line);
// Most lines need no cut and begin with no mark, told by their two ends.
inline QStringView TimingView(QStringView line)
{
    if (!line.isEmpty() && !IsTrimmable(line.front()) && line.front() != QChar(0xFEFF) && !IsTrimmable(line.back()))
        return line;
    return TimingViewSlow(line);
}

// Whether a line that is no timing line looks like one gone wrong, so that
// its block is kept as text of the one above: it holds "-->", or it starts
// with a time (digits:digits:digits) and holds "->" or another time after it.
bool LooksLikeTimingLine(QStringView line);
// The same of a line already known to be no timing line.
bool LooksLikeBrokenTimingLine(QStringView line);
