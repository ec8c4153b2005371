// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PairWriter.h"
#include "TPaneLines.h"

#include <QString>
#include <QStringView>

#include <vector>

// The merge as WebVTT for browsers and players: a class per language (.l1
// for SRT1, .l2 for SRT2) with the nearest of WebVTT's colour classes, both
// languages in one cue, or the one asked for at the top in a cue of its own.

// The WebVTT colour class nearest to "#RRGGBB": white, lime, cyan, red,
// yellow, magenta, blue or black.
QString NearestColorClass(const QString& rgb);

class TVttWriter : public TPairWriter {
public:
    explicit TVttWriter(const TBilingualLayout& layout);
    void Begin(TPaneLines& out) override;
    void Add(const TBilingualBlock& pair, TPaneLines& out) override;

private:
    // A line of the cue being written: a view of its text (its input
    // line's, or one of the strings below), and whether it is in its span
    // already.
    struct TCueLine {
        QStringView text;
        int language = 0;
        bool wrapped = false;
        QString nested;  // the line with its span and tags nested, where it needs them
    };
    void AddCueLines(const std::vector<QStringView>& text, int language);

    TBilingualLayout m_layout;
    QString m_classes[2];  // each language's: l1 or l2 and its colour
    // The cue being written: its first m_cueCount lines, the text of each
    // with its markup made HTML where it had any, and the strings its
    // lines and the timing line are made in.
    std::vector<TCueLine> m_cue;
    std::vector<QString> m_html;
    size_t m_cueCount = 0;
    QString m_open, m_written, m_line;
};

// The file of blocks through a TVttWriter into out; returns how many
// blocks had no timing to write them at.
int WriteVtt(const std::vector<TBilingualBlock>& blocks, const TBilingualLayout& layout, TPaneLines& out);
