// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PairWriter.h"
#include "TPaneLines.h"

#include <QString>
#include <QStringList>

#include <vector>

// The pairs of a merge as flash cards: a text file in Anki's own import
// format (the header lines Anki reads since 2.1.54), one card per pair that
// has text of both languages.

struct TDeck {
    QString name;   // the deck's, and the film's on every card
    int first = 0;  // the language of the first field: 0 for SRT1, 1 for SRT2
    // With a video, each card's sound and still, by card (empty without).
    QStringList sounds;
    QStringList stills;
};

// The cards of blocks: those timed and with text of both languages.
std::vector<const TBilingualBlock*> CardBlocks(const std::vector<TBilingualBlock>& blocks);

// An SRT text's lines as one HTML field: <i>, <b>, <u> kept, <font>, <s>
// and override blocks dropped, &, < and > escaped, lines joined by <br>;
// no tab and no line break inside.
QString CardText(const std::vector<QStringView>& lines);

// A time as the cards show it: "00:12:03.250".
QString CardTime(qint64 ms);

// The deck file's lines: the header, then a line per card.
void WriteDeck(const std::vector<const TBilingualBlock*>& cards, const TDeck& deck, TPaneLines& out);
