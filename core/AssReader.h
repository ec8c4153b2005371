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
// underline and strike-out (as SRT's tags); drawings dropped.

struct TAssRead {
    std::map<QString, int> styles;  // the dialogue events of each style, as read
};
// Only the events of keptStyles when it is not empty.
TAssRead ReadAss(const TPaneLines& text, TPaneLines& srt, const QStringList& keptStyles = {});

// An event's text as SRT lines; empty for a drawing or an event without text.
QStringList AssEventLines(QStringView text);
