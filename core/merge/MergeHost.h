// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Merge.h"
#include "Progress.h"
#include "TPaneLines.h"

// What a merge command runs in: the window's panes and check boxes, or the
// values given (the command line, the benchmarks).

enum class TPaneId { RichEdit1, RichEdit2, RichEdit3 };

// The surroundings of a merge command. Each call is one place of the
// command's frame, in the order BuildNewSrt makes them.
class TMergeHost : public TProgress {
public:
    virtual void SetBusyCursor(bool busy) = 0;
    virtual void ProcessMessages() = 0;
    virtual void LockPane(TPaneId pane) = 0;
    virtual void ReleasePane(TPaneId pane) = 0;
    virtual bool ByNumberTicked() = 0;  // CheckBox1
    virtual void UntickByNumber() = 0;
    virtual TColorSettings ColorSettings() = 0;
};

// The busy cursor and pane locks of one command, so that every way out, an
// exception included, releases the panes in the order 1, 2, 3 and turns the
// busy cursor off.
class TCommandFrame {
public:
    explicit TCommandFrame(TMergeHost& host) : m_host(host) {}
    TCommandFrame(const TCommandFrame&) = delete;
    TCommandFrame& operator=(const TCommandFrame&) = delete;
    ~TCommandFrame();

    void BusyOn();
    void BusyOff();
    void Lock(TPaneId pane);
    void Release(TPaneId pane);
    void ReleaseAll();

private:
    TMergeHost& m_host;
    bool m_locked[3] = {false, false, false};
    bool m_busy = false;
};

struct TPanes {
    TPaneLines& richEdit1;
    TPaneLines& richEdit2;
    TPaneLines& richEdit3;
};

// A host without a window: the frame's places do nothing and the check boxes
// are the values given. Serves the command line and the benchmarks.
class TWindowlessHost : public TMergeHost {
public:
    TWindowlessHost(bool byNumber, TColorSettings colors) : m_byNumber(byNumber), m_colors(std::move(colors)) {}

    void Progress(QStringView, qint64) override {}
    void SetBusyCursor(bool) override {}
    void ProcessMessages() override {}
    void LockPane(TPaneId) override {}
    void ReleasePane(TPaneId) override {}
    bool ByNumberTicked() override { return m_byNumber; }
    void UntickByNumber() override { m_byNumber = false; }
    TColorSettings ColorSettings() override { return m_colors; }

private:
    bool m_byNumber;
    TColorSettings m_colors;
};
