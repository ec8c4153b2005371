// SPDX-License-Identifier: GPL-3.0-or-later
#include "AssReader.h"

#include "TextRules.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace {

// Reads up to most ASCII digits at pos into value, which stops growing past
// limit (so that no number of digits overflows); false when there is none.
bool ReadNumber(QStringView s, qsizetype& pos, int most, qint64 limit, qint64& value)
{
    const qsizetype from = pos;
    value = 0;
    while (pos < s.size() && pos - from < most && s[pos].unicode() >= u'0' && s[pos].unicode() <= u'9') {
        value = std::min(limit, value * 10 + (s[pos].unicode() - u'0'));
        ++pos;
    }
    return pos > from;
}

// "h:mm:ss.cc" in milliseconds, the fraction of 1-3 digits or none (whole
// seconds); a negative time is 0, and hours past what a timing line holds
// stay past it, for the timing line to tell.
bool ReadAssTime(QStringView s, qint64& ms)
{
    s = TrimmedView(s);
    qsizetype pos = 0;
    const bool negative = pos < s.size() && s[pos] == u'-';
    if (negative)
        ++pos;
    constexpr qint64 kMostHours = 1'000'000;
    qint64 hours = 0, minutes = 0, seconds = 0, fraction = 0;
    if (!ReadNumber(s, pos, int(s.size()), kMostHours, hours) || pos >= s.size() || s[pos] != u':')
        return false;
    ++pos;
    if (!ReadNumber(s, pos, 2, 99, minutes) || pos >= s.size() || s[pos] != u':')
        return false;
    ++pos;
    if (!ReadNumber(s, pos, 2, 99, seconds))
        return false;
    if (pos < s.size() && (s[pos] == u'.' || s[pos] == u':')) {
        ++pos;
        const qsizetype from = pos;
        if (!ReadNumber(s, pos, 3, 999, fraction))
            return false;
        fraction *= pos - from == 1 ? 100 : pos - from == 2 ? 10 : 1;
    }
    if (pos != s.size())
        return false;
    ms = negative ? 0 : ((hours * 60 + minutes) * 60 + seconds) * 1000 + fraction;
    return true;
}

struct TEvent {
    qint64 start = 0;
    qint64 end = 0;
    QStringList lines;
};

// The fields of the Dialogue lines that follow a Format line.
struct TFields {
    int start = 1, end = 2, style = 3, text = 9, count = 10;
    QString missing;  // "Start", "End or Text": what the Format line does not name
};

TFields ReadFormat(QStringView value)
{
    TFields fields;
    const QList<QStringView> names = value.split(u',');
    fields.count = int(names.size());
    fields.start = fields.end = fields.style = fields.text = -1;
    for (int f = 0; f < fields.count; ++f) {
        const QStringView name = TrimmedView(names[f]);
        for (auto [field, wanted] : {std::pair{&fields.start, u"Start"}, std::pair{&fields.end, u"End"},
                                     std::pair{&fields.style, u"Style"}, std::pair{&fields.text, u"Text"}})
            if (*field < 0 && name.compare(QStringView(wanted), Qt::CaseInsensitive) == 0)
                *field = f;
    }
    QStringList missing;
    if (fields.start < 0)
        missing << QStringLiteral("Start");
    if (fields.end < 0)
        missing << QStringLiteral("End");
    if (fields.text < 0)
        missing << QStringLiteral("Text");
    if (missing.size() > 1)
        fields.missing =
            missing.mid(0, missing.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") + missing.last();
    else if (!missing.isEmpty())
        fields.missing = missing.first();
    return fields;
}

// What the overrides of an event have set so far.
struct TOverrides {
    bool drawing = false;
    QString styles;  // of i, b, u, s: those set on, in the order set
};

// The override tags of one block {...} that SRT keeps, added to out. A
// reset (\r, \rStyle) ends what the overrides set, as libass reads it.
void AddOverrides(QStringView block, bool atStart, TOverrides& state, QString& out)
{
    static const QRegularExpression tag(QStringLiteral("\\\\(an|a|[ibus]|p|k[fo]?|K|r)(\\d*)"));
    bool& drawing = state.drawing;
    for (QRegularExpressionMatchIterator tags = tag.globalMatch(block); tags.hasNext();) {
        const QRegularExpressionMatch t = tags.next();
        const QStringView name = t.capturedView(1);
        const QStringView value = t.capturedView(2);
        if (name == u"p") {
            drawing = value.toInt() > 0;
        } else if (atStart &&
                   ((name == u"an" && (value == u"7" || value == u"8" || value == u"9")) ||
                    (name == u"a" && (value == u"5" || value == u"6" || value == u"7")))) {
            if (!out.startsWith(QStringLiteral("{\\an8}")))
                out.prepend(QStringLiteral("{\\an8}"));
        } else if (name == u"r") {
            for (qsizetype k = state.styles.size() - 1; k >= 0; --k)
                out += QStringLiteral("</%1>").arg(state.styles[k]);
            state.styles.clear();
        } else if ((name == u"i" || name == u"b" || name == u"u" || name == u"s") && !value.isEmpty() && !drawing) {
            const bool on = value.toInt() > 0;
            out += on ? QStringLiteral("<%1>").arg(name) : QStringLiteral("</%1>").arg(name);
            state.styles.remove(name[0]);
            if (on)
                state.styles += name[0];
        }
    }
}

}  // namespace

QStringList AssEventLines(QStringView text, bool softBreaks)
{
    // One scan: a "{" opens an override block up to the next "}" (none: it
    // is text, and so is every later "{"); an escape "\{" or "\}" is a brace.
    QString out;
    TOverrides state;
    const bool& drawing = state.drawing;
    qsizetype closing = -1;  // the next "}" at or after the scan, or the size when none
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'{') {
            if (closing < i + 1 && closing != text.size()) {
                closing = text.indexOf(u'}', i + 1);
                if (closing < 0)
                    closing = text.size();
            }
            if (closing < text.size()) {
                AddOverrides(text.sliced(i + 1, closing - i - 1), i == 0, state, out);
                i = closing;
                continue;
            }
        }
        if (drawing)
            continue;
        if (c == u'\\' && i + 1 < text.size()) {
            const QChar next = text[i + 1];
            if (next == u'N' || next == u'n' || next == u'h' || next == u'{' || next == u'}') {
                out += next == u'N' || (next == u'n' && !softBreaks) ? QChar(u'\n')
                    : next == u'n' || next == u'h'                   ? QChar(u' ')
                                                                     : next;
                ++i;
                continue;
            }
        }
        out += c;
    }
    // What the overrides leave on ends with the event, as SRT wants its
    // tags closed within the subtitle.
    for (qsizetype k = state.styles.size() - 1; k >= 0; --k)
        out += QStringLiteral("</%1>").arg(state.styles[k]);
    // Lines of tags alone (what a break beside a tag leaves) go with their
    // text: an opening one to the line after, a closing one to the line
    // before.
    static const QRegularExpression onlyTags(QStringLiteral("^(?:</?[ibus]>|\\{\\\\an8\\})+$"));
    QStringList lines;
    QString opening;
    bool hasText = false;
    for (const QStringView part : QStringView(out).split(u'\n')) {
        const QString line = TrimmedView(part).toString();
        if (line.isEmpty())
            continue;
        if (onlyTags.match(line).hasMatch()) {
            if (!line.startsWith(QStringLiteral("</")) || lines.isEmpty())
                opening += line;
            else
                lines.last() += line;
            continue;
        }
        lines << opening + line;
        opening.clear();
        hasText = true;
    }
    if (!hasText)
        return {};
    if (!opening.isEmpty())
        lines.last() += opening;
    return lines;
}

TAssRead ReadAss(const TPaneLines& text, TPaneLines& srt, const QStringList& keptStyles)
{
    TAssRead read;
    std::vector<TEvent> events;
    bool inEvents = false, seenEvents = false, inScriptInfo = false;
    bool softBreaks = true;
    // Fields by name, as the Format line orders them; Text takes the rest.
    TFields fields;
    for (int i = 0; i < text.Count(); ++i) {
        QStringView line = text.Get(i);
        while (!line.isEmpty() && line.front() == QChar(0xFEFF))
            line = line.sliced(1);
        const QStringView trimmed = TrimmedView(line);
        if (trimmed.startsWith(u'[')) {
            inEvents = trimmed.compare(u"[Events]", Qt::CaseInsensitive) == 0;
            inScriptInfo = trimmed.compare(u"[Script Info]", Qt::CaseInsensitive) == 0;
            seenEvents |= inEvents;
            continue;
        }
        const qsizetype colon = trimmed.indexOf(u':');
        if (colon < 0)
            continue;
        const QStringView key = TrimmedView(trimmed.first(colon));
        const QStringView value = trimmed.sliced(colon + 1);
        if (inScriptInfo && key.compare(u"WrapStyle", Qt::CaseInsensitive) == 0)
            softBreaks = TrimmedView(value) != u"2";
        const bool dialogue = key.compare(u"Dialogue", Qt::CaseInsensitive) == 0;
        if (!inEvents) {
            if (dialogue)
                ++read.unread[seenEvents ? QStringLiteral("Dialogue outside [Events]")
                                         : QStringLiteral("Dialogue before [Events]")];
            continue;
        }
        if (key.compare(u"Format", Qt::CaseInsensitive) == 0) {
            fields = ReadFormat(value);
            continue;
        }
        if (!dialogue)
            continue;  // Comment: and the rest
        if (!fields.missing.isEmpty()) {
            ++read.unreadByFormat[fields.missing];
            continue;
        }
        // The first count - 1 commas part the fields; the last keeps its own.
        QList<QStringView> parts;
        qsizetype from = 0;
        for (int f = 0; f + 1 < fields.count; ++f) {
            const qsizetype comma = value.indexOf(u',', from);
            if (comma < 0)
                break;
            parts << value.sliced(from, comma - from);
            from = comma + 1;
        }
        if (parts.size() + 1 < fields.count) {
            ++read.unread[QStringLiteral("Dialogue with too few fields")];
            continue;
        }
        parts << value.sliced(from);
        TEvent event;
        if (!ReadAssTime(parts[fields.start], event.start) || !ReadAssTime(parts[fields.end], event.end)) {
            ++read.unread[QStringLiteral("a time that does not read")];
            continue;
        }
        // An event of no style is shown in the Default one.
        const QString style =
            fields.style < 0 ? QStringLiteral("Default") : TrimmedView(parts[fields.style]).toString();
        ++read.styles[style];
        if (!keptStyles.isEmpty() && !keptStyles.contains(style, Qt::CaseInsensitive))
            continue;
        event.lines = AssEventLines(parts[fields.text], softBreaks);
        if (!event.lines.isEmpty())
            events.push_back(std::move(event));
    }
    std::stable_sort(events.begin(), events.end(), [](const TEvent& a, const TEvent& b) { return a.start < b.start; });
    qint64 number = 1;
    for (const TEvent& event : events)
        AppendSrtBlock(srt, number++, event.start, std::max(event.end, event.start), event.lines, &read.clamped);
    return read;
}
