// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TPaneLines.h"

#include <QString>
#include <QStringView>

// Cleaning a subtitle text of what gets in a learner's way: the source's own
// font tags (sizes, colours that override each language's colour) and
// hearing-impaired text ("[music]", "(LAUGHS)", "JOHN:", lines of only notes).

struct TCleaning {
    bool stripFonts = false;  // every <font ...> and </font> tag
    bool noSdh = false;       // hearing-impaired text
    bool Any() const { return stripFonts || noSdh; }
};

// Every <font ...> and </font> tag of the line removed (any case, any
// attributes); other tags stay.
QString StripFontTags(QStringView line);

// The line without hearing-impaired text: [...] spans, (...) and full-width
// （...） spans without a lower-case letter, a leading speaker label; trimmed
// when changed. Empty when only notes, "#", "-" and spaces are left.
QString RemoveSdh(QStringView line);

// Cleans the text lines of every block of the pane (the lines after a timing
// line, up to the next block). A text line that cleaning empties goes; a
// block whose text it empties goes whole, and the later blocks' numbers
// close the gap. Number and timing lines are never touched.
void CleanText(TPaneLines& pane, const TCleaning& how);
