// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

// A WebVTT cue's text as SRT text, read by the cue text rules browsers
// follow: the whole text is tokenized at once (a tag may cross a line
// break), and the tags build a tree. <i>, <b> and <u> are kept, closed at
// the end where the cue leaves them open; <c>, <v>, <lang> and unknown tags
// go with their text kept; a ruby keeps its base text and drops its <rt>
// reading, and an <rt> outside a ruby is no tag; an end tag that does not
// close the open element is ignored, and a tag whose ">" never comes takes
// the rest of the cue with it. Character references are HTML's: every
// named one (with and without ";" where HTML allows it), and numeric ones.
// Lines stay apart by "\n".
QString WebVttCueText(QStringView text);

// The character reference at text[at] ("&amp;", "&not", "&#65;"): how many
// characters it takes and what it stands for; 0 when none starts there.
qsizetype CharacterReference(QStringView text, qsizetype at, QString& decoded);
