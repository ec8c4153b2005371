// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TPaneLines.h"

#include <Qsci/qsciscintilla.h>

// A text pane: the TPaneLines that every command works on, shown in a
// plain-text Scintilla view.
//
// The lines are the truth. A user's edit only marks the view as ahead of
// them; Lines() takes the view's text back by the line rule before a command
// reads the pane. A command's changes reach the view once, when the pane's
// last repaint lock is released (or through Refresh()), never line by line.
class TRichEdit : public QsciScintilla {
    Q_OBJECT

public:
    explicit TRichEdit(QWidget* parent = nullptr);

    // The pane's lines, with any edit the user made taken in first.
    TPaneLines& Lines();

    // Counted repaint lock: only the first lock stops repainting; the release
    // that brings the count back to zero shows the current lines.
    void Lock();
    void Release();
    int LockCount() const { return m_locks; }

    // Shows the current lines if they changed and the pane is not locked.
    void Refresh();
    // Sets the lines into the view now, changed or not.
    void ShowLines();

    // Characters in the view, as the capacity counts them.
    qsizetype ViewLength();

    void paste() override;

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void EnforceCapacity();
    void OnModified(int position, int type, int length);
    // Counts what the last insertion noticed brought into the view.
    void TakeInsertion();
    void TakeUserEdit();

    TPaneLines m_lines;
    quint64 m_shownRevision = 0;
    qsizetype m_viewUnits = 0;  // UTF-16 units of the view's text
    long m_insertedAt = 0;      // bytes of the last insertion noticed, not yet counted
    long m_insertedLength = 0;
    long m_cutFrom = 0;  // bytes of the last insertion that went past the capacity
    long m_cutTo = 0;
    int m_locks = 0;
    bool m_viewAhead = false;  // the user edited the view since the lines were taken
};
