// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "InputFormat.h"
#include "TPaneLines.h"

#include <QString>
#include <QStringList>

// The command line's reading of WebVTT and ASS/SSA inputs: the format found
// (or given), the text turned into SRT blocks, and what the user is told.

struct TFormatChoice {
    QString format;        // srt, vtt, ass, or empty: by content
    QStringList styles;    // of ASS: the styles kept, all when empty
    QString name;          // what messages call the input: SRT1, SRT2, IN
    QString stylesOption;  // the option that names styles, for the hint
};

// The decoded text of pane as SRT blocks, in place, when it is WebVTT or
// ASS; notes gets the warnings (path names the file in them). Throws
// TCapacityError when the blocks do not fit the pane.
void ReadInputFormat(const TFormatChoice& choice, const QString& path, TPaneLines& pane, QStringList& notes);

// Whether the file, by its first line, is read as SRT as it stands (the
// merge that reads as it goes knows no other format).
bool ReadsAsSrt(const TFormatChoice& choice, const QString& path);
