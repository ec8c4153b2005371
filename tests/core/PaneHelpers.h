// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Errors.h"
#include "FileAccess.h"
#include "Passes.h"
#include "SubtitleFile.h"
#include "SubtitleSave.h"
#include "TPaneLines.h"
#include "Utf8.h"

#include <QFile>
#include <QStringList>

#include <limits>
#include <optional>

// The bytes SaveSubtitleFile writes for the pane.
inline QByteArray SubtitleBytes(const TPaneLines& pane)
{
    QByteArray bytes = kByteOrderMark.toByteArray();
    int next = 0;
    AppendPaneUtf8(bytes, pane, next, std::numeric_limits<qsizetype>::max(), kFileLineBreak);
    return bytes;
}

// Strict UTF-8 into a string of its own, every NUL dropped; nothing for
// ill-formed input.
inline std::optional<QString> DecodeUtf8DroppingNul(const char* bytes, qsizetype size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    QString text(size, Qt::Uninitialized);  // UTF-16 never needs more units than UTF-8 bytes
    char16_t* const start = reinterpret_cast<char16_t*>(text.data());
    char16_t* const stop = DecodeUtf8Into(p, p + size, start);
    if (!stop)
        return std::nullopt;
    text.truncate(stop - start);
    return text;
}

inline QStringList Lines(const TPaneLines& pane)
{
    QStringList lines;
    for (int i = 0; i < pane.Count(); ++i)
        lines << pane.Get(i).toString();
    return lines;
}

// text split at CR LF, lone CR and lone LF one character at a time, as a
// pane splits a file.
inline QStringList SplitOneByOne(const QString& text)
{
    QStringList lines;
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            lines << text.mid(from, i - from);
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            from = i + 1;
        }
    }
    if (from < text.size())
        lines << text.mid(from);
    return lines;
}

// Lines separated by "|", each with a final line break: "1|00:00|Hi|" is four lines.
inline void Fill(TPaneLines& pane, const QString& bars)
{
    pane.Clear();
    if (bars.isEmpty())
        return;
    for (const QString& line : bars.split(u'|'))
        pane.Add(line);
}

inline QString Bars(const TPaneLines& pane)
{
    return Lines(pane).join(u'|');
}

inline QString DataFile(const char* name)
{
    return QStringLiteral(SRTPAIR_TEST_DATA "/") + QString::fromUtf8(name);
}

inline QStringList FixtureLines(const char* name)
{
    TPaneLines pane;
    LoadSubtitleFile(DataFile(name), pane);
    return Lines(pane);
}

class TRecordingProgress : public TProgress {
public:
    void Progress(QStringView prefix, qint64 number) override { texts << prefix.toString() + QString::number(number); }
    QStringList texts;
};

// The whole content of a file, or "<missing>".
inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// What loading or saving told, or nothing.
inline QString LoadError(const QString& path, TPaneLines& pane, qint64 chunkBytes = kLoadChunkBytes)
{
    try {
        LoadSubtitleFile(path, pane, chunkBytes);
    } catch (const TError& error) {
        return error.Description();
    }
    return QString();
}

inline QString SaveError(const QString& path, const TPaneLines& pane)
{
    try {
        SaveSubtitleFile(path, pane);
    } catch (const TError& error) {
        return error.Description();
    }
    return QString();
}

inline const QStringList kOldLines{"old", "lines"};

// Lines whose encoding is easy to get wrong: Cyrillic, one outside the BMP,
// a lone surrogate, an empty one, among ordinary ones.
inline const QString kAwkwardLines[] = {QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442"),
                                        QStringLiteral("1"),
                                        QString(),
                                        QString::fromUcs4(U"\U0001F600 x"),
                                        QString(QChar(0xD83D)),
                                        QStringLiteral("00:00:01,000 --> 00:00:02,000")};

struct TLoadCase {
    QByteArray bytes;
    QString error;
};
