// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TPaneLines.h"
#include "TextRules.h"

#include <QString>
#include <QStringView>

#include <vector>

// Cleaning a subtitle text of what gets in a learner's way: the source's own
// font tags (sizes, colours that override each language's colour) and
// hearing-impaired text ("[music]", "(LAUGHS)", "JOHN:", lines of only notes).

struct TCleaning {
    bool stripFonts = false;  // every <font ...> and </font> tag
    bool noSdh = false;       // hearing-impaired text
    bool Any() const { return stripFonts || noSdh; }
};

// Every <font ...> and </font> tag of the line removed (any case, any
// attributes); other tags stay.
QString StripFontTags(QStringView line);

// The line without hearing-impaired text: [...] spans, (...) and full-width
// （...） spans without a lower-case letter, a leading speaker label; trimmed
// when changed. Empty when only notes, "#", "-" and spaces are left.
QString RemoveSdh(QStringView line);

// Cleans a text that comes in batches, as CleanText cleans it whole: each
// batch's lines go out cleaned, but for those of its last block, which
// wait for the next batch, as it may go on there.
// A text line as cleaning leaves it: a view of the line where it stays as
// it stands, else its cleaned text.
struct TCleanedLine {
    QStringView view;
    QString text;
    bool changed = false;
    QStringView Text() const { return changed ? QStringView(text) : view; }
    // Its text to change.
    QString& Own()
    {
        if (!changed)
            text = view.toString();
        changed = true;
        return text;
    }
};

class TTextCleaner {
public:
    explicit TTextCleaner(const TCleaning& how) : m_how(how) {}
    // From now on the timings of the timing lines it gives (each end at
    // least its start) are added to timings, in order: those a look at
    // every line given would find.
    void KeepTimings(std::vector<TTiming>* timings) { m_timings = timings; }
    void Add(const TPaneLines& batch, TPaneLines& out);
    // The lines still waiting, cleaned; the last one without a line break
    // where the last batch's had none.
    void Finish(TPaneLines& out);

private:
    bool IsTiming(int i) const;
    bool StartsBlock(int i) const;
    // The waiting lines before to, cleaned into out.
    void Clean(int to, TPaneLines& out);
    void KeepTiming(QStringView line);
    // Clean into out, the last line cleaned held back.
    void CleanHolding(int to, TPaneLines& out);

    TCleaning m_how;
    TPaneLines m_waiting{TPaneLines::kUnlimited};
    std::vector<quint8> m_timing;  // of each waiting line: whether it is a timing line (bytes: read often)
    bool m_endsWithLineBreak = true;
    bool m_inBlocks = false;  // a block has begun
    qint64 m_dropped = 0;     // blocks gone so far
    QString m_held;           // the last line cleaned, not yet handed out
    std::vector<TCleanedLine> m_text;  // the block's text being cleaned
    std::vector<TTiming>* m_timings = nullptr;
    bool m_holding = false;
};

// Cleans the text lines of every block of the pane (the lines after a timing
// line, up to the next block). A text line that cleaning empties goes; a
// block whose text it empties goes whole, and the later blocks' numbers
// close the gap. Number and timing lines are never touched.
void CleanText(TPaneLines& pane, const TCleaning& how);
