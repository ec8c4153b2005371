// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AssWriter.h"
#include "PairWriter.h"
#include "PairWriter.h"
#include "SubtitleSave.h"
#include "TPaneLines.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <map>
#include <memory>
#include <vector>

// The subtitle formats, one entry each: what options, detection, merge-dir's
// names and the commands know of a format is read here. A new format is one
// entry, its reader and its writer.

enum class TFormat { Srt, WebVtt, Ass };

// What reading a text of a format found besides its blocks, for the user.
struct TFormatRead {
    bool timestampMap = false;              // an X-TIMESTAMP-MAP, which is ignored
    int clamped = 0;                        // times past 999:59:59,999, written as it
    int untimed = 0;                        // cues whose timing line does not read ...
    int firstUntimed = -1;                  // ... the first one's line index
    std::map<QString, int> styles;          // the events of each style
    std::map<QString, int> unreadByFormat;  // events a Format line naming no Start, End or Text leaves unread
    std::map<QString, int> unread;          // other lines not read, by why
};

struct TFormatEntry {
    TFormat format;
    const char* name;                     // as options name it: srt, vtt, ass
    const char* title;                    // as messages name it: SRT, WebVTT, ASS
    std::vector<const char*> extensions;  // of its files, the one written first
    const TTextForm* form;                // how its text is written: mark, line ends
    // Whether a text whose first non-blank line (a byte-order mark and the
    // ends trimmed) is line is in this format; SRT is what none tells.
    bool (*tells)(QStringView line);
    // Its text read as SRT blocks into srt, keeping the events of styles
    // alone where given; none for SRT itself.
    void (*read)(const TPaneLines& text, TPaneLines& srt, const QStringList& styles, TFormatRead& found);
    // Its writer of the merged pairs; none for SRT, which the merge writes
    // as it pairs.
    std::unique_ptr<TPairWriter> (*writer)(const TBilingualLayout& layout, const TAssLook& look);
    // A language at the top stands apart, in a cue of its own, which VLC 3
    // does not show beside the other one.
    bool topApart;
    // Its events have styles, which the options may choose among.
    bool styled;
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
