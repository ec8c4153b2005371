// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TLineQueue.h"
#include "TPaneLines.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

// Where a pass shows how far it has got: the status line in the window.
// The number comes apart from its prefix so that a host that repaints only
// now and then need not format a text for every line.
class TProgress {
public:
    virtual ~TProgress() = default;
    virtual void Progress(QStringView prefix, qint64 number) = 0;
};

// Progress that goes nowhere.
class TNullProgress : public TProgress {
public:
    void Progress(QStringView, qint64) override {}
};

enum class TPaneId { RichEdit1, RichEdit2, RichEdit3 };

struct TColouring {
    bool on = false;
    QString colorText;  // a colour tag text such as "#FFFF80"
    // The command line's: the first text line of each of this file's blocks
    // begins with "{\an8}", which players show at the top of the screen.
    bool top = false;
};

struct TColourSettings {
    TColouring srt1;  // CheckBoxColor1 with ColorStr1
    TColouring srt2;  // CheckBoxColor2 with ColorStr2
    // The command line's inline form: plain form's blocks, each language's
    // text in its own colour (for players that show one of two subtitles
    // with the same timing only).
    bool inlineForm = false;
};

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
    virtual TColourSettings ColourSettings() = 0;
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

enum class TMergeOrder { Srt1Srt2, Srt2Srt1 };
// Inline: plain form's layout, coloured as colour form is.
enum class TMergeForm { Plain, Colour, Inline };

inline const QString kTopOfScreen = QStringLiteral("{\\an8}");

constexpr int kMergeHandLines = 1 << 14;  // lines handed on at a time

inline const QString kRenumberPrefix1 = QStringLiteral("Step 1: ");
inline const QString kRenumberPrefix2 = QStringLiteral("Step 2: ");
inline const QString kMergePrefix = QStringLiteral("Step 3: ");

void RenumberBlocks(TPaneLines& pane, QStringView progressPrefix, TProgress& progress);

// RenumberBlocks over a pane given in pieces, each piece being the lines
// that follow the last one: Walk renumbers what it can tell from the piece
// and keeps back its last lines, which need the next piece's first to be
// decided; Finish gives those, renumbered as the pane's end. Joined up, the
// pieces then hold what RenumberBlocks makes of the whole.
class TRenumberWalk {
public:
    void Walk(TPaneLines& piece);
    void Finish(TPaneLines& last);
    // Once the walk has inserted a line (only an insertion tests the pane's
    // capacity), the characters it added so far, counting no line it
    // shortened: with the length read, a bound on the pane's length at each
    // insertion. Else 0, as no step can then fail.
    qint64 Growth() const { return m_inserted ? m_growth : 0; }

private:
    void TakeBack(TPaneLines& piece);
    void Run(TPaneLines& pane, bool toEnd, QStringView progressPrefix, TProgress& progress);
    friend void RenumberBlocks(TPaneLines&, QStringView, TProgress&);

    qint64 m_nextNumber = 1;
    qint64 m_growth = 0;
    bool m_inserted = false;
    std::vector<QString> m_kept;  // lines kept back, the first an examined one when m_keptExamined
    bool m_keptExamined = false;
};

void MergeBilingual(const TPaneLines& lead, const TPaneLines& follow, TPaneLines& output,
                    TMergeForm form, const TColouring& leadColouring,
                    const TColouring& followColouring, TProgress& progress);

// MergeBilingual without progress, for lines bound for a file: they are
// handed to hand in order, some thousands at a time (hand takes them and
// leaves its argument empty), to be written while the merge goes on.
void MergeBilingualHanded(const TPaneLines& lead, const TPaneLines& follow, TMergeForm form,
                          const TColouring& leadColouring, const TColouring& followColouring,
                          const std::function<void(TPaneLines&)>& hand);
// The same over lines that are still arriving.
void MergeBilingualHanded(TLineQueue& lead, TLineQueue& follow, TMergeForm form, const TColouring& leadColouring,
                          const TColouring& followColouring, const std::function<void(TPaneLines&)>& hand);

// Which pane leads a merge in the given order, and in which form.
struct TMergeRoles {
    const TPaneLines* lead;
    const TPaneLines* follow;
    TMergeForm form;
    TColouring leadColouring;
    TColouring followColouring;
};
TMergeRoles MergeRoles(TMergeOrder order, const TPaneLines& richEdit1, const TPaneLines& richEdit2,
                       const TColourSettings& colours);

TMergeForm MergeFormOf(const TColourSettings& colours);
bool Srt1Leads(TMergeOrder order, TMergeForm form);

void BuildNewSrt(TMergeOrder order, TPanes panes, TMergeHost& host);

void JoinSplitSentences(TPaneLines& pane);

// A host without a window: the frame's places do nothing and the check boxes
// are the values given. Serves the command line and the benchmarks.
class TWindowlessHost : public TMergeHost {
public:
    TWindowlessHost(bool byNumber, TColourSettings colours) : m_byNumber(byNumber), m_colours(std::move(colours)) {}

    void Progress(QStringView, qint64) override {}
    void SetBusyCursor(bool) override {}
    void ProcessMessages() override {}
    void LockPane(TPaneId) override {}
    void ReleasePane(TPaneId) override {}
    bool ByNumberTicked() override { return m_byNumber; }
    void UntickByNumber() override { m_byNumber = false; }
    TColourSettings ColourSettings() override { return m_colours; }

private:
    bool m_byNumber;
    TColourSettings m_colours;
};
