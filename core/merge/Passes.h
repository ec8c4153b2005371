// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Merge.h"
#include "MergeHost.h"
#include "Progress.h"
#include "TPaneLines.h"
#include "TextRules.h"

#include <QString>
#include <QStringView>

#include <vector>

inline const QString kRenumberPrefix1 = QStringLiteral("Step 1: ");
inline const QString kRenumberPrefix2 = QStringLiteral("Step 2: ");

void RenumberBlocks(TPaneLines& pane, QStringView progressPrefix, TProgress& progress);
// The same, telling whether any line changed (a number written over one
// that already reads so is no change).
bool RenumberedChanged(TPaneLines& pane, QStringView progressPrefix, TProgress& progress);

// RenumberBlocks over a pane given in batches, each batch being the lines
// that follow the last one: Walk renumbers what it can tell from the batch
// and keeps back its last lines, which need the next batch's first to be
// decided; Finish gives those, renumbered as the pane's end. Joined up, the
// batches then hold what RenumberBlocks makes of the whole.
class TRenumberWalk {
public:
    void Walk(TPaneLines& batch);
    void Finish(TPaneLines& last);
    // Once the walk has inserted a line (only an insertion tests the pane's
    // capacity), the characters it added so far, counting no line it
    // shortened: with the length read, a bound on the pane's length at each
    // insertion. Else 0, as no step can then fail.
    qint64 Growth() const { return m_inserted ? m_growth : 0; }
    // Whether it changed a line so far.
    bool Changed() const { return m_changed; }

private:
    void TakeBack(TPaneLines& batch);
    void Run(TPaneLines& pane, bool toEnd, QStringView progressPrefix, TProgress& progress);
    friend void RenumberBlocks(TPaneLines&, QStringView, TProgress&);
    friend bool RenumberedChanged(TPaneLines&, QStringView, TProgress&);

    qint64 m_nextNumber = 1;
    qint64 m_growth = 0;
    bool m_inserted = false;
    bool m_changed = false;
    std::vector<QString> m_kept;  // lines kept back, the first an examined one when m_keptExamined
    bool m_keptExamined = false;
};

void BuildNewSrt(TMergeOrder order, TPanes panes, TMergeHost& host);

void JoinSplitSentences(TPaneLines& pane);

// JoinSplitSentences over a text given in batches, each the lines that
// follow the last one: a line may join onto the one above it, so the last
// line of each batch is held back until the next lines or Finish.
class TSentenceJoiner {
public:
    void Add(const TPaneLines& batch, TPaneLines& out);
    // The line held back; without a line break after it where the text's
    // last batch had none, unless that last line was joined onto it.
    void Finish(TPaneLines& out);
    // From now on the timings of the timing lines it gives (each end at
    // least its start) are added to timings, in order.
    void KeepTimings(std::vector<TTiming>* timings) { m_timings = timings; }

private:
    void Hold(const TPaneLines& batch, QStringView line, TPaneLines& out);
    void KeepTiming(QStringView line);

    qint64 m_expected = 1;  // the number of the next block
    int m_skip = 0;         // lines after a number line that are not examined
    // The line held: a view of the batch being added, or a copy once that
    // batch is done or the line is joined onto.
    QStringView m_held;
    QString m_own;
    bool m_holding = false;
    bool m_owned = false;
    bool m_lastJoined = false;
    bool m_endsWithLineBreak = true;
    std::vector<TTiming>* m_timings = nullptr;
};
