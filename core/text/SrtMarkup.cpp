// SPDX-License-Identifier: GPL-3.0-or-later
#include "SrtMarkup.h"

#include "CharScan.h"

namespace {

bool IsAt(QStringView line, qsizetype pos, QStringView word)
{
    // The length test comes first because sliced must not reach past the end of the line.
    return pos + word.size() <= line.size() && line.sliced(pos, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

qsizetype SkipSpaces(QStringView line, qsizetype pos)
{
    while (pos < line.size() && line[pos].isSpace())
        ++pos;
    return pos;
}

}  // namespace

// Steps over white space and tags from the start of the line; the first character that belongs to
// neither ends the search with false.
bool PlacedAtTop(QStringView line)
{
    TTagScanner tags(line);
    for (qsizetype i = SkipSpaces(line, 0); i < line.size(); i = SkipSpaces(line, i)) {
        const std::optional<TTag> tag = tags.At(i);
        if (!tag)
            return false;
        const QStringView written = line.sliced(i, tag->end - i);
        // Only a block holding nothing but the placement counts: {\an8} has six characters, while
        // a longer block such as {\an8\b1} is stepped over like other tags.
        if (tag->kind == TTagKind::Override && written.size() == 6 && written.startsWith(u"{\\an") &&
            written[4] >= u'7' && written[4] <= u'9' && written[5] == u'}')
            return true;
        i = tag->end;
    }
    return false;
}

// The remembered place answers until pos passes it, and -1 answers for the rest of the line, so a
// line full of unclosed openers is not searched again for each. This holds only while positions
// asked for do not go back.
qsizetype TTagScanner::Next(char16_t c, qsizetype pos, qsizetype& cached)
{
    if (cached == -1 || (cached >= pos))
        return cached;
    cached = m_line.indexOf(QChar(c), pos);
    return cached;
}

std::optional<TTag> TTagScanner::At(qsizetype pos)
{
    const QStringView line = m_line;
    if (pos >= line.size())
        return std::nullopt;
    TTag tag;
    if (line[pos] == u'{') {
        // A brace without a backslash right after it is plain text.
        if (pos + 1 >= line.size() || line[pos + 1] != u'\\')
            return std::nullopt;
        const qsizetype close = Next(u'}', pos + 2, m_nextBrace);
        if (close < 0)
            return std::nullopt;
        tag.kind = TTagKind::Override;
        tag.end = close + 1;
        return tag;
    }
    if (line[pos] != u'<')
        return std::nullopt;
    qsizetype at = pos + 1;
    if (m_spacedFont)
        at = SkipSpaces(line, at);
    tag.closing = at < line.size() && line[at] == u'/';
    if (tag.closing)
        at = m_spacedFont ? SkipSpaces(line, at + 1) : at + 1;
    // With m_spacedFont set, style tags are not reported at all. The kind is left at its default
    // here, and for "</b>" at 0, at is 2 and the end 4.
    if (!m_spacedFont && at + 1 < line.size() && line[at + 1] == u'>') {
        const char16_t style = line[at].toLower().unicode();
        if (style == u'i' || style == u'b' || style == u'u' || style == u's') {
            tag.style = style;
            tag.end = at + 2;
            return tag;
        }
    }
    if (!IsAt(line, at, u"font"))
        return std::nullopt;
    at += 4;
    if (at < line.size() && line[at] == u'>') {
        tag.kind = TTagKind::Font;
        tag.end = at + 1;
        return tag;
    }
    // The name must end here, so a longer word such as "<fonts>" is no font tag.
    if (at >= line.size() || !line[at].isSpace())
        return std::nullopt;
    const qsizetype close = Next(u'>', at, m_nextAngle);
    if (close < 0)
        return std::nullopt;
    tag.kind = TTagKind::Font;
    tag.end = close + 1;
    return tag;
}

QString HtmlText(QStringView line)
{
    QString text;
    text.reserve(line.size());
    AppendHtmlText(text, line);
    return text;
}

namespace {

// Only these begin a tag or need an escape in HTML.
constexpr char16_t kHtmlMarks[] = {u'<', u'{', u'&', u'>'};

}  // namespace

// May be true for a line that comes out unchanged, such as one with a lone "{"; false means there
// is nothing to convert.
bool HtmlChanges(QStringView line)
{
    return FindFirstOf(line, 0, kHtmlMarks) < line.size();
}

void AppendHtmlText(QString& text, QStringView line)
{
    TTagScanner tags(line);
    qsizetype from = 0;  // the plain run not yet taken
    const auto& kMarks = kHtmlMarks;
    for (qsizetype i = FindFirstOf(line, 0, kMarks); i < line.size(); i = FindFirstOf(line, i + 1, kMarks)) {
        const QChar c = line[i];
        text += line.sliced(from, i - from);
        // The mark itself leaves the plain run, so each branch below must write it, replace it or
        // drop it.
        from = i + 1;
        if (const std::optional<TTag> tag = tags.At(i)) {
            // Italic, bold and underline are written anew in lower case; strike-out, font and
            // override tags vanish.
            if (tag->kind == TTagKind::Style && tag->style != u's') {
                text += tag->closing ? u"</" : u"<";
                text += QChar(tag->style);
                text += u'>';
            }
            from = tag->end;
            // The search resumes at i + 1, which is then the first character after the tag.
            i = tag->end - 1;
        } else if (c == u'&') {
            text += QStringLiteral("&amp;");
        } else if (c == u'<') {
            text += QStringLiteral("&lt;");
        } else if (c == u'>') {
            text += QStringLiteral("&gt;");  // so "-->" never stands in a cue's text
        } else {
            text += c;
        }
    }
    text += line.sliced(from);
}
