// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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
// The same added to text.
void AppendAssText(QString& text, QStringView line, bool startsText);

class TAssWriter : public TPairWriter {
public:
    TAssWriter(const TBilingualLayout& layout, const TAssLook& look) : m_layout(layout), m_look(look) {}
    void Begin(TPaneLines& out) override;
    // A pair's events wait for the next pair's start: one of no length
    // lasts a centisecond unless the pair before or after starts in it.
    void Add(const TBilingualBlock& pair, TPaneLines& out) override;
    void End(TPaneLines& out) override;
    void StartBatch(qint64 before) override;
    void EndBatch(qint64 after, TPaneLines& out) override;

private:
    struct TEvent {
        int language;
        QString text;
    };
    void WritePending(TPaneLines& out, qint64 nextStart);
    QString& NextEvent(int language);

    TBilingualLayout m_layout;
    TAssLook m_look;
    // The last timed pair's events, in centiseconds, not yet written.
    bool m_waiting = false;
    qint64 m_start = -1;
    qint64 m_end = -1;
    std::vector<TEvent> m_pending;  // the first m_pendingCount of them
    int m_pendingCount = 0;

    qint64 m_before = -1;  // the start of the timed pair before it, or -1
};

// The script of blocks through a TAssWriter into out; returns how many
// blocks had no timing to write them at.
int WriteAss(const std::vector<TBilingualBlock>& blocks, const TBilingualLayout& layout, const TAssLook& look,
             TPaneLines& out);
