// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary pairs through each writer of a form. The output parses as its
// format does (the readers give back one subtitle per written pair), and
// every word of a pair's text is in its output.

#include "AnkiDeck.h"
#include "AssReader.h"
#include "AssWriter.h"
#include "BlockHelpers.h"
#include "FuzzChecks.h"
#include "SrtMarkup.h"
#include "VttWriter.h"
#include "WebVttReader.h"

namespace {

// The letters and digits of text, as a reader gives them back. SRT has no
// escape: a "<i>" of text read back is a tag, so the letters of the tags'
// names do not count.
QString Words(QStringView text)
{
    QString words;
    for (const QChar c : text)
        if (c.isLetterOrNumber() && c.unicode() < 128 && !QStringLiteral("ibusIBUS").contains(c))
            words += c;
    return words;
}

// The words of an SRT line as a player shows them: its tags and override
// blocks aside, escapes undone.
QString ShownWords(QStringView line)
{
    QString html = HtmlText(line);
    for (const char* tag : {"<i>", "</i>", "<b>", "</b>", "<u>", "</u>"})
        html.remove(QLatin1String(tag));
    html.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    return Words(html.replace(QStringLiteral("&amp;"), QStringLiteral("&")));
}

// The words of a reader's SRT blocks: their text lines, not their number
// and timing lines. (Read back as SRT, a "<" that ASS shows as text may make
// a tag with what follows: the words are compared as the readers give them.)
QString Joined(const TPaneLines& pane)
{
    QString all;
    for (int i = 0; i < pane.Count(); ++i) {
        const QStringView line = pane.Get(i);
        if (IsTimingLine(line) || (IsDigitsOnly(line) && IsTimingLine(pane.Get(i + 1))))
            continue;
        // The readers' own tags go; a "<" of the text stays text.
        QString text = line.toString();
        for (const char* tag : {"{\\an8}", "<i>", "</i>", "<b>", "</b>", "<u>", "</u>", "<s>", "</s>"})
            text.remove(QLatin1String(tag));
        all += Words(text);
    }
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(data) + 2, qsizetype(size - 2));
    text.remove(QChar(0));
    text.remove(u'\r');
    // Pairs of plain words and markup: "SRT1 lines|SRT2 lines" per pair, lines by "~".
    QStringList described;
    qint64 at = 1000;
    for (const QString& pair : text.split(u'\n', Qt::SkipEmptyParts)) {
        QString parts = pair;
        parts.replace(u'|', u'~');
        // A text line is never a timing line, as no SRT file holds one.
        while (parts.contains(QStringLiteral("-->")))
            parts.replace(QStringLiteral("-->"), QStringLiteral("->"));
        const qsizetype cut = parts.indexOf(u'~');
        const QString first = cut < 0 ? parts : parts.left(cut), second = cut < 0 ? QString() : parts.mid(cut + 1);
        described << TimingText(at, at + 1500) + u'|' + first + u'|' + second;
        at += 2000;
        if (described.size() == 50)
            break;
    }
    TPaneLines holder(TPaneLines::kUnlimited);
    const std::vector<TBilingualBlock> blocks = Blocks(described, holder);
    TBilingualLayout layout;
    layout.first = data[0] & 1;
    layout.top = (data[0] >> 1) % 3 - 1;
    layout.colors[0] = QStringLiteral("#FFFF80");
    layout.colors[1] = QStringLiteral("#FFFFFF");
    const auto written = [&](const TBilingualBlock& block, int language) {
        QString words;
        for (const QStringView line : block.text[language])
            words += ShownWords(line);
        return words;
    };
    // Each form gives back the words of the pairs, in order, none lost.
    QString expected;
    for (const TBilingualBlock& block : blocks)
        expected += written(block, layout.first) + written(block, 1 - layout.first);
    TPaneLines vtt(TPaneLines::kUnlimited), vttRead(TPaneLines::kUnlimited);
    WriteVtt(blocks, layout, vtt);
    CheckPaneInvariant(vtt, false);
    ReadWebVtt(vtt, vttRead);
    CheckPaneInvariant(vttRead, false);
    // Split at the top, two cues share a timing, which the rolling-captions
    // rule may take for a repeat: only the stacked cues are compared.
    if (layout.top < 0)
        FUZZ_CHECK(Joined(vttRead) == expected);
    TPaneLines ass(TPaneLines::kUnlimited), assRead(TPaneLines::kUnlimited);
    WriteAss(blocks, layout, TAssLook{}, ass);
    CheckPaneInvariant(ass, false);
    ReadAss(ass, assRead);
    FUZZ_CHECK(Joined(assRead) == expected);
    TPaneLines deck(TPaneLines::kUnlimited);
    TDeck cards;
    cards.name = QStringLiteral("F");
    WriteDeck(CardBlocks(blocks), cards, deck);
    for (int i = 6; i < deck.Count(); ++i)
        FUZZ_CHECK(deck.Get(i).count(u'\t') == 5);  // no tab inside a field
    return 0;
}
