// SPDX-License-Identifier: GPL-3.0-or-later
#include "InputFormat.h"

#include "TextRules.h"

// Tells a text's format from its first non-blank line, which the entries of Formats() are asked
// about in order, the first match winning and SRT standing for none, and appends blocks in SRT
// form.
TInputFormat DetectInputFormat(QStringView firstLine)
{
    QStringView line = firstLine;
    while (!line.isEmpty() && line.front() == QChar(0xFEFF))
        line = line.sliced(1);
    line = TrimmedView(line);
    for (const TFormatEntry& entry : Formats())
        if (entry.tells(line))
            return entry.format;
    return TInputFormat::Srt;
}

std::optional<TInputFormat> DetectedInputFormat(const TPaneLines& text)
{
    for (int i = 0; i < text.Count(); ++i) {
        QStringView line = text.Get(i);
        // Stripped before the blank test, so that a line of byte-order marks alone is tested as an
        // empty one.
        while (!line.isEmpty() && line.front() == QChar(0xFEFF))
            line = line.sliced(1);
        if (!IsBlank(line))
            return DetectInputFormat(line);
    }
    return std::nullopt;
}

TInputFormat DetectInputFormat(const TPaneLines& text)
{
    // Blank text and text that no entry tells both give Srt here; the optional form keeps them
    // apart.
    return DetectedInputFormat(text).value_or(TInputFormat::Srt);
}

void AppendSrtBlock(TPaneLines& srt, qint64 number, qint64 start, qint64 end, const QStringList& lines, int* clamped)
{
    srt.Add(QString::number(number));
    srt.Add(TimingText(start, end, clamped));
    for (const QString& line : lines)
        srt.Add(line);
    srt.Add(QStringView());
}
