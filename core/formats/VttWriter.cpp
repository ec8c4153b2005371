// SPDX-License-Identifier: GPL-3.0-or-later
#include "VttWriter.h"

#include "SrtMarkup.h"
#include "TextRules.h"

#include <algorithm>

namespace {

// Whether one language's text asks for the top of the screen.
bool AsksTop(const std::vector<QStringView>& lines)
{
    return !lines.empty() && PlacedAtTop(lines.front());
}

}  // namespace

// One language's lines as cue lines, each in the language's class span and
// each line's tags closed on it: a tag open at the end of a line is closed
// there and opened again where the next line has text, so that no line
// stands inside another's tag (the other language's least of all). A line
// of markup alone is left out, as an empty line would end the cue.
void TVttWriter::AddCueLines(const std::vector<QStringView>& text, int language)
{
    m_open.resize(0);  // the tags open, outermost first: i, b or u each
    for (const QStringView source : text) {
        // Strings kept from cue to cue: a merge writes a few hundred thousand.
        const size_t slot = m_cueCount;
        if (slot == m_cue.size()) {
            m_cue.resize(slot + 1);
            m_html.resize(slot + 1);
        }
        // Most lines hold nothing to escape: their text is their own.
        QStringView line;
        if (HtmlChanges(source)) {
            QString& html = m_html[slot];
            html.resize(0);
            AppendHtmlText(html, source);
            line = QStringView(html).trimmed();
        } else {
            line = source.trimmed();
        }
        const bool plain = m_open.isEmpty() && !line.contains(u'<');
        if (plain && line.isEmpty())
            continue;
        TCueLine& cueLine = m_cue[slot];
        cueLine.language = language;
        cueLine.wrapped = !plain;
        ++m_cueCount;
        if (plain) {  // most lines: no tag to nest; written in the span as they stand
            cueLine.text = line;
            continue;
        }
        QString& nested = cueLine.nested;
        nested.resize(0);
        nested += u"<c.";
        nested += m_classes[language];
        nested += u'>';
        m_written.resize(0);  // the tags open in nested
        bool hasText = false;
        const auto closeTo = [&](qsizetype size) {
            while (m_written.size() > size) {
                nested += u"</";
                nested += m_written.back();
                nested += u'>';
                m_written.chop(1);
            }
        };
        for (qsizetype i = 0; i < line.size();) {
            if (line[i] == u'<') {  // <x> or </x>: HtmlText leaves no other "<"
                const bool closing = line[i + 1] == u'/';
                const QChar name = line[i + (closing ? 2 : 1)];
                i += closing ? 4 : 3;
                if (!closing) {
                    m_open += name;
                } else if (const qsizetype at = m_open.lastIndexOf(name); at >= 0) {
                    m_open.remove(at, 1);  // those inside it stay open
                }
                continue;
            }
            // A run of text: the tags written become those open first.
            qsizetype same = 0;
            while (same < m_written.size() && same < m_open.size() && m_written[same] == m_open[same])
                ++same;
            closeTo(same);
            for (; m_written.size() < m_open.size(); m_written += m_open[m_written.size()]) {
                nested += u'<';
                nested += m_open[m_written.size()];
                nested += u'>';
            }
            qsizetype end = line.indexOf(u'<', i);
            if (end < 0)
                end = line.size();
            const QStringView run = line.sliced(i, end - i);
            hasText |= !run.trimmed().isEmpty();
            nested += run;
            i = end;
        }
        closeTo(0);
        if (hasText) {
            nested += u"</c>";
            cueLine.text = nested;
        } else {
            --m_cueCount;
        }
    }
}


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
    const auto cue = [&](const TTiming& timing, bool top, std::initializer_list<int> languages) {
        m_cueCount = 0;
        for (const int language : languages)
            AddCueLines(block.text[language], language);
        if (m_cueCount == 0)
            return;
        out.Add(QStringView());
        m_line.resize(0);
        AppendClock(m_line, timing.start, u'.');
        m_line += u" --> ";
        // A cue must end after it starts.
        AppendClock(m_line, std::max(timing.end, timing.start + 1), u'.');
        if (top)
            m_line += u" line:0";
        out.Add(m_line);
        for (size_t k = 0; k < m_cueCount; ++k) {
            const TCueLine& line = m_cue[k];
            if (line.wrapped)
                out.Add(line.text);
            else
                out.AddJoined({u"<c.", m_classes[line.language], u">", line.text, u"</c>"});
        }
    };
    if (!block.timed) {
        ++m_untimed;
        return;
    }
    const int first = m_layout.first, second = 1 - m_layout.first;
    if (m_layout.top < 0) {
        cue(block.timing, AsksTop(block.text[0]) || AsksTop(block.text[1]), {first, second});
        return;
    }
    for (const int language : {first, second})
        cue(block.timing, language == m_layout.top || AsksTop(block.text[language]), {language});
}

int WriteVtt(const std::vector<TBilingualBlock>& blocks, const TBilingualLayout& layout, TPaneLines& out)
{
    TVttWriter writer(layout);
    return WritePairs(writer, blocks, out);
}
