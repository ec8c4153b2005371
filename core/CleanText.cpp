// SPDX-License-Identifier: GPL-3.0-or-later
#include "CleanText.h"

#include "TextRules.h"

#include <QRegularExpression>

#include <vector>

namespace {

bool HasLowerCase(QStringView s)
{
    for (QChar c : s)
        if (c.isLower())
            return true;
    return false;
}

// Removes the spans from open to the next close on the line; with upperOnly,
// only those whose content has no lower-case letter.
bool RemoveSpans(QString& line, QChar open, QChar close, bool upperOnly)
{
    bool changed = false;
    qsizetype from = 0;
    for (;;) {
        const qsizetype begin = line.indexOf(open, from);
        if (begin < 0)
            break;
        const qsizetype end = line.indexOf(close, begin + 1);
        if (end < 0)
            break;
        if (upperOnly && HasLowerCase(QStringView(line).sliced(begin + 1, end - begin - 1))) {
            from = begin + 1;
            continue;
        }
        line.remove(begin, end - begin + 1);
        changed = true;
        from = begin;
    }
    return changed;
}

// Where the text of the line begins after its leading tags (<i>, <font ...>,
// {\an8}), which stay.
qsizetype PastLeadingTags(const QString& line)
{
    qsizetype at = 0;
    while (at < line.size() && (line[at] == u'<' || line[at] == u'{')) {
        const qsizetype end = line.indexOf(line[at] == u'<' ? u'>' : u'}', at + 1);
        if (end < 0)
            break;
        at = end + 1;
    }
    return at;
}

// A speaker label at the start of the text: upper-case letters, digits,
// spaces and .'- with at least one upper-case letter, then ":".
bool RemoveSpeakerLabel(QString& line)
{
    bool upper = false;
    const qsizetype start = PastLeadingTags(line);
    for (qsizetype i = start; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u':') {
            if (!upper)
                return false;
            qsizetype end = i + 1;
            while (end < line.size() && line[end].unicode() <= 32)
                ++end;
            line.remove(start, end - start);
            return true;
        }
        if (c.isUpper())
            upper = true;
        else if (!(c.isDigit() || c == u' ' || c == u'.' || c == u'\'' || c == u'-'))
            return false;
    }
    return false;
}

bool OnlyNotes(QStringView line)
{
    for (QChar c : line)
        if (!(c == u'\u266A' || c == u'\u266B' || c == u'#' || c == u'-' || c.unicode() <= 32))
            return false;
    return true;
}

QString Cleaned(QStringView line, const TCleaning& how)
{
    QString text = how.stripFonts ? StripFontTags(line) : line.toString();
    return how.noSdh ? RemoveSdh(text) : text;
}

}  // namespace

QString StripFontTags(QStringView line)
{
    static const QRegularExpression tag(QStringLiteral("<\\s*/?\\s*font(?:\\s[^>]*)?>"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString text = line.toString();
    text.remove(tag);
    return text;
}

QString RemoveSdh(QStringView line)
{
    QString text = line.toString();
    bool changed = RemoveSpans(text, u'[', u']', false);
    changed |= RemoveSpans(text, u'(', u')', true);
    changed |= RemoveSpans(text, u'\uFF08', u'\uFF09', true);
    changed |= RemoveSpeakerLabel(text);
    if (changed)
        text = TrimmedView(text).toString();
    return OnlyNotes(text) ? QString() : text;
}

void CleanText(TPaneLines& pane, const TCleaning& how)
{
    if (!how.Any())
        return;
    // Found first, so that the pane is built anew once: a block is its
    // timing line with the number line above it, and its text the lines
    // after it up to the next block.
    TPaneLines cleaned(pane.Capacity());
    const int count = pane.Count();
    std::vector<bool> timing(size_t(count) + 1, false);
    for (int i = 0; i < count; ++i)
        timing[size_t(i)] = IsTimingLine(pane.Get(i));
    const auto startsBlock = [&](int i) {
        return i < count &&
            (timing[size_t(i)] || (i + 1 < count && timing[size_t(i) + 1] && IsDigitsOnly(TrimmedView(pane.Get(i)))));
    };
    qint64 dropped = 0;  // blocks gone so far
    int i = 0;
    // Lines before the first block are no block's: they stay as they are.
    for (; i < count && !startsBlock(i); ++i)
        cleaned.Add(pane.Get(i));
    while (i < count) {
        const int blockStart = i;
        if (!timing[size_t(i)])
            ++i;  // the number line
        ++i;      // the timing line
        const int textStart = i;
        while (i < count && !startsBlock(i))
            ++i;
        // The block's text, cleaned; its blank lines stay where they were.
        std::vector<QString> lines;
        bool hadText = false, hasText = false;
        for (int k = textStart; k < i; ++k) {
            const QStringView line = pane.Get(k);
            if (IsBlank(line)) {
                lines.push_back(line.toString());
                continue;
            }
            hadText = true;
            QString text = Cleaned(line, how);
            if (IsBlank(text))
                continue;
            hasText = true;
            lines.push_back(std::move(text));
        }
        if (hadText && !hasText) {
            ++dropped;
            continue;
        }
        if (blockStart < textStart - 1) {
            const QStringView number = TrimmedView(pane.Get(blockStart));
            bool ok = false;
            const qint64 value = number.toLongLong(&ok);
            cleaned.Add(dropped > 0 && ok && value > dropped ? QString::number(value - dropped)
                                                             : pane.Get(blockStart).toString());
        }
        cleaned.Add(pane.Get(textStart - 1));
        for (const QString& line : lines)
            cleaned.Add(line);
    }
    if (!pane.EndsWithLineBreak() && cleaned.Count() > 0) {
        // The last line keeps having no line break after it.
        const QString last = cleaned.Get(cleaned.Count() - 1).toString();
        cleaned.Delete(cleaned.Count() - 1);
        cleaned.Put(cleaned.Count(), last);
    }
    pane.TakeLines(cleaned);
}
