// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "InputFormat.h"
#include "TPaneLines.h"

#include <QString>
#include <QStringList>

#include <optional>

// The command line's reading of WebVTT and ASS/SSA inputs: the format found
// (or given), the text turned into SRT blocks, and what the user is told.

struct TFormatChoice {
    QString format;        // srt, vtt, ass, or empty: by content
    QStringList styles;    // of ASS: the styles kept, all when empty
    QString name;          // what messages call the input: SRT1, SRT2, IN
    QString stylesOption;  // the option that names styles, for the hint
};

// The format the choice names, else the one the text's first non-blank line
// tells; none while neither tells it (the text has blank lines only).
std::optional<TInputFormat> ChosenFormat(const TFormatChoice& choice, const TPaneLines& text);

// The decoded text of pane as SRT blocks, in place, when it is WebVTT or
// ASS; notes gets the warnings (path names the file in them). Returns how
// many times were past the latest a timing line holds. Throws
// TCapacityError when the blocks do not fit the pane, TFileError when no
// subtitle could be read, TUsageError for a style asked that it lacks.
int ReadInputFormat(const TFormatChoice& choice, const QString& path, TPaneLines& pane, QStringList& notes);
