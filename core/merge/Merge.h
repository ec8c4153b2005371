// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Progress.h"
#include "TPaneLines.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

// The bilingual merge: two subtitle texts, one leading, into one, in plain
// form (the follow text under the lead text of each block), colour form (two
// blocks per pair, each language in its colour) or the command line's inline
// form.

struct TColoring {
    bool on = false;
    QString colorText;  // a colour tag text such as "#FFFF80"
    // The command line's: the first text line of each of this file's blocks
    // begins with "{\an8}", which players show at the top of the screen.
    bool top = false;
};

struct TColorSettings {
    TColoring srt1;  // CheckBoxColor1 with ColorStr1
    TColoring srt2;  // CheckBoxColor2 with ColorStr2
    // The command line's inline form: plain form's blocks, each language's
    // text in its own colour (for players that show one of two subtitles
    // with the same timing only).
    bool inlineForm = false;
};

enum class TMergeOrder { Srt1Srt2, Srt2Srt1 };
// Inline: plain form's layout, coloured as colour form is.
enum class TMergeForm { Plain, Color, Inline };

inline const QString kTopOfScreen = QStringLiteral("{\\an8}");

// The tags a language's text lines get where it is coloured or goes to the
// top: the opening colour tag on the first line of a block's text, the
// closing one on its last, and the top-of-screen mark before the first.
class TLineTags {
public:
    explicit TLineTags(const TColoring& coloring);
    bool Colored() const { return m_on; }
    // Whether a line, the first and or the last of its text, takes a tag.
    bool Tagged(bool first, bool last) const { return (m_on && (first || last)) || (m_top && first); }
    // Adds the line with its tags.
    void AddTagged(TPaneLines& output, QStringView line, bool first, bool last) const;

private:
    bool m_on;
    bool m_top;
    QString m_openTag;
};
inline const QString kMergePrefix = QStringLiteral("Step 3: ");

constexpr int kMergeHandLines = 1 << 14;  // lines handed on at a time, at most, by default

void MergeBilingual(const TPaneLines& lead, const TPaneLines& follow, TPaneLines& output, TMergeForm form,
                    const TColoring& leadColoring, const TColoring& followColoring, TProgress& progress);

// MergeBilingual without progress, for lines bound for a file: they are
// handed to hand in order, some thousands at a time (hand takes them and
// leaves its argument empty), to be written while the merge goes on.
// batchLines is the most lines handed at a time.
void MergeBilingualHanded(const TPaneLines& lead, const TPaneLines& follow, TMergeForm form,
                          const TColoring& leadColoring, const TColoring& followColoring,
                          const std::function<void(TPaneLines&)>& hand, int batchLines = kMergeHandLines);

// Which pane leads a merge in the given order, and in which form.
struct TMergeRoles {
    const TPaneLines* lead;
    const TPaneLines* follow;
    TMergeForm form;
    TColoring leadColoring;
    TColoring followColoring;
};
TMergeRoles MergeRoles(TMergeOrder order, const TPaneLines& richEdit1, const TPaneLines& richEdit2,
                       const TColorSettings& colors);

TMergeForm MergeFormOf(const TColorSettings& colors);
bool Srt1Leads(TMergeOrder order, TMergeForm form);

// Which of two inputs, SRT1 (0) and SRT2 (1), leads a merge (its blocks
// and timing give the output's) and which follows: what is chosen for the
// lead is chosen here, once, for every pair of things the two inputs have.
struct TSides {
    int lead = 0;
    int follow = 1;
    static TSides Leading(bool srt1Leads) { return srt1Leads ? TSides{0, 1} : TSides{1, 0}; }
    template <class T>
    T& Lead(T (&pair)[2]) const
    {
        return pair[lead];
    }
    template <class T>
    T& Follow(T (&pair)[2]) const
    {
        return pair[follow];
    }
    const TColoring& LeadColoring(const TColorSettings& c) const { return lead == 0 ? c.srt1 : c.srt2; }
    const TColoring& FollowColoring(const TColorSettings& c) const { return follow == 0 ? c.srt1 : c.srt2; }
    QString LeadName() const { return QStringLiteral("SRT%1").arg(lead + 1); }
    QString FollowName() const { return QStringLiteral("SRT%1").arg(follow + 1); }
};
