// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnkiDeck.h"

#include "SrtMarkup.h"
#include "TextRules.h"

namespace {

// A field as Anki's import reads it: quoted, its quotes doubled, when it
// holds a quote (an <img src="...">); else as it stands.
QString Field(const QString& text)
{
    if (!text.contains(u'"'))
        return text;
    return u'"' + QString(text).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

// Whether an HTML field shows anything besides its tags.
bool Shows(const QString& html)
{
    bool inTag = false;
    for (const QChar c : html) {
        if (c == u'<' || c == u'>')
            inTag = c == u'<';
        else if (!inTag && !c.isSpace())
            return true;
    }
    return false;
}

}  // namespace

std::vector<const TBilingualBlock*> CardBlocks(const std::vector<TBilingualBlock>& blocks)
{
    std::vector<const TBilingualBlock*> cards;
    for (const TBilingualBlock& block : blocks)
        if (block.timed && Shows(CardText(block.text[0])) && Shows(CardText(block.text[1])))
            cards.push_back(&block);
    return cards;
}

QString CardText(const std::vector<QStringView>& lines)
{
    QStringList html;
    for (const QStringView line : lines) {
        // WebVTT's cue text is the same HTML: the same tags kept, the same escapes.
        QString text = HtmlText(line).trimmed();
        text.replace(u'\t', u' ');
        if (!text.isEmpty())
            html << text;
    }
    return html.join(QStringLiteral("<br>"));
}

QString CardTime(qint64 ms)
{
    return ClockText(std::max<qint64>(0, ms), u'.');
}

void WriteDeck(const std::vector<const TBilingualBlock*>& cards, const TDeck& deck, TPaneLines& out)
{
    const bool media = !deck.sounds.isEmpty();
    QString name = deck.name;
    name.replace(u'\t', u' ').replace(u'\n', u' ');
    out.Add(QStringLiteral("#separator:tab"));
    out.Add(QStringLiteral("#html:true"));
    out.Add(QStringLiteral("#deck:") + name);
    out.Add(QStringLiteral("#deck column:6"));
    // A film repeats short lines ("Yes."): each is a card of its own.
    out.Add(QStringLiteral("#if matches:keep both"));
    out.Add(media ? QStringLiteral("#columns:Text1\tText2\tStart\tEnd\tFilm\tDeck\tSound\tStill")
                  : QStringLiteral("#columns:Text1\tText2\tStart\tEnd\tFilm\tDeck"));
    const QString film = Field(name.toHtmlEscaped());
    for (size_t k = 0; k < cards.size(); ++k) {
        const TBilingualBlock& card = *cards[k];
        QStringList fields{Field(CardText(card.text[deck.first])),
                           Field(CardText(card.text[1 - deck.first])),
                           CardTime(card.timing.start),
                           CardTime(card.timing.end),
                           film,
                           Field(name)};
        if (media)
            fields << QStringLiteral("[sound:%1]").arg(deck.sounds[qsizetype(k)])
                   << Field(QStringLiteral("<img src=\"%1\">").arg(deck.stills[qsizetype(k)]));
        out.Add(fields.join(u'\t'));
    }
}
