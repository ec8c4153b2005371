// SPDX-License-Identifier: GPL-3.0-or-later
#include "CleanText.h"

#include "TextRules.h"

#include "CharScan.h"
#include "SrtMarkup.h"

#include <vector>

namespace {

// Removes the spans from open to the next close on the line; with upperOnly,
// only those whose content has no lower-case letter. One scan: the next
// close and the last lower-case letter before it are each found once.
bool RemoveSpans(QString& line, QChar open, QChar close, bool upperOnly)
{
    const QStringView source = line;
    QString kept;
    bool changed = false;
    qsizetype from = 0;        // the first character not yet kept
    qsizetype closeAt = -2;    // the next close at or after the scan; -1 when none
    qsizetype lastLower = -1;  // the last lower-case letter before closeAt
    for (qsizetype i = 0; i < source.size(); ++i) {
        if (source[i] != open)
            continue;
        if (closeAt != -1 && closeAt <= i) {
            closeAt = source.indexOf(close, i + 1);
            lastLower = -1;
            for (qsizetype k = closeAt - 1; closeAt > 0 && k > i && lastLower < 0; --k)
                if (source[k].isLower())
                    lastLower = k;
        }
        if (closeAt < 0)
            break;
        if (upperOnly && lastLower > i)
            continue;
        kept += source.sliced(from, i - from);
        from = closeAt + 1;
        i = closeAt;
        changed = true;
    }
    if (!changed)
        return false;
    kept += source.sliced(from);
    line = kept;
    return true;
}

// Where the text of the line begins after its leading tags (<i>, <font ...>,
// {\an8}), which stay.
qsizetype PastLeadingTags(QStringView line)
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

// Whether the line holds notes, "#", "-" and spaces alone, its style tags
// aside; a placement ({\an8}) is kept.
bool OnlyNotes(QStringView line)
{
    TTagScanner tags(line);
    for (qsizetype i = 0; i < line.size();) {
        if (const std::optional<TTag> tag = tags.At(i)) {
            if (tag->kind == TTagKind::Override)
                return false;
            i = tag->end;
            continue;
        }
        const QChar c = line[i++];
        if (!(c == u'\u266A' || c == u'\u266B' || c == u'#' || c == u'-' || c.unicode() <= 32))
            return false;
    }
    return true;
}

// What a line holds besides white space: text to show, and override
// blocks ({\an8} on a line of its own places the whole subtitle).
struct TShown {
    bool text = false;
    bool overrides = false;
};

TShown Shown(QStringView line)
{
    TShown shown;
    TTagScanner tags(line);
    for (qsizetype i = 0; i < line.size() && !shown.text;) {
        if (const std::optional<TTag> tag = tags.At(i)) {
            shown.overrides |= tag->kind == TTagKind::Override;
            i = tag->end;
            continue;
        }
        shown.text = !IsTrimmable(line[i++]);
    }
    return shown;
}

// Where a dialogue dash stands on the line, after its leading tags; -1
// when it has none.
qsizetype DashAt(QStringView line)
{
    const qsizetype at = PastLeadingTags(line);
    return at < line.size() && line[at] == u'-' ? at : -1;
}

// Of a dialogue whose other speakers' lines cleaning took away, the one
// line left keeps no dash ("-Whoa." is "Whoa.").
void DropLoneDash(std::vector<TCleanedLine>& lines, int dashesBefore)
{
    if (dashesBefore < 2)
        return;
    TCleanedLine* dashed = nullptr;
    for (TCleanedLine& line : lines) {
        if (DashAt(line.Text()) < 0)
            continue;
        if (dashed)
            return;  // still a dialogue
        dashed = &line;
    }
    if (!dashed)
        return;
    QString& text = dashed->Own();
    const qsizetype at = DashAt(text);
    qsizetype end = at + 1;
    while (end < text.size() && IsTrimmable(text[end]))
        ++end;
    text.remove(at, end - at);
}

// The line cleaned as how asks. Most lines hold none of what cleaning
// takes away, nor notes alone: they stay views of themselves.
void CleanLine(QStringView line, const TCleaning& how, TCleanedLine& cleaned)
{
    static constexpr char16_t kMarks[] = {u'<', u'[', u'(', u'\uFF08', u':'};
    cleaned.view = line;
    cleaned.changed = FindFirstOf(line, 0, kMarks) < line.size() || (how.noSdh && OnlyNotes(line));
    if (!cleaned.changed)
        return;
    const QString text = how.stripFonts ? StripFontTags(line) : line.toString();
    cleaned.text = how.noSdh ? RemoveSdh(text) : text;
}

}  // namespace

QString StripFontTags(QStringView line)
{
    QString text;
    TTagScanner tags(line, true);
    qsizetype from = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const std::optional<TTag> tag = line[i] == u'<' ? tags.At(i) : std::nullopt;
        if (!tag || tag->kind != TTagKind::Font)
            continue;
        text += line.sliced(from, i - from);
        from = tag->end;
        i = tag->end - 1;
    }
    text += line.sliced(from);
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

void TTextCleaner::Add(const TPaneLines& batch, TPaneLines& out)
{
    for (int i = 0; i < batch.Count(); ++i) {
        m_waiting.AddShared(batch, batch.Get(i));
        m_timing.push_back(IsTimingLine(batch.Get(i)));
    }
    m_endsWithLineBreak = batch.EndsWithLineBreak();
    // The last block may go on in the next batch, and a last line of
    // digits may be the number of a block whose timing line comes next: they
    // wait, as does the last line, which may be the text's last.
    const int count = m_waiting.Count();
    int to = count - 1;
    // The last block begins at the last timing line, or at the number line
    // above it.
    int lastStart = -1;
    for (int i = count; i-- > 0 && lastStart < 0;)
        if (IsTiming(i))
            lastStart = i > 0 && !IsTiming(i - 1) && StartsBlock(i - 1) ? i - 1 : i;
    if (lastStart >= 0)
        to = std::min(to, lastStart);
    else if (m_inBlocks)
        to = 0;  // every line waiting is the text of the block begun before
    CleanHolding(std::max(0, to), out);
}

void TTextCleaner::CleanHolding(int to, TPaneLines& out)
{
    // The last line cleaned is held back: it may be the text's last, which
    // keeps having no line break after it where it had none. The one held
    // before goes out once a line follows it.
    const int before = out.Count();
    if (m_holding)
        out.Add(m_held);
    const int cleanedFrom = out.Count();
    Clean(to, out);
    if (out.Count() == cleanedFrom) {
        if (m_holding)
            out.Delete(before);  // still the last line
        return;
    }
    m_held = out.Get(out.Count() - 1).toString();
    out.Delete(out.Count() - 1);
    m_holding = true;
}

void TTextCleaner::Finish(TPaneLines& out)
{
    CleanHolding(m_waiting.Count(), out);
    if (!m_holding)
        return;
    if (m_endsWithLineBreak)
        out.Add(m_held);
    else
        out.Put(out.Count(), m_held);
    m_holding = false;
}

void TTextCleaner::KeepTiming(QStringView line)
{
    TTiming timing;
    if (m_timings && ParseTimingLine(line, &timing))
        m_timings->push_back({timing.start, std::max(timing.end, timing.start)});
}

bool TTextCleaner::IsTiming(int i) const
{
    return i < m_waiting.Count() && m_timing[size_t(i)];
}

bool TTextCleaner::StartsBlock(int i) const
{
    return i < m_waiting.Count() && (IsTiming(i) || (IsTiming(i + 1) && IsDigitsOnly(TrimmedView(m_waiting.Get(i)))));
}

void TTextCleaner::Clean(int to, TPaneLines& out)
{
    // A block is its timing line with the number line above it, and its
    // text the lines after it up to the next block.
    const TPaneLines& pane = m_waiting;
    int i = 0;
    // Lines before the first block are no block's: they stay as they are.
    if (!m_inBlocks) {
        for (; i < to && !StartsBlock(i); ++i)
            out.AddShared(pane, pane.Get(i));
        m_inBlocks = i < to;
    }
    while (i < to) {
        const int blockStart = i;
        if (!IsTiming(i))
            ++i;  // the number line
        ++i;      // the timing line
        const int textStart = i;
        while (i < to && !StartsBlock(i))
            ++i;
        // The block's text, cleaned; its blank lines stay where they were.
        std::vector<TCleanedLine>& lines = m_text;
        lines.clear();
        bool hadText = false, hasText = false;
        int dashes = 0;
        for (int k = textStart; k < i; ++k) {
            const QStringView line = pane.Get(k);
            TCleanedLine& cleaned = lines.emplace_back();
            if (IsBlank(line)) {
                cleaned.view = line;
                continue;
            }
            hadText = true;
            dashes += DashAt(line) >= 0;
            CleanLine(line, m_how, cleaned);
            // A line of tags alone (<i></i>) goes, as an emptied one does.
            const TShown shown = Shown(cleaned.Text());
            if (!shown.text && !shown.overrides) {
                lines.pop_back();
                continue;
            }
            hasText |= shown.text;
        }
        if (m_how.noSdh)
            DropLoneDash(lines, dashes);
        if (hadText && !hasText) {
            ++m_dropped;
            continue;
        }
        // Lines left as they stand are shared, not copied.
        if (blockStart < textStart - 1) {
            // Read only where blocks went: most files lose none.
            bool ok = false;
            const qint64 value = m_dropped > 0 ? TrimmedView(pane.Get(blockStart)).toLongLong(&ok) : 0;
            if (ok && value > m_dropped)
                out.Add(QString::number(value - m_dropped));
            else
                out.AddShared(pane, pane.Get(blockStart));
        }
        out.AddShared(pane, pane.Get(textStart - 1));
        KeepTiming(pane.Get(textStart - 1));
        for (const TCleanedLine& line : lines) {
            if (line.changed) {
                out.Add(line.text);
                KeepTiming(line.text);  // a text line cleaning made a timing line
            } else {
                out.AddShared(pane, line.view);  // no timing line: it would have begun a block
            }
        }
    }
    // What is done goes; the rest waits.
    if (to == 0)
        return;
    TPaneLines rest(TPaneLines::kUnlimited);
    for (int k = to; k < pane.Count(); ++k)
        rest.AddShared(pane, pane.Get(k));
    m_waiting.TakeLines(rest);
    m_timing.erase(m_timing.begin(), m_timing.begin() + to);
}

void CleanText(TPaneLines& pane, const TCleaning& how)
{
    if (!how.Any())
        return;
    TTextCleaner cleaner(how);
    TPaneLines cleaned(pane.Capacity());
    cleaner.Add(pane, cleaned);
    cleaner.Finish(cleaned);
    pane.TakeLines(cleaned);
}
