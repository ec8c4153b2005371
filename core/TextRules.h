#pragma once

#include <QString>
#include <QStringView>

// Trimming removes every character of code 32 or less from both ends; Unicode
// spaces such as U+00A0 or U+FEFF are text and stay.
inline bool IsTrimmable(QChar c) { return c.unicode() <= 32; }

QStringView TrimmedViewSlow(QStringView line);

// Most lines need no cut, which is told by their two ends alone.
inline QStringView TrimmedView(QStringView line)
{
    if (line.isEmpty() || (!IsTrimmable(line.front()) && !IsTrimmable(line.back())))
        return line;
    return TrimmedViewSlow(line);
}

// The trimmed line as a string; shares the original's data when nothing is cut.
QString Trimmed(const QString& line);

// Trims in place, so a line that needs no cut costs nothing.
void TrimInPlace(QString& line);

inline bool IsBlank(QStringView line) { return TrimmedView(line).isEmpty(); }

// Decimal text with no sign and no leading zeros.
inline QString NumberText(qint64 n) { return QString::number(n); }

// Whether the trimmed line is exactly the number text. Numbers are never
// parsed from the line: " 07" is not the number line of block 7.
inline bool IsNumberLine(QStringView line, QStringView numberText)
{
    return TrimmedView(line) == numberText;
}
