// SPDX-License-Identifier: GPL-3.0-or-later
#include "AssReader.h"

#include "TextRules.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace {

// "h:mm:ss.cc" in milliseconds.
bool ReadAssTime(QStringView s, qint64& ms)
{
    // The fraction may follow a point or a colon and have one to three digits. Minutes and seconds
    // above 59 are not refused, they just add up.
    static const QRegularExpression time(QStringLiteral("^\\s*(\\d+):(\\d{1,2}):(\\d{1,2})[.:](\\d{1,3})\\s*$"));
    const QRegularExpressionMatch match = time.match(s.toString());
    if (!match.hasMatch())
        return false;
    const QString fraction = match.captured(4);
    // The digits are a decimal fraction, so their count sets the scale: "5" is 500 ms, "05" is 50
    // ms and "050" is 50 ms.
    const qint64 part = fraction.toLongLong() * (fraction.size() == 1 ? 100 : fraction.size() == 2 ? 10 : 1);
    // Reached only on a match, so ms keeps its old value on failure. "1:02:03.45" gives ((1 * 60 +
    // 2) * 60 + 3) * 1000 + 450 = 3723450.
    ms =
        ((match.captured(1).toLongLong() * 60 + match.captured(2).toLongLong()) * 60 + match.captured(3).toLongLong()) *
            1000 +
        part;
    return true;
}

// A kept event between parsing and numbering: times in milliseconds, text already in SRT form.
// Blocks are written only after sorting, so the events have to be held until then.
struct TEvent {
    qint64 start = 0;
    qint64 end = 0;
    QStringList lines;
};

}  // namespace

// Works in two passes: the first turns the text and its override blocks into one string with SRT
// tags and line breaks, the second splits that string and attaches lines holding nothing but tags
// to lines with text.
QStringList AssEventLines(QStringView text)
{
    static const QRegularExpression block(QStringLiteral("\\{([^}]*)\\}"));
    // "an" stands before "a" so that \an8 is not read as \a. Longer tags match by their first
    // letter with no digits: \bord2 gives "b" and an empty value, which the test for i, b, u and s
    // below turns away.
    static const QRegularExpression tag(QStringLiteral("\\\\(an|a|[ibus]|p|k[fo]?|K)(\\d*)"));
    QString out;
    bool drawing = false;
    bool first = true;
    const QString source = text.toString();
    qsizetype at = 0;
    // Adds text from outside the braces. Whether it is a drawing depends on the blocks before it,
    // so each stretch must be added before the tags of the block that follows it are read.
    const auto plain = [&](QStringView part) {
        if (drawing)
            return;
        for (qsizetype i = 0; i < part.size(); ++i) {
            if (part[i] == u'\\' && i + 1 < part.size() &&
                (part[i + 1] == u'N' || part[i + 1] == u'n' || part[i + 1] == u'h')) {
                out += part[i + 1] == u'h' ? QChar(u' ') : QChar(u'\n');
                ++i;
            } else {
                out += part[i];
            }
        }
    };
    for (QRegularExpressionMatchIterator it = block.globalMatch(source); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        plain(QStringView(source).sliced(at, match.capturedStart() - at));
        at = match.capturedEnd();
        // A position counts only in a block that opens the text; further on it is ignored.
        const bool atStart = first && match.capturedStart() == 0;
        first = false;
        for (QRegularExpressionMatchIterator tags = tag.globalMatch(match.captured(1)); tags.hasNext();) {
            const QRegularExpressionMatch t = tags.next();
            const QString name = t.captured(1);
            const QString value = t.captured(2);
            // \p1 and above start a drawing, whose coordinates are not text; \p0 ends it. The
            // state lasts across blocks.
            if (name == u"p") {
                drawing = value.toInt() > 0;
            } else if (atStart &&
                       ((name == u"an" && (value == u"7" || value == u"8" || value == u"9")) ||
                        (name == u"a" && (value == u"5" || value == u"6" || value == u"7")))) {
                // Put in front of whatever the same block has added: {\i1\an8} gives {\an8}<i>.
                // The test keeps a second position tag from adding it twice.
                if (!out.startsWith(QStringLiteral("{\\an8}")))
                    out.prepend(QStringLiteral("{\\an8}"));
            } else if ((name == u"i" || name == u"b" || name == u"u" || name == u"s") && !value.isEmpty() && !drawing) {
                out += value.toInt() > 0 ? QStringLiteral("<%1>").arg(name) : QStringLiteral("</%1>").arg(name);
            }
        }
    }
    // What follows the last block, or the whole text when there is none.
    plain(QStringView(source).sliced(at));
    // Lines of tags alone (what a break beside a tag leaves) go with their
    // text: an opening one to the line after, a closing one to the line
    // before.
    static const QRegularExpression onlyTags(QStringLiteral("^(?:</?[ibus]>|\\{\\\\an8\\})+$"));
    QStringList lines;
    QString opening;
    bool hasText = false;
    for (const QString& part : out.split(u'\n')) {
        const QString line = TrimmedView(part).toString();
        // An empty line would end the SRT block early, so none is passed on.
        if (line.isEmpty())
            continue;
        if (onlyTags.match(line).hasMatch()) {
            // "<i>", "Hello" becomes "<i>Hello", and "Hello", "</i>" becomes "Hello</i>". A
            // closing tag with no line before it waits for the next one too.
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
    // Tags opened after the last text have no line to go to but that one; hasText means there is
    // one.
    if (!opening.isEmpty())
        lines.last() += opening;
    return lines;
}

// Reads line by line, keeps the wanted events, then sorts and numbers them from 1. Lines it cannot
// use are passed over without an error.
TAssRead ReadAss(const TPaneLines& text, TPaneLines& srt, const QStringList& keptStyles)
{
    TAssRead read;
    std::vector<TEvent> events;
    bool inEvents = false;
    // Fields by name, as the Format line orders them; Text takes the rest.
    int startField = 1, endField = 2, styleField = 3, fields = 10;
    for (int i = 0; i < text.Count(); ++i) {
        QStringView line = text.Get(i);
        // Byte order marks are dropped from any line, since one before "[" would hide the
        // section's name.
        while (!line.isEmpty() && line.front() == QChar(0xFEFF))
            line = line.sliced(1);
        const QStringView trimmed = TrimmedView(line);
        // Any other section ends the events, and a later [Events] resumes them.
        if (trimmed.startsWith(u'[')) {
            inEvents = trimmed.compare(u"[Events]", Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inEvents)
            continue;
        const qsizetype colon = trimmed.indexOf(u':');
        if (colon < 0)
            continue;
        const QStringView key = TrimmedView(trimmed.first(colon));
        const QStringView value = trimmed.sliced(colon + 1);
        if (key.compare(u"Format", Qt::CaseInsensitive) == 0) {
            const QList<QStringView> names = value.split(u',');
            // The count decides how many commas a Dialogue line is split at. Until a Format line
            // is met, the ten-field order set above holds.
            fields = int(names.size());
            for (int f = 0; f < fields; ++f) {
                const QStringView name = TrimmedView(names[f]);
                if (name.compare(u"Start", Qt::CaseInsensitive) == 0)
                    startField = f;
                else if (name.compare(u"End", Qt::CaseInsensitive) == 0)
                    endField = f;
                else if (name.compare(u"Style", Qt::CaseInsensitive) == 0)
                    styleField = f;
            }
            continue;
        }
        if (key.compare(u"Dialogue", Qt::CaseInsensitive) != 0)
            continue;  // Comment: and the rest
        // The first fields - 1 commas part the fields; the text keeps its own.
        QList<QStringView> parts;
        qsizetype from = 0;
        // With ten fields, nine commas are used up, so "Hi, you" as the last field stays whole.
        for (int f = 0; f + 1 < fields; ++f) {
            const qsizetype comma = value.indexOf(u',', from);
            if (comma < 0)
                break;
            parts << value.sliced(from, comma - from);
            from = comma + 1;
        }
        // Too few commas: the line has no text field and is skipped.
        if (parts.size() + 1 < fields)
            continue;
        parts << value.sliced(from);
        TEvent event;
        if (!ReadAssTime(parts[startField], event.start) || !ReadAssTime(parts[endField], event.end))
            continue;
        const QString style = TrimmedView(parts[styleField]).toString();
        // Counted before the style filter and before the text is looked at, so styles left out,
        // and events that turn out empty, are in the counts as well.
        ++read.styles[style];
        if (!keptStyles.isEmpty() && !keptStyles.contains(style, Qt::CaseInsensitive))
            continue;
        event.lines = AssEventLines(parts.back());
        if (!event.lines.isEmpty())
            events.push_back(std::move(event));
    }
    // Stable, so events with the same start stay in the script's order.
    std::stable_sort(events.begin(), events.end(), [](const TEvent& a, const TEvent& b) { return a.start < b.start; });
    qint64 number = 1;
    // An end before its start is raised to the start, giving a length of zero rather than a
    // negative one.
    for (const TEvent& event : events)
        AppendSrtBlock(srt, number++, event.start, std::max(event.end, event.start), event.lines);
    return read;
}
