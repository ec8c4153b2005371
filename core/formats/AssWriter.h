// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BilingualBlocks.h"
#include "PairWriter.h"
#include "TPaneLines.h"

#include <QString>
#include <QStringView>

#include <vector>

// The merge as an ASS script: a style per language (its colour, font and
// size), both languages in one event stacked at the bottom, or the one
// asked for at the top in an event of its own.

struct TAssLook {
    QString font = QStringLiteral("Arial");
    int sizes[2] = {64, 56};  // of SRT1 and SRT2, at 1080 lines
};

// An SRT text line as ASS text: <i>, <b>, <u>, <s> as override tags, <font>
// dropped, a {\anN} at the start of a text kept and any other override
// block dropped; other braces, and backslashes that ASS would read as a
// break or a hard space, made to show as they stand.
QString AssText(QStringView line, bool startsText);

class TAssWriter : public TPairWriter {
public:
    TAssWriter(const TBilingualLayout& layout, const TAssLook& look) : m_layout(layout), m_look(look) {}
    // Every pair's start: one with no length lasts a centisecond unless
    // another starts in it.
    bool Expects() const override { return true; }
    void Expect(const TBilingualBlock& pair) override;
    void Begin(TPaneLines& out) override;
    void Add(const TBilingualBlock& pair, TPaneLines& out) override;

private:
    TBilingualLayout m_layout;
    TAssLook m_look;
    std::vector<qint64> m_starts;  // in centiseconds, sorted once begun
};

// The script of blocks through a TAssWriter into out; returns how many
// blocks had no timing to write them at.
int WriteAss(const std::vector<TBilingualBlock>& blocks, const TBilingualLayout& layout, const TAssLook& look,
             TPaneLines& out);
