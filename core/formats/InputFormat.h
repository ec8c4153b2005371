// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FormatTable.h"
#include "TPaneLines.h"

#include <QStringList>
#include <QStringView>

#include <optional>

// Subtitles in the formats people download, WebVTT and ASS/SSA, are read
// into the blocks an SRT file gives (number, timing line, text lines, blank
// line), so that every step after reading works on them as on SRT.

using TInputFormat = TFormat;

// By content: a text whose first non-blank line starts with "WEBVTT" is
// WebVTT; one whose first non-blank line is a section header of ASS/SSA
// ("[Script Info]", "[Events]", "[V4+ Styles]", "[V4 Styles]") is ASS; else
// SRT. A byte-order mark before it is passed over.
TInputFormat DetectInputFormat(const TPaneLines& text);
// The same, or none while the text has blank lines only (more may follow).
std::optional<TInputFormat> DetectedInputFormat(const TPaneLines& text);
TInputFormat DetectInputFormat(QStringView firstLine);

// One SRT block appended to srt: number, "HH:MM:SS,mmm --> HH:MM:SS,mmm",
// the lines, a blank line. clamped, when given, counts the times past the
// latest a timing line holds, written as that latest.
void AppendSrtBlock(TPaneLines& srt, qint64 number, qint64 start, qint64 end, const QStringList& lines,
                    int* clamped = nullptr);
