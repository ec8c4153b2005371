// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "InputFormat.h"
#include "TPaneLines.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <map>

// An ASS/SSA script read as SRT blocks: the Dialogue events of [Events],
// fields in the order its Format line gives them, sorted by start; override
// blocks taken off but for a position at the top ({\an8}) and italics, bold,
// underline and strike-out (as SRT's tags); drawings dropped. A negative
// time reads as 0, one past the latest a timing line holds as that latest.

struct TAssRead {
    std::map<QString, int> styles;  // the dialogue events of each style, as read
    int clamped = 0;                // times past 999:59:59,999, written as it
    // Format lines that name no Start, End or Text ("Start, Text"), with the
    // Dialogue lines after each, which cannot be read.
    std::map<QString, int> unreadByFormat;
    // Other Dialogue lines not read, by why ("Dialogue before [Events]").
    std::map<QString, int> unread;
};
// Only the events of keptStyles when it is not empty.
TAssRead ReadAss(const TPaneLines& text, TPaneLines& srt, const QStringList& keptStyles = {});

// An event's text as SRT lines; empty for a drawing or an event without
// text. "\N" breaks the line; "\n" does too where softBreaks is false (the
// script's WrapStyle 2), else it is a space, as players show it.
QStringList AssEventLines(QStringView text, bool softBreaks = true);
