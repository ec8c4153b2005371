// SPDX-License-Identifier: GPL-3.0-or-later
#include "Episodes.h"

#include "FormatTable.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace {

// The name as the patterns read it: a byte that is not UTF-8 (an unpaired
// surrogate, FileName.h) becomes U+FFFD, which no pattern matches, so that
// the rest of the name is read as it stands. The length stays.
QString Matchable(const QString& name)
{
    QString text = name;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar(0xFFFD);
    }
    return text;
}

// How an episode key is shown: "S01E02", or the name it stands for.
QString ShownKey(const QString& key)
{
    const QStringList parts = key.split(u' ');
    if (parts.size() == 3 && parts[0] == u"episode")
        return QStringLiteral("S%1E%2")
            .arg(parts[1].toInt(), 2, 10, QChar(u'0'))
            .arg(parts[2].toInt(), 2, 10, QChar(u'0'));
    return key.mid(key.indexOf(u' ') + 1);
}

}  // namespace

QString EpisodeKey(const QString& name)
{
    static const QRegularExpression tag(
        QStringLiteral("(?:(?<![a-z0-9])s(\\d{1,3})[ ._-]?e(\\d{1,4})|(?<![0-9])(\\d{1,2})x(\\d{1,4}))(?![0-9])"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = tag.match(Matchable(name));
    if (match.hasMatch()) {
        const bool sxe = !match.captured(1).isEmpty();
        return QStringLiteral("episode %1 %2")
            .arg(match.captured(sxe ? 1 : 3).toInt())
            .arg(match.captured(sxe ? 2 : 4).toInt());
    }
    return QStringLiteral("name ") + name.section(u'.', 0, 0);
}

bool IsSubtitleFileName(const QString& name)
{
    return FormatOfFileName(name) != nullptr;
}

QString LanguageTag(const QString& name)
{
    // The tag before any extension of the formats' table.
    static const QRegularExpression tag = [] {
        QStringList extensions;
        for (const TFormatEntry& entry : Formats())
            for (const char* extension : entry.extensions)
                extensions << QString::fromLatin1(extension + 1);
        return QRegularExpression(
            QStringLiteral("\\.([A-Za-z]{2,3}(?:-[A-Za-z0-9]{2,8})*)\\.(?:%1)$").arg(extensions.join(u'|')),
            QRegularExpression::CaseInsensitiveOption);
    }();
    const QRegularExpressionMatch match = tag.match(Matchable(name));
    return match.hasMatch() ? match.captured(1) : QString();
}

QString WithoutLanguageTag(const QString& name)
{
    const QString tag = LanguageTag(name);
    if (tag.isEmpty())
        return name;
    const qsizetype stem = name.size() - 4 - tag.size() - 1;
    return name.left(stem) + name.right(4);
}

TEpisodePairing PairEpisodes(const std::array<QStringList, 2>& names, const QString (&langs)[2], bool oneFolder,
                             const QString (&folders)[2])
{
    const bool byLanguage = !langs[0].isEmpty() && !langs[1].isEmpty();
    // Each folder's names by episode, in name order.
    std::map<QString, QStringList> byKey[2];
    for (int f = 0; f < 2; ++f) {
        for (const QString& name : names[f]) {
            if (byLanguage && LanguageTag(name).compare(langs[f], Qt::CaseInsensitive) != 0)
                continue;
            byKey[f][EpisodeKey(byLanguage ? WithoutLanguageTag(name) : name)] << name;
        }
    }
    if (oneFolder) {
        for (auto& [key, seconds] : byKey[1]) {
            const auto firsts = byKey[0].find(key);
            if (firsts != byKey[0].end())
                seconds.removeIf([&](const QString& name) { return firsts->second.contains(name); });
        }
    }

    TEpisodePairing pairing;
    for (const auto& [key, firsts] : byKey[0]) {
        const auto found = byKey[1].find(key);
        if (found == byKey[1].end() || found->second.isEmpty()) {
            pairing.alone[0] << firsts;
            continue;
        }
        const QStringList& seconds = found->second;
        // The merge is SRT: a first file of another format gives its name.
        const QString& name = firsts.first();
        TEpisodePair pair{
            name,
            seconds.first(),
            name.endsWith(QLatin1String(".srt"), Qt::CaseInsensitive) ? name : name.chopped(4) + QLatin1String(".srt"),
            {}};
        // Named with both languages when both names tell theirs: a player
        // takes "Show.S01E01.en.srt" for English alone.
        if (byLanguage || (!LanguageTag(pair.first).isEmpty() && !LanguageTag(pair.second).isEmpty())) {
            pair.output = QStringLiteral("%1.%2-%3%4")
                              .arg(WithoutLanguageTag(pair.first).chopped(4), LanguageTag(pair.first),
                                   LanguageTag(pair.second), pair.output.right(4));
        }
        // Two files of one episode: which to take is the user's to say, and
        // both would write one output.
        for (int f = 0; f < 2; ++f) {
            const QStringList& files = f == 0 ? firsts : seconds;
            if (files.size() > 1 && pair.failure.isEmpty())
                pair.failure = QStringLiteral("%1 files for %2 in %3: %4")
                                   .arg(files.size() == 2 ? QStringLiteral("two") : QString::number(files.size()),
                                        ShownKey(key), folders[f], files.join(QStringLiteral(", ")));
        }
        pairing.pairs.push_back(pair);
    }
    for (const auto& [key, seconds] : byKey[1]) {
        if (!byKey[0].contains(key) || byKey[0].at(key).isEmpty())
            pairing.alone[1] << seconds;
    }
    // Told in the order of the first folder's names.
    std::sort(pairing.pairs.begin(), pairing.pairs.end(),
              [](const TEpisodePair& a, const TEpisodePair& b) { return a.first < b.first; });
    pairing.alone[0].sort();
    return pairing;
}
