// SPDX-License-Identifier: GPL-3.0-or-later
#include "AssWriter.h"

#include "CharScan.h"
#include "SrtMarkup.h"

#include <QStringList>

#include <algorithm>

namespace {

const QString kStyleNames[2] = {QStringLiteral("SRT1"), QStringLiteral("SRT2")};

// "#RRGGBB" as ASS writes a colour: alpha, blue, green, red.
QString AssColor(const QString& rgb)
{
    return QStringLiteral("&H00%1%2%3").arg(rgb.mid(5, 2), rgb.mid(3, 2), rgb.mid(1, 2)).toUpper();
}

// "H:MM:SS.CC", digit by digit, ending at end: a merge writes two a pair.
// Returns where it begins.
char16_t* PutAssTime(char16_t* end, qint64 centiseconds)
{
    char16_t* at = end;
    const auto put = [&at](qint64 value, int digits) {
        for (int k = 0; k < digits; ++k, value /= 10)
            *--at = char16_t(u'0' + value % 10);
    };
    put(centiseconds % 100, 2);
    *--at = u'.';
    put(centiseconds / 100 % 60, 2);
    *--at = u':';
    put(centiseconds / 6000 % 60, 2);
    *--at = u':';
    qint64 hours = centiseconds / 360'000;
    do {
        *--at = char16_t(u'0' + hours % 10);
        hours /= 10;
    } while (hours > 0);
    return at;
}

// One language's lines of a block as ASS text, added to out.
void AppendAssLines(QString& out, const std::vector<QStringView>& lines)
{
    for (size_t k = 0; k < lines.size(); ++k) {
        if (k > 0)
            out += u"\\N";
        AppendAssText(out, lines[k], k == 0);
    }
}

// "{\anN}", N of 1 to 9.
bool IsPosition(QStringView tag)
{
    return tag.size() == 6 && tag.startsWith(u"{\\an") && tag[4] >= u'1' && tag[4] <= u'9' && tag[5] == u'}';
}

}  // namespace

QString AssText(QStringView line, bool startsText)
{
    QString text;
    text.reserve(line.size() + 8);
    AppendAssText(text, line, startsText);
    return text;
}

void AppendAssText(QString& text, QStringView line, bool startsText)
{
    const qsizetype lineStart = text.size();
    TTagScanner tags(line);
    bool textSeen = false;  // a placement counts before the text only, as libass reads it
    qsizetype from = 0;     // the plain run not yet taken
    const auto takeRun = [&](qsizetype to) {
        if (to > from) {
            text += line.sliced(from, to - from);
            textSeen = true;
        }
    };
    // Only these begin a tag or need care.
    static constexpr char16_t kMarks[] = {u'<', u'{', u'}', u'\\'};
    for (qsizetype i = FindFirstOf(line, 0, kMarks); i < line.size(); i = FindFirstOf(line, i + 1, kMarks)) {
        const QChar c = line[i];
        takeRun(i);
        from = i + 1;
        if (const std::optional<TTag> tag = tags.At(i)) {
            const QStringView written = line.sliced(i, tag->end - i);
            // A backslash of the text just before a block would make its
            // brace an escaped one ("\{"): a word joiner keeps them apart.
            if (text.size() > lineStart && text.back() == u'\\' &&
                (tag->kind == TTagKind::Style || tag->kind == TTagKind::Override))
                text += QChar(0x2060);
            if (tag->kind == TTagKind::Style) {
                text += u"{\\";
                text += QChar(tag->style);
                text += tag->closing ? u'0' : u'1';
                text += u'}';
            } else if (tag->kind == TTagKind::Override && startsText && !textSeen && IsPosition(written)) {
                text += written;
            }
            // <font> and other override blocks go: the styles give colour and size.
            from = tag->end;
            i = tag->end - 1;
            continue;
        }
        textSeen = true;
        if (c == u'{' || c == u'}') {
            text += u'\\';
            text += c;
        } else if (c == u'\\' && i + 1 < line.size() &&
                   (line[i + 1] == u'n' || line[i + 1] == u'N' || line[i + 1] == u'h')) {
            text += u'\\';
            text += QChar(0x2060);  // a word joiner: libass then shows "\n" as it stands
        } else {
            text += c;
        }
    }
    takeRun(line.size());
}

void TAssWriter::Begin(TPaneLines& out)
{
    out.Add(QStringLiteral("[Script Info]"));
    out.Add(QStringLiteral("; Bilingual subtitles written by srtpair"));
    for (const char* line : {"ScriptType: v4.00+", "PlayResX: 1920", "PlayResY: 1080", "ScaledBorderAndShadow: yes",
                             "WrapStyle: 0", "YCbCr Matrix: None"})
        out.Add(QString::fromLatin1(line));
    out.Add(QString());
    out.Add(QStringLiteral("[V4+ Styles]"));
    out.Add(QStringLiteral("Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
                           "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
                           "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding"));
    for (int l = 0; l < 2; ++l)
        out.Add(QStringLiteral("Style: %1,%2,%3,%4,&H000000FF,&H00000000,&H80000000,0,0,0,0,100,100,0,0,1,3,1,2,40,40,"
                               "40,1")
                    .arg(kStyleNames[l], m_look.font)
                    .arg(m_look.sizes[l])
                    .arg(AssColor(m_layout.colors[l])));
    out.Add(QString());
    out.Add(QStringLiteral("[Events]"));
    out.Add(QStringLiteral("Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text"));
}

void TAssWriter::WritePending(TPaneLines& out, qint64 nextStart)
{
    // Times floored to centiseconds keep their order and never make two
    // subtitles meet that did not. One that then has no length lasts 1 cs,
    // unless another starts in that centisecond: a player skips it then, as
    // it skips an SRT subtitle shorter than a frame.
    if (!m_waiting)
        return;
    qint64 end = m_end;
    if (end <= m_start)
        end = m_before == m_start || nextStart == m_start ? m_start : m_start + 1;
    char16_t times[2][32];
    const char16_t* const startAt = PutAssTime(times[0] + 32, m_start);
    const char16_t* const endAt = PutAssTime(times[1] + 32, end);
    const QStringView startText(startAt, times[0] + 32 - startAt), endText(endAt, times[1] + 32 - endAt);
    for (int k = 0; k < m_pendingCount; ++k) {
        const TEvent& event = m_pending[size_t(k)];
        out.AddJoined({u"Dialogue: 0,", startText, u",", endText, u",", kStyleNames[event.language], u",,0,0,0,,",
                       event.text});
    }
    m_pendingCount = 0;
    m_waiting = false;
    m_before = m_start;
}

void TAssWriter::Add(const TBilingualBlock& block, TPaneLines& out)
{
    if (!block.timed) {
        ++m_untimed;
        return;
    }
    const qint64 start = block.timing.start / 10;
    WritePending(out, start);
    m_waiting = true;
    m_start = start;
    m_end = block.timing.end / 10;
    // The texts now: the pair's lines are views of a batch that goes.
    const int first = m_layout.first, second = 1 - m_layout.first;
    const bool both = !block.text[0].empty() && !block.text[1].empty();
    if (both && m_layout.top < 0) {
        QString& text = NextEvent(first);
        AppendAssLines(text, block.text[first]);
        text += u"\\N{\\r";
        text += kStyleNames[second];
        text += u'}';
        AppendAssLines(text, block.text[second]);
        return;
    }
    for (const int language : {first, second}) {
        if (block.text[language].empty())
            continue;
        QString& text = NextEvent(language);
        AppendAssLines(text, block.text[language]);
        if (language == m_layout.top && !text.startsWith(QStringLiteral("{\\an")))
            text.prepend(QStringLiteral("{\\an8}"));
    }
}

// The text of one more waiting event, empty: the strings are kept from pair
// to pair, so that their room is not asked for again.
QString& TAssWriter::NextEvent(int language)
{
    if (size_t(m_pendingCount) == m_pending.size())
        m_pending.emplace_back();
    TEvent& event = m_pending[size_t(m_pendingCount++)];
    event.language = language;
    event.text.resize(0);
    return event.text;
}

void TAssWriter::End(TPaneLines& out)
{
    WritePending(out, -1);
}

void TAssWriter::StartBatch(qint64 before)
{
    m_before = before >= 0 ? before / 10 : -1;
}

void TAssWriter::EndBatch(qint64 after, TPaneLines& out)
{
    WritePending(out, after >= 0 ? after / 10 : -1);
}

int WriteAss(const std::vector<TBilingualBlock>& blocks, const TBilingualLayout& layout, const TAssLook& look,
             TPaneLines& out)
{
    TAssWriter writer(layout, look);
    return WritePairs(writer, blocks, out);
}
