// SPDX-License-Identifier: GPL-3.0-or-later
#include "WebVttCueText.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct TEntity {
    const char* name;
    char32_t first;
    char32_t second;
};

constexpr TEntity kEntities[] = {
#include "HtmlEntities.inc"
};
constexpr qsizetype kLongestName = 32;

// The entity named exactly name (ASCII), if any.
const TEntity* FindEntity(const QByteArray& name)
{
    const auto* found =
        std::lower_bound(std::begin(kEntities), std::end(kEntities), name,
                         [](const TEntity& e, const QByteArray& n) { return std::strcmp(e.name, n.constData()) < 0; });
    return found != std::end(kEntities) && name == found->name ? found : nullptr;
}

void AppendCode(QString& out, char32_t c)
{
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;  // no character: shown as one that says so
    out += QString::fromUcs4(&c, 1);
}

// The kinds of token the cue text tokenizer gives.
enum class TToken { Text, Start, End, Timestamp };

}  // namespace

qsizetype CharacterReference(QStringView text, qsizetype at, QString& decoded)
{
    if (at + 1 >= text.size() || text[at] != u'&')
        return 0;
    if (text[at + 1] == u'#') {
        // Numeric: decimal, or hexadecimal after x, ended by ";".
        const bool hex = at + 2 < text.size() && (text[at + 2] == u'x' || text[at + 2] == u'X');
        qsizetype pos = at + (hex ? 3 : 2);
        const qsizetype from = pos;
        char32_t code = 0;
        while (pos < text.size() && pos - from < (hex ? 6 : 7)) {
            const char16_t c = text[pos].unicode();
            const int digit = c >= u'0' && c <= u'9' ? c - u'0'
                : hex && c >= u'a' && c <= u'f'      ? c - u'a' + 10
                : hex && c >= u'A' && c <= u'F'      ? c - u'A' + 10
                                                     : -1;
            if (digit < 0)
                break;
            code = code * (hex ? 16 : 10) + char32_t(digit);
            ++pos;
        }
        if (pos == from || pos >= text.size() || text[pos] != u';')
            return 0;
        AppendCode(decoded, code);
        return pos + 1 - at;
    }
    // Named: the longest name of the table that the text goes on with.
    QByteArray name;
    for (qsizetype pos = at + 1; pos < text.size() && pos - at <= kLongestName; ++pos) {
        const char16_t c = text[pos].unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u';'))
            break;
        name += char(c);
        if (c == u';')
            break;
    }
    for (; !name.isEmpty(); name.chop(1)) {
        if (const TEntity* entity = FindEntity(name)) {
            AppendCode(decoded, entity->first);
            if (entity->second)
                AppendCode(decoded, entity->second);
            return name.size() + 1;
        }
    }
    return 0;
}

QString WebVttCueText(QStringView text)
{
    QString out;
    // The open elements, innermost last: their names, and whether this
    // one's tags were written (i, b and u outside a ruby reading).
    struct TOpen {
        QString name;
        bool written;
    };
    std::vector<TOpen> open;
    int readings = 0;  // open <rt> elements: their text is dropped
    const auto inRuby = [&] { return !open.empty() && open.back().name == u"ruby"; };
    qsizetype pos = 0;
    const qsizetype size = text.size();
    while (pos < size) {
        if (text[pos] != u'<') {
            // A run of text up to the next tag; its references decoded.
            const qsizetype next = text.indexOf(u'<', pos);
            const qsizetype end = next < 0 ? size : next;
            QString run;
            for (qsizetype i = pos; i < end;) {
                if (text[i] == u'&') {
                    if (const qsizetype taken = CharacterReference(text.first(end), i, run)) {
                        i += taken;
                        continue;
                    }
                }
                run += text[i++];
            }
            if (readings == 0)
                out += run;
            pos = end;
            continue;
        }
        // A tag: up to ">", or to the end of the cue when none comes.
        const qsizetype close = text.indexOf(u'>', pos + 1);
        const qsizetype end = close < 0 ? size : close;
        QStringView tag = text.sliced(pos + 1, end - pos - 1);
        pos = close < 0 ? size : close + 1;
        TToken kind = TToken::Start;
        if (tag.startsWith(u'/')) {
            kind = TToken::End;
            tag = tag.sliced(1);
        } else if (!tag.isEmpty() && tag.front().isDigit() && tag.front().unicode() < 128) {
            kind = TToken::Timestamp;
        }
        if (kind == TToken::Timestamp)
            continue;
        if (kind == TToken::End) {
            // An end tag's name is all of it, up to ">".
            // Tag names are read in any case, as converters are lenient.
            if (!open.empty() && tag.compare(open.back().name, Qt::CaseInsensitive) == 0) {
                if (open.back().written)
                    out += QStringLiteral("</%1>").arg(open.back().name);
                readings -= open.back().name == u"rt";
                open.pop_back();
            } else if (tag.compare(u"ruby", Qt::CaseInsensitive) == 0 && !open.empty() && open.back().name == u"rt") {
                // A ruby's end closes its reading too.
                readings -= 1;
                open.pop_back();
                open.pop_back();
            }
            continue;
        }
        // A start tag's name ends at white space or "." (its classes and
        // annotation are of no use here).
        qsizetype nameEnd = 0;
        while (nameEnd < tag.size() && !tag[nameEnd].isSpace() && tag[nameEnd] != u'.')
            ++nameEnd;
        const QString name = tag.first(nameEnd).toString().toLower();
        static const QString kKnown[] = {QStringLiteral("c"),   QStringLiteral("i"),    QStringLiteral("b"),
                                         QStringLiteral("u"),   QStringLiteral("ruby"), QStringLiteral("v"),
                                         QStringLiteral("lang")};
        if (name == u"rt") {
            if (!inRuby())
                continue;  // outside a ruby it is no tag
            open.push_back({name, false});
            ++readings;
            continue;
        }
        if (std::find(std::begin(kKnown), std::end(kKnown), name) == std::end(kKnown))
            continue;
        const bool written = readings == 0 && (name == u"i" || name == u"b" || name == u"u");
        if (written)
            out += QStringLiteral("<%1>").arg(name);
        open.push_back({name, written});
    }
    // What the cue leaves open closes at its end.
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if (it->written)
            out += QStringLiteral("</%1>").arg(it->name);
    return out;
}
