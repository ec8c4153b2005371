// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "InputFormat.h"
#include "TPaneLines.h"

#include <QString>
#include <QStringView>

// A WebVTT text read as SRT blocks: the header and NOTE, STYLE and REGION
// blocks skipped; a cue's "line:" setting near the top made "{\an8}", every
// other setting dropped; the tags SRT has kept, the others taken off with
// their text kept (the text of <rt> dropped), entities decoded; rolling
// captions (each cue repeating the last line of the one before while they
// run on) made one line per phrase.

struct TWebVttRead {
    bool timestampMap = false;  // the header held X-TIMESTAMP-MAP, which is ignored: times are read as they stand
    int clamped = 0;            // times past 999:59:59,999, written as it
    int untimed = 0;            // cues not read: their timing line is not one of WebVTT
    int firstUntimed = -1;      // the index of the first such timing line
};
TWebVttRead ReadWebVtt(const TPaneLines& text, TPaneLines& srt);
