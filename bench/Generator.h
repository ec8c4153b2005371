// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Deterministic test input for the benchmarks: realistic subtitle text in two
// languages and the pathological panes that stress the passes.
namespace Generator {

enum class TLanguage { Latin, Cyrillic };

// About targetChars characters of SRT text with the given number of blocks
// (0: as many as fit), LF line ends. Lines are about 40 characters, 1 to 3 a
// block; about every other second line starts with a lower-case Latin letter.
QString RealisticSrt(TLanguage language, qsizetype targetChars, int blocks = 0, int firstNumber = 1,
                     bool blankLines = true);

// Count blocks of RealisticSrt output.
int CountBlocks(const QString& srt);

QString BlankLines(qsizetype count);                       // only line breaks
QString LongContinuationRun(qsizetype continuationLines);  // one block, one huge run to join

bool WriteUtf8(const QString& path, const QString& text);

}  // namespace Generator
