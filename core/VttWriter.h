// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BilingualBlocks.h"
#include "TPaneLines.h"

#include <QString>
#include <QStringView>

#include <vector>

// The merge as WebVTT for browsers: a class per language (.l1 for SRT1, .l2
// for SRT2) coloured in a STYLE block, both languages in one cue, or the one
// asked for at the top in a cue of its own.

// An SRT text line as WebVTT cue text: <i>, <b>, <u> kept (lower case), <s>
// and <font> dropped, override blocks {\...} dropped, &, < and > escaped.
QString VttText(QStringView line);

// Writes the file's lines into out; returns how many blocks had no timing to
// write them at.
int WriteVtt(const std::vector<TBilingualBlock>& blocks, const TBilingualLayout& layout, TPaneLines& out);
