// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SubtitleSave.h"

#include <QString>
#include <QStringView>

#include <vector>

// The subtitle formats, one entry each: what options, detection, merge-dir's
// names and the commands know of a format is read here. A new format is one
// entry, its reader and its writer.

enum class TFormat { Srt, WebVtt, Ass };

struct TFormatEntry {
    TFormat format;
    const char* name;                     // as options name it: srt, vtt, ass
    std::vector<const char*> extensions;  // of its files, the one written first
    const TTextForm* form;                // how its text is written: mark, line ends
    // Whether a text whose first non-blank line (a byte-order mark and the
    // ends trimmed) is line is in this format; SRT is what none tells.
    bool (*tells)(QStringView line);
};

// Every format, SRT first.
const std::vector<TFormatEntry>& Formats();
const TFormatEntry& FormatOf(TFormat format);
// The format options name so, if any.
const TFormatEntry* FormatNamed(QStringView name);
// The format a file's name ends as (any case), if any.
const TFormatEntry* FormatOfFileName(QStringView name);
// The names of the formats for a message: "srt, vtt or ass".
QString FormatNames();
