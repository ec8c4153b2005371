// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The tags of an SRT text line, found in one scan from left to right: a
// writer or a cleaning step asks at each place whether a tag starts there
// and, if one does, goes on past it. However many "<" or "{" a line holds
// without an end, each is looked at once, so the scan stays linear.

enum class TTagKind {
    Style,     // <i>, <b>, <u>, <s> and their end tags (any case)
    Font,      // <font ...> or </font> (any case, any attributes)
    Override,  // {\...}: an override block of ASS, as SRT files carry them
};

// Whether a placement at the top ({\an7}, {\an8}, {\an9}) stands among
// the line's leading tags, before its text (after <i> or <font ...> too).
bool PlacedAtTop(QStringView line);

// An SRT text line as HTML, as WebVTT cue text and Anki's fields take it:
// <i>, <b>, <u> kept (lower case), <s> and <font> dropped, override blocks
// {\...} dropped, &, < and > escaped (so "-->" never stands in the text).
QString HtmlText(QStringView line);
// The same added to text.
void AppendHtmlText(QString& text, QStringView line);
// Whether HtmlText may change the line: it holds what may begin a tag or
// needs an escape. Without it, the line is its own HTML text.
bool HtmlChanges(QStringView line);

struct TTag {
    TTagKind kind = TTagKind::Style;
    qsizetype end = 0;     // just past the tag
    char16_t style = 0;    // of a style tag: i, b, u or s, lower case
    bool closing = false;  // an end tag
};

class TTagScanner {
public:
    // spacedFont also takes "< / font >": spaces after "<" and "/".
    explicit TTagScanner(QStringView line, bool spacedFont = false) : m_line(line), m_spacedFont(spacedFont) {}

    // The tag that starts at pos, if one does; pos only moves forward
    // from one call to the next.
    std::optional<TTag> At(qsizetype pos);

private:
    // Where the next c is at or after pos, or -1; each is found once.
    qsizetype Next(char16_t c, qsizetype pos, qsizetype& cached);

    QStringView m_line;
    bool m_spacedFont;
    qsizetype m_nextAngle = -2;  // the next '>', -1 when none; -2 before the first look
    qsizetype m_nextBrace = -2;  // the same of '}'
};
