// SPDX-License-Identifier: GPL-3.0-or-later
#include "VttWriter.h"

#include "SrtMarkup.h"
#include "TextRules.h"

#include <QStringList>

#include <algorithm>

namespace {

// Whether one language's text asks for the top of the screen.
bool AsksTop(const std::vector<QStringView>& lines)
{
    return !lines.empty() && PlacedAtTop(lines.front());
}

// One language's lines as cue text, each line's tags closed on it: a tag
// open at the end of a line is closed there and opened again where the
// next line has text, so that no line stands inside another's tag (the
// other language's least of all). A line of markup alone is left out, as
// an empty line would end the cue.
QStringList NestedLines(const std::vector<QStringView>& text)
{
    QStringList lines;
    QString open;  // the tags open, outermost first: i, b or u each
    for (const QStringView source : text) {
        const QString line = HtmlText(source).trimmed();
        if (open.isEmpty() && !line.contains(u'<')) {
            if (!line.isEmpty())
                lines << line;  // most lines: no tag to nest
            continue;
        }
        QString nested;
        nested.reserve(line.size() + 16);
        QString written;  // the tags open in nested
        bool hasText = false;
        const auto closeTo = [&](qsizetype size) {
            while (written.size() > size) {
                nested += u"</";
                nested += written.back();
                nested += u'>';
                written.chop(1);
            }
        };
        for (qsizetype i = 0; i < line.size();) {
            if (line[i] == u'<') {  // <x> or </x>: HtmlText leaves no other "<"
                const bool closing = line[i + 1] == u'/';
                const QChar name = line[i + (closing ? 2 : 1)];
                i += closing ? 4 : 3;
                if (!closing) {
                    open += name;
                } else if (const qsizetype at = open.lastIndexOf(name); at >= 0) {
                    open.remove(at, 1);  // those inside it stay open
                }
                continue;
            }
            // A run of text: the tags written become those open first.
            qsizetype same = 0;
            while (same < written.size() && same < open.size() && written[same] == open[same])
                ++same;
            closeTo(same);
            for (; written.size() < open.size(); written += open[written.size()]) {
                nested += u'<';
                nested += open[written.size()];
                nested += u'>';
            }
            qsizetype end = line.indexOf(u'<', i);
            if (end < 0)
                end = line.size();
            const QStringView run = QStringView(line).sliced(i, end - i);
            hasText |= !run.trimmed().isEmpty();
            nested += run;
            i = end;
        }
        closeTo(0);
        if (hasText)
            lines << nested;
    }
    return lines;
}

}  // namespace

QString NearestColorClass(const QString& rgb)
{
    // By hue where the colour has one (a light yellow is yellow, not the
    // white it lies nearest to in RGB), else white or black by lightness.
    const uint value = QStringView(rgb).sliced(rgb.startsWith(u'#') ? 1 : 0).toUInt(nullptr, 16);
    const int r = int(value >> 16 & 0xFF), g = int(value >> 8 & 0xFF), b = int(value & 0xFF);
    const int most = std::max({r, g, b}), least = std::min({r, g, b}), range = most - least;
    if (range * 4 < most || most == 0)  // a saturation under a quarter
        return most * 4 < 255 ? QStringLiteral("black") : QStringLiteral("white");
    double hue = most == r ? double(g - b) / range
        : most == g        ? 2.0 + double(b - r) / range
                           : 4.0 + double(r - g) / range;
    hue = hue < 0 ? hue + 6 : hue;  // 0 to 6: red, yellow, lime, cyan, blue, magenta
    static const char* const kHues[] = {"red", "yellow", "lime", "cyan", "blue", "magenta"};
    return QLatin1String(kHues[int(hue + 0.5) % 6]);
}

TVttWriter::TVttWriter(const TBilingualLayout& layout)
    : m_layout(layout), m_classes{QStringLiteral("l1.") + NearestColorClass(layout.colors[0]),
                                  QStringLiteral("l2.") + NearestColorClass(layout.colors[1])}
{
}

void TVttWriter::Begin(TPaneLines& out)
{
    // No STYLE block: ffmpeg's reader (and mpv, which uses it) stops at one
    // and shows nothing. Each language's colour is the nearest of WebVTT's
    // own colour classes, which VLC shows; its class .l1 or .l2 lets a page
    // colour it as it likes.
    out.Add(QStringLiteral("WEBVTT"));
}

void TVttWriter::Add(const TBilingualBlock& block, TPaneLines& out)
{
    // One cue: its timing line, then each language's lines in its span.
    const auto cue = [&](const TTiming& timing, bool top,
                         std::initializer_list<std::pair<int, const std::vector<QStringView>*>> parts) {
        QStringList lines;
        for (const auto& [language, text] : parts)
            for (const QString& line : NestedLines(*text)) {
                QString spanned;  // built once: a merge writes a few hundred thousand
                spanned.reserve(line.size() + m_classes[language].size() + 8);
                spanned += u"<c.";
                spanned += m_classes[language];
                spanned += u'>';
                spanned += line;
                spanned += u"</c>";
                lines << std::move(spanned);
            }
        if (lines.isEmpty())
            return;
        out.Add(QString());
        // A cue must end after it starts.
        out.Add(ClockText(timing.start, u'.') + QStringLiteral(" --> ") +
                ClockText(std::max(timing.end, timing.start + 1), u'.') +
                (top ? QStringLiteral(" line:0") : QString()));
        for (const QString& line : lines)
            out.Add(line);
    };
    if (!block.timed) {
        ++m_untimed;
        return;
    }
    const int first = m_layout.first, second = 1 - m_layout.first;
    if (m_layout.top < 0) {
        cue(block.timing, AsksTop(block.text[0]) || AsksTop(block.text[1]),
            {{first, &block.text[first]}, {second, &block.text[second]}});
        return;
    }
    for (const int language : {first, second})
        cue(block.timing, language == m_layout.top || AsksTop(block.text[language]),
            {{language, &block.text[language]}});
}

int WriteVtt(const std::vector<TBilingualBlock>& blocks, const TBilingualLayout& layout, TPaneLines& out)
{
    TVttWriter writer(layout);
    return WritePairs(writer, blocks, out);
}
