// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// How merge-dir pairs the subtitle files of two folders: by the episode a
// name's tag gives, or by language tags in one folder.

// The season and episode a name's tag gives (S01E02, s1e2 or 1x02, any
// case), as a key; without a tag, the name up to its first dot. Names that
// are not UTF-8 count by their bytes.
QString EpisodeKey(const QString& name);

// Whether the name is of a subtitle file merge-dir takes: .srt, .vtt, .ass
// or .ssa, any case.
bool IsSubtitleFileName(const QString& name);

// The language tag of a subtitle file's name: the last dotted part before
// its extension when it looks like one ("en", "pt-BR", "zh-Hans"); else empty.
QString LanguageTag(const QString& name);

// The name without its language tag: "Show.S01E01.en.srt" is "Show.S01E01.srt".
QString WithoutLanguageTag(const QString& name);

struct TEpisodePair {
    QString first;    // of the first folder
    QString second;   // of the second
    QString output;   // the merged file's name
    QString failure;  // why the episode cannot be merged, when it cannot
};

struct TEpisodePairing {
    std::vector<TEpisodePair> pairs;
    QStringList alone[2];  // each folder's files without a partner
};

// Pairs the names of the two folders. With both langs, only the names
// tagged with that folder's language take part, by the name without the
// tag, and the output is named with both tags (so it is too when both
// names carry a tag of their own). An episode with two files
// in one folder fails (folders names them); with oneFolder a file never
// pairs with itself.
TEpisodePairing PairEpisodes(const std::array<QStringList, 2>& names, const QString (&langs)[2], bool oneFolder,
                             const QString (&folders)[2]);
